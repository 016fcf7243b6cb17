#pragma once
// Decides whether a candidate address is kept: nonzero rejects, 0 accepts.
#include <cstddef>

// Address must be NUL-terminated and lower-case. A rejection is the number (1 to 17) of the
// first rule it failed, in the order the rules are applied; callers only test for nonzero.
int is_illegal_email_lowercased(const char *address);
// The same for a candidate of the matcher: length bytes, none of them zero, then zeros up to 48
// bytes, so neither its length nor its end has to be searched for.
int is_illegal_candidate(const char *candidate, size_t length);
// For candidates that did not come from the pattern: length 9..40, then lower-cased and judged.
int is_illegal_email(const char *address);
// 1 when the top-level label is known.
int is_valid_tld(const char *address);
// Nonzero when the local part (its first local_length bytes) fails the shape and word rules.
int is_illegal_local_part(const char *address, int local_length);
