#pragma once
// One large file scanned on several threads, with the very outcome of one thread reading it
// through: the same addresses handed to the callback in the same order, the same count.
#include <atomic>
#include <cstdint>

#include "engine/engine_callbacks.h"

// Scans the file open as fd, size bytes (at least smallest_file_for_threads()), on the calling
// thread and up to helpers more. The callback and progress are called on the calling thread
// only; stop_flag may be null. Memory beyond the chunk buffers stays within a few chunks'
// addresses however far the helpers run ahead.
int extract_emails_from_file_on_threads(int fd, uint64_t size, email_callback callback, void *context,
                                        progress_callback progress, const std::atomic<int> *stop_flag,
                                        int helpers);
