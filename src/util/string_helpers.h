#pragma once
// Prefix tests, hex digits and NULL-terminated lists of UTF-16 strings (malloc'ed).

bool starts_with(const char *text, const char *prefix);
bool starts_with_wide(const char16_t *text, const char16_t *prefix, bool case_sensitive);
bool in_wide_list(const char16_t *text, char16_t *const *list, bool case_sensitive);
void free_wide_list(char16_t **list);
// The value of a hex digit in either case, or -1 for any other character.
int hex_digit_value(char c);
