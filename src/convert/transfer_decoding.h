#pragma once
// A base64 decoder for the transfer encoding of mail, taking its text in pieces of any size.
// (The hexadecimal digits of quoted-printable escapes: hex_digit_value, util/string_helpers.h.)
#include <array>
#include <cstddef>
#include <cstdint>

// The standard alphabet of RFC 4648. Every other character is skipped; padding ends a group of
// four and drops its leftover bits, so base64 texts written one after another decode whole.
class Base64Decoder {
 public:
  // Appends the decoded bytes to out (anything with push_back(char)).
  template <class Out>
  void decode(const char *data, size_t size, Out &out) {
    if constexpr (requires { out.reserve(size); }) out.reserve(out.size() + size / 4 * 3 + 3);
    size_t i = 0;
    while (i < size) {
      // Whole groups of four digits, the common case, three bytes at a time.
      while (count_ == 0 && i + 4 <= size) {
        const int a = digit_value(data[i]), b = digit_value(data[i + 1]), c = digit_value(data[i + 2]),
                  d = digit_value(data[i + 3]);
        if ((a | b | c | d) < 0) break;
        const unsigned group = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        out.push_back(static_cast<char>(group >> 16));
        out.push_back(static_cast<char>((group >> 8) & 0xFF));
        out.push_back(static_cast<char>(group & 0xFF));
        i += 4;
      }
      if (i == size) break;
      take(data[i++], out);
    }
  }

 private:
  // One character: a digit, padding, or anything else (skipped).
  template <class Out>
  void take(char c, Out &out) {
    if (c == '=') {
      count_ = 0;
      return;
    }
    const int v = digit_value(c);
    if (v < 0) return;
    bits_ = (bits_ << 6) | static_cast<unsigned>(v);
    count_ += 6;
    if (count_ >= 8) {
      count_ -= 8;
      out.push_back(static_cast<char>((bits_ >> count_) & 0xFF));
    }
  }

  static int digit_value(char c) { return kDigits[static_cast<unsigned char>(c)]; }

  static constexpr std::array<int8_t, 256> kDigits = [] {
    std::array<int8_t, 256> digits{};
    digits.fill(-1);
    for (int i = 0; i < 26; ++i) {
      digits[size_t('A' + i)] = int8_t(i);
      digits[size_t('a' + i)] = int8_t(26 + i);
    }
    for (int i = 0; i < 10; ++i) digits[size_t('0' + i)] = int8_t(52 + i);
    digits['+'] = 62;
    digits['/'] = 63;
    return digits;
  }();

  unsigned bits_ = 0;
  int count_ = 0;
};
