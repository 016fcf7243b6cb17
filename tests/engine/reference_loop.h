#pragma once
// The address scan written out step by step as first designed: the PCRE2 interpreter, one
// pcre2_match after another over each chunk. It is the oracle the fast engine is compared with
// (tests and bench/engine), so it stays plain and slow on purpose.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/address_matcher.h"

namespace reference_loop {

// Both patterns compiled once (caseless only, no JIT); shared by every call, read-only.
struct patterns {
    pcre2_code *address = nullptr;
    pcre2_code *top_level = nullptr;
};
const patterns &shared_patterns();

// The scanning loop: 40-byte rule, top-level check, lower-casing, filter, callback. When matches is
// given, every match of the address pattern is also appended to it, kept or not.
int scan(const char *text, int64_t length, email_callback callback, void *context,
         std::vector<std::pair<size_t, size_t>> *matches = nullptr);

// The text entry and the stream reader (16 MiB chunks cut at a byte 9..36).
int extract_from_text(const char *text, int64_t length, email_callback callback, void *context);
int extract_from_stream(FILE *file, email_callback callback, void *context, progress_callback progress,
                        const std::atomic<int> *stop_flag);

}  // namespace reference_loop
