#pragma once
// Finds addresses in bytes: the address pattern, the top-level check, the filter, the callback.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "engine/engine_callbacks.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

// The two pattern literals.
extern const char *const address_pattern;
extern const char *const top_level_pattern;

// Caseless unless case_sensitive; DOTALL when dot_all. Null/empty pattern: nullptr.
pcre2_code *compile_regex(const char *pattern, int case_sensitive, int dot_all);

// Scans text[0, length) and hands each accepted address to callback (may be null). The pair the two
// entries below compile once per process is matched by the address scanner and a label lookup;
// any other pair runs through pcre2_match, one match after another. Both give the same addresses.
int internal_extract_emails(const pcre2_code *address_re, const pcre2_code *top_level_re,
                            const char *text, int64_t length, email_callback callback, void *context);

// length <= 0: text is NUL-terminated and measured.
int extract_emails_from_text(const char *text, int64_t length, email_callback callback, void *context);

// What extract_emails_from_stream finds in a file whose bytes, all of them and fewer than one
// chunk holds, are already in memory: the same scan of one chunk (nothing under 7 bytes).
int extract_emails_from_whole_small_file(const char *bytes, size_t size, email_callback callback, void *context);

// Reads an open ("rb") file in chunks of about 16 MiB, each ended at a byte from 9 to 36 where one
// comes within 1,023 bytes; progress and stop_flag may be null. A nonzero stop flag ends the loop
// before the next chunk. The chunk buffer is kept per thread and reused, never cleared.
int extract_emails_from_stream(FILE *file, email_callback callback, void *context,
                               progress_callback progress, const std::atomic<int> *stop_flag);
