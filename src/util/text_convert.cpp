#include "text_convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Both conversions are lenient, as the platform converters are: a malformed
// sequence becomes U+FFFD instead of failing the whole string.

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at s[i] of the len bytes at s; advances i past what it
// used. A malformed sequence gives U+FFFD and clears well_formed.
char32_t decode_utf8(const unsigned char *s, size_t len, size_t &i, bool &well_formed) {
  const unsigned char lead = s[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra;
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1; cp = lead & 0x1F; minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2; cp = lead & 0x0F; minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3; cp = lead & 0x07; minimum = 0x10000;
  } else {
    ++i;
    well_formed = false;
    return kReplacement;
  }
  size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= len || (s[j] & 0xC0) != 0x80) {
      i = j;
      well_formed = false;
      return kReplacement;
    }
    cp = (cp << 6) | (s[j] & 0x3F);
  }
  i = j;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    well_formed = false;
    return kReplacement;
  }
  return cp;
}

// Writes code_point (at most U+10FFFF, no surrogate) as UTF-8 through put.
template <typename Put>
void encode_utf8(char32_t cp, Put put) {
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char16_t *utf8_to_utf16(const char *utf8) {
  if (!utf8 || !*utf8) return nullptr;
  const auto *s = reinterpret_cast<const unsigned char *>(utf8);
  const size_t len = strlen(utf8);
  // Every byte yields at most one unit (four bytes yield a surrogate pair).
  auto *out = static_cast<char16_t *>(malloc((len + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  size_t n = 0;
  bool well_formed = true;
  for (size_t i = 0; i < len;) {
    const char32_t cp = decode_utf8(s, len, i, well_formed);
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(cp);
    }
  }
  out[n] = 0;
  return out;
}

char *utf16_to_utf8(const char16_t *utf16) {
  if (!utf16 || !*utf16) return nullptr;
  size_t len = 0;
  while (utf16[len]) ++len;
  // At most three bytes per unit (a pair of units yields four).
  auto *out = static_cast<char *>(malloc(len * 3 + 1));
  if (!out) return nullptr;
  size_t n = 0;
  auto put = [&](unsigned v) { out[n++] = static_cast<char>(v); };
  for (size_t i = 0; i < len; ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // lone surrogate
    }
    encode_utf8(cp, put);
  }
  out[n] = 0;
  return out;
}

char16_t *swap_utf16_bytes(char16_t *text) {
  if (!text) return nullptr;
  for (char16_t *p = text; *p; ++p) *p = static_cast<char16_t>((*p << 8) | (*p >> 8));
  return text;
}

bool is_well_formed_utf8(std::string_view text) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  bool well_formed = true;
  for (size_t i = 0; i < text.size() && well_formed;) decode_utf8(s, text.size(), i, well_formed);
  return well_formed;
}

void append_utf8(char32_t code_point, std::string &out) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) code_point = kReplacement;
  encode_utf8(code_point, [&](unsigned v) { out += static_cast<char>(v); });
}
