#pragma once
// The filter's verdict on a candidate is a function of its bytes alone, and the same addresses come
// back again and again in real mail; so each thread keeps the latest verdicts in a fixed table of
// two-way sets (a new candidate replaces the older verdict of its set): about 5.5 MiB per thread.
#include <cstddef>
#include <cstdint>

// is_illegal_email_lowercased(candidate), remembered. candidate holds length bytes (9 to 40) and
// zeros after them up to at least 40 bytes.
int filter_verdict_cached(const char *candidate, size_t length);

// The same split in two, so that a run of candidates can start loading their slots before the first
// is judged: a prefetch of the set of address_hash(candidate, length), and the verdict given that
// hash.
void prefetch_verdict(uint64_t hash);
int filter_verdict_cached(const char *candidate, size_t length, uint64_t hash);
