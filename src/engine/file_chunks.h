#pragma once
// A file's chunks as the stream reader cuts them, found and scanned each on its own, so that
// several threads can scan one large file and still find what one reading it through finds.
#include <atomic>
#include <cstdint>

#include "engine/engine_callbacks.h"

// Where the chunk that starts at start ends in a file of size bytes open as fd: the read size
// on, then just past the next byte from 9 to 36 within 1,023 bytes (or where they end).
uint64_t file_chunk_end(int fd, uint64_t start, uint64_t size);

// Where bytes of a chunk may be cut to be scanned apart: just past the last byte from 9 to 36
// among the 1,024 before at and not before from, or 0 when there is none. No address holds such
// a byte, so the two sides scanned apart give what the chunk scanned whole gives.
uint64_t file_cut_before(int fd, uint64_t from, uint64_t at);

// Scans bytes [start, end) of fd, one chunk, as the stream reader scans it (a chunk under seven
// bytes holds nothing). A nonzero stop flag ends it between pieces.
int scan_file_chunk(int fd, uint64_t start, uint64_t end, email_callback callback, void *context,
                    const std::atomic<int> *stop_flag);

// Progress is reported after each chunk once this many bytes have been read.
inline constexpr uint64_t kChunkProgressFrom = 16766976;  // 16 MiB less 10,240

// Hands addresses the filter has accepted (bytes of them, each ended by a zero) to the callback
// in order, through its receiver's fast lane where it has one; what they counted.
int hand_over_accepted(const char *addresses, size_t bytes, email_callback callback, void *context);

// Tells the callback's receiver, when it wants to know, that a file of bytes is about to be
// scanned; only files of a chunk or more are told.
void expect_file_text(email_callback callback, void *context, uint64_t bytes);

// Files of at least this many bytes may be scanned on several threads.
uint64_t smallest_file_for_threads();
