#pragma once
#include <cstddef>

// Makes the whole pages inside [start, start + bytes) present and writable in one call, where
// the system offers it: a fault on each page's first touch costs an order of magnitude more
// (about 10 us a page on a virtual machine, 0.7 us in one call, though there a page's first
// write may still cost 5 us; see the large blocks below). Does nothing elsewhere.
void prefault_pages(void *start, size_t bytes);

// Blocks of at least this many bytes are large blocks.
inline constexpr size_t kLargeBlockFrom = size_t{2} << 20;

// The bytes a large block asked for with bytes actually holds (at least bytes), for a caller
// that can use all of it.
size_t large_block_size(size_t bytes);

// A zeroed block of large_block_size(bytes) for a big table or arena, or nullptr when out of
// memory. On Linux it is mapped on its own, aligned to and advised for the processor's 2 MiB
// pages: filled with 4 KiB pages, a first write costs about 5 us a page on a virtual machine even
// once the page is present, and a few megabytes of them cost more than scanning a hundred of
// text. Elsewhere, and in builds that check memory accesses, it comes from calloc.
void *allocate_large_block(size_t bytes);
// Gives back a block from allocate_large_block; bytes as it was asked for.
void free_large_block(void *block, size_t bytes);
