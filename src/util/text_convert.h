#pragma once
// UTF-8 <-> UTF-16 conversion of NUL-terminated strings. Returned buffers are
// malloc'ed; the caller frees them with free(). Also UTF-8 checks and encoding.
#include <string>
#include <string_view>

// New UTF-16 string, or nullptr for a null input, a failed conversion or an empty result.
char16_t *utf8_to_utf16(const char *utf8);
// New UTF-8 string, or nullptr likewise. Stops at the first zero unit.
char *utf16_to_utf8(const char16_t *utf16);
// Swaps the two bytes of every unit up to the first zero unit, in place; returns the same pointer.
char16_t *swap_utf16_bytes(char16_t *text);

// True when text is well-formed UTF-8: no stray continuation bytes, cut-off sequences,
// overlong forms, surrogates or values past U+10FFFF.
bool is_well_formed_utf8(std::string_view text);
// Appends code_point as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_utf8(char32_t code_point, std::string &out);
