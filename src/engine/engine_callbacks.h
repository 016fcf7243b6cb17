#pragma once
// Callbacks through which the engine hands over its results.
#include <cstddef>
#include <cstdint>

// Receives one accepted, lower-case, NUL-terminated address that lives only during the call.
// A nonzero result means the address counts.
using email_callback = int (*)(const char *address, void *context);
// Bytes read so far and the count so far; called at most once per chunk of a large file.
using progress_callback = void (*)(uint64_t bytes_read, int count);

// Optional companion of an email_callback: told of each accepted address (length bytes, not
// NUL-terminated, alive only during the call) shortly before the callback receives it, so the receiver can start loading the memory it will touch. It must
// change nothing the callback's result depends on.
using email_prefetch = void (*)(const char *address, size_t length, void *context);
// Registers prefetch for callback, process-wide (a handful of entries at most; later ones are
// ignored), before any thread scans: registrations are not meant to race one another. The engine
// looks it up once per scanned text.
void set_email_prefetch(email_callback callback, email_prefetch prefetch);
