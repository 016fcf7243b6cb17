#pragma once
// Callbacks through which the engine hands over its results.
#include <cstdint>

// Receives one accepted, lower-case, NUL-terminated address that lives only during the call.
// A nonzero result means the address counts.
using email_callback = int (*)(const char *address, void *context);
// Bytes read so far and the count so far; called at most once per chunk of a large file.
using progress_callback = void (*)(uint64_t bytes_read, int count);
