#pragma once
// Callbacks through which the engine hands over its results.
#include <cstddef>
#include <cstdint>

// Receives one accepted, lower-case, NUL-terminated address that lives only during the call.
// A nonzero result means the address counts.
using email_callback = int (*)(const char *address, void *context);
// Bytes read so far and the count so far; called at most once per chunk of a large file.
using progress_callback = void (*)(uint64_t bytes_read, int count);

// Optional fast lane beside an email_callback, for a receiver that keeps addresses in a hash table
// keyed by address_hash (address_hash.h). Addresses are length bytes, not NUL-terminated, alive
// only during the call. The engine works through a run of candidates in stages, so the memory
// misses of one candidate overlap those of the next.
struct email_receiver {
    // Starts loading what a lookup of hash reads: stage 0 the table slot, stage 1 (after stage 0
    // had time to land) what that slot points to. Changes nothing.
    void (*prefetch)(uint64_t hash, int stage, void *context);
    // True only when handing address over would change nothing and count 0; the engine then
    // skips both the filter and the callback, whatever the filter would say.
    bool (*holds)(const char *address, size_t length, uint64_t hash, void *context);
    // Does exactly what the callback does with address, given its hash.
    int (*receive)(const char *address, size_t length, uint64_t hash, void *context);
    // Optional: a text of this many bytes is about to be handed over (told for large files
    // only), so the receiver can make room at once instead of growing step by step.
    void (*expect)(uint64_t bytes, void *context) = nullptr;
};
// Registers receiver (a static object) for callback, process-wide (a handful of entries at most;
// later ones are ignored), before any thread scans: registrations are not meant to race one
// another. The engine looks it up once per scanned text.
void set_email_receiver(email_callback callback, const email_receiver *receiver);
