#pragma once
// The filter's verdict on a candidate is a function of its bytes alone, and the same addresses come
// back again and again in real mail; so each thread keeps the latest verdicts in fixed tables of
// two-way sets (a new candidate replaces the older verdict of its set).
#include <cstddef>
#include <cstdint>

// is_illegal_email_lowercased(candidate), remembered. candidate holds length bytes (9 to 40, none
// of them zero) and zeros after them up to 48 bytes.
int filter_verdict_cached(const char *candidate, size_t length);

// The same split in two, so that a run of candidates can start loading their slots before the first
// is judged: a prefetch of the set of address_hash(candidate, length), and the verdict given that
// hash. A caller whose receiver remembers the addresses it accepts passes remember_accepted false:
// only rejections are then kept, in a table small enough to stay in the core's own cache.
void prefetch_verdict(uint64_t hash, bool remember_accepted = true);
int filter_verdict_cached(const char *candidate, size_t length, uint64_t hash, bool remember_accepted = true);

// Forgets every verdict this thread remembers (a benchmark's cold start; verdicts never go stale).
void clear_verdict_cache();
