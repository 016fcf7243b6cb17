/*
 * Null-tolerant prefix, list and hex-digit helpers for narrow and UTF-16 strings. The wide
 * comparisons go unit by unit through one shared equality test, which folds case only when the
 * caller asks for it. An empty text or prefix counts as no match, so a blank is not mistaken for a
 * hit.
 */
#include "string_helpers.h"

#include <QChar>
#include <cstdlib>
#include <cstring>

namespace {

char16_t fold(char16_t u) {
  // Surrogate halves have no case of their own; everything else folds as one BMP character.
  if (u >= 0xD800 && u <= 0xDFFF) return u;
  return QChar(u).toLower().unicode();
}

bool same_unit(char16_t a, char16_t b, bool case_sensitive) {
  return case_sensitive ? a == b : fold(a) == fold(b);
}

}  // namespace

bool starts_with(const char *text, const char *prefix) {
  if (!text || !prefix || !*text || !*prefix) return false;
  const size_t n = strlen(prefix);
  return strncmp(text, prefix, n) == 0;  // a shorter text differs at its terminator
}

bool starts_with_wide(const char16_t *text, const char16_t *prefix, bool case_sensitive) {
  if (!text || !prefix || !*text || !*prefix) return false;
  for (; *prefix; ++text, ++prefix) {
    if (!*text || !same_unit(*text, *prefix, case_sensitive)) return false;
  }
  return true;
}

bool in_wide_list(const char16_t *text, char16_t *const *list, bool case_sensitive) {
  if (!text || !*text || !list) return false;
  for (; *list; ++list) {
    const char16_t *a = text;
    const char16_t *b = *list;
    while (*a && *b && same_unit(*a, *b, case_sensitive)) ++a, ++b;
    if (!*a && !*b) return true;
  }
  return false;
}

// Frees each string and then the array itself, so both must come from malloc; the list must end in
// a null pointer, which stops the loop.
void free_wide_list(char16_t **list) {
  if (!list) return;
  for (char16_t **p = list; *p; ++p) free(*p);
  free(list);
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
