#pragma once
// UTF-8 <-> UTF-16 conversion of NUL-terminated strings. Returned buffers are
// malloc'ed; the caller frees them with free().

// New UTF-16 string, or nullptr for a null input, a failed conversion or an empty result.
char16_t *utf8_to_utf16(const char *utf8);
// New UTF-8 string, or nullptr likewise. Stops at the first zero unit.
char *utf16_to_utf8(const char16_t *utf16);
// Swaps the two bytes of every unit up to the first zero unit, in place; returns the same pointer.
char16_t *swap_utf16_bytes(char16_t *text);
