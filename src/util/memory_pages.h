#pragma once
#include <cstddef>

// Makes the whole pages inside [start, start + bytes) present and writable in one call, where
// the system offers it: a fault on each page's first touch costs an order of magnitude more
// (about 10 us a page on a virtual machine, 0.7 us in one call). Does nothing elsewhere.
void prefault_pages(void *start, size_t bytes);
