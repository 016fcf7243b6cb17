#pragma once
// A base64 decoder for the transfer encoding of mail, taking its text in pieces of any size.
// (The hexadecimal digits of quoted-printable escapes: hex_digit_value, util/string_helpers.h.)
#include <cstddef>

// The standard alphabet of RFC 4648. Every other character is skipped; padding ends a group of
// four and drops its leftover bits, so base64 texts written one after another decode whole.
class Base64Decoder {
 public:
  // Appends the decoded bytes to out (anything with push_back(char)).
  template <class Out>
  void decode(const char *data, size_t size, Out &out) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '=') {
        count_ = 0;
        continue;
      }
      const int v = digit_value(data[i]);
      if (v < 0) continue;
      bits_ = (bits_ << 6) | static_cast<unsigned>(v);
      count_ += 6;
      if (count_ >= 8) {
        count_ -= 8;
        out.push_back(static_cast<char>((bits_ >> count_) & 0xFF));
      }
    }
  }

 private:
  static int digit_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  }

  unsigned bits_ = 0;
  int count_ = 0;
};
