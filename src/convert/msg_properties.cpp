/*
 * Turns the raw streams of an Outlook message file into facts a reader can use: property id and
 * type from a stream name, 32-bit values from a property table, and UTF-8 from 8-bit or UTF-16LE
 * text. The code pages from message_code_pages tell a caller what to pass to code_page_to_utf8.
 * The last functions judge ids and values, and bring plain values and address-book names to one
 * form so that they can be compared. No state is kept between calls.
 */
#include "convert/msg_properties.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "util/string_helpers.h"

namespace msg {
namespace {

constexpr std::string_view kPropertyPrefix = "__substg1.0_";
constexpr size_t kPropertyEntrySize = 16;

// The number written in hex by text, or nothing when a character is not a hex digit.
std::optional<uint32_t> hex_number(std::string_view text) {
  // Eight digits fill the 32 bits exactly; a longer text would push its first digits out, so
  // callers pass eight. Empty text gives 0.
  uint32_t value = 0;
  for (char c : text) {
    const int digit = hex_digit_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | uint32_t(digit);
  }
  return value;
}

// Only text is folded, so prefix must already be lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Where the lower-case needle last occurs in text, ignoring case; npos when it does not.
size_t last_ignoring_case(std::string_view text, std::string_view needle) {
  // Starts one past the last place where needle fits, because at-- lowers the index before the
  // body uses it: 10 characters and a needle of 4 start at 7 and try 6 first. A needle longer than
  // text starts at 0, and the body never runs.
  for (size_t at = text.size() >= needle.size() ? text.size() - needle.size() + 1 : 0; at-- > 0;) {
    if (starts_with_ignoring_case(text.substr(at), needle)) return at;
  }
  return std::string_view::npos;
}

// The iconv name of a Windows code page.
std::string iconv_name(int code_page) {
  switch (code_page) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 10000: return "MACINTOSH";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
  }
  // 28592 becomes ISO-8859-2. Other numbers become names such as CP1251, and iconv_open decides
  // whether it knows them.
  if (code_page >= 28591 && code_page <= 28599) return "ISO-8859-" + std::to_string(code_page - 28590);
  return "CP" + std::to_string(code_page);
}

}  // namespace

std::optional<PropertyStream> parse_property_stream(std::string_view name) {
  if (!starts_with_ignoring_case(name, "__substg1.0_")) return std::nullopt;
  name.remove_prefix(kPropertyPrefix.size());
  // Either 8 digits or 8 + dash + 8 = 17 characters. "0037001F" gives id 0x0037 and type 0x001F;
  // the digits after a dash are checked but not kept.
  if (name.size() != 8 && !(name.size() == 17 && name[8] == '-')) return std::nullopt;
  const std::optional<uint32_t> tag = hex_number(name.substr(0, 8));
  if (!tag || (name.size() == 17 && !hex_number(name.substr(9)))) return std::nullopt;
  return PropertyStream{uint16_t(*tag >> 16), uint16_t(*tag & 0xFFFF), name.size() == 17};
}

bool is_text_type(const PropertyStream &stream) {
  // A multiple type without the dash suffix is not text, nor is a single type with one.
  if (stream.one_of_many) return stream.type == kTypeMultipleString8 || stream.type == kTypeMultipleUnicode;
  return stream.type == kTypeString8 || stream.type == kTypeUnicode;
}

// Walks the 16-byte entries after the header: the tag is in bytes 0 to 3, low byte first, the
// value in bytes 8 to 11. Id 0x3FFD is looked for as 0x3FFD0003, stored as 03 00 FD 3F. The first
// match wins, and an incomplete last entry is not read.
std::optional<int32_t> long_property(std::span<const unsigned char> properties, size_t header_size, uint16_t id) {
  const uint32_t wanted = uint32_t(id) << 16 | kTypeLong;
  for (size_t at = header_size; at + kPropertyEntrySize <= properties.size(); at += kPropertyEntrySize) {
    const unsigned char *e = properties.data() + at;
    const uint32_t tag = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
    if (tag == wanted) {
      return int32_t(uint32_t(e[8]) | uint32_t(e[9]) << 8 | uint32_t(e[10]) << 16 | uint32_t(e[11]) << 24);
    }
  }
  return std::nullopt;
}

// Zero or a negative number counts as absent. Message 1251 with Internet 65001 gives strings 1251
// and html 65001; Internet 65001 alone gives 65001 for both.
CodePages message_code_pages(std::span<const unsigned char> properties, size_t header_size) {
  const std::optional<int32_t> message = long_property(properties, header_size, kMessageCodePage);
  const std::optional<int32_t> internet = long_property(properties, header_size, kInternetCodePage);
  CodePages pages;
  if (message && *message > 0) pages.strings = pages.html = *message;
  if (internet && *internet > 0) {
    pages.html = *internet;
    if (!message || *message <= 0) pages.strings = *internet;
  }
  return pages;
}

std::string code_page_to_utf8(std::string_view bytes, int code_page) {
  iconv_t converter = iconv_open("UTF-8", iconv_name(code_page).c_str());
  if (converter == iconv_t(-1)) converter = iconv_open("UTF-8", "CP1252");
  std::string out;
  if (converter == iconv_t(-1)) {  // no converter at all: ASCII as it is, the rest as spaces
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c) < 0x80 && c ? c : ' ');
    return out;
  }
  out.reserve(bytes.size() + bytes.size() / 2);
  char *in = const_cast<char *>(bytes.data());
  size_t in_left = bytes.size();
  char buffer[4096];
  // iconv moves in and in_left itself, so E2BIG only means that the buffer was full and the next
  // round goes on from there. Any other error skips one byte, so the loop comes to an end.
  while (in_left > 0) {
    char *to = buffer;
    size_t to_left = sizeof buffer;
    const size_t result = iconv(converter, &in, &in_left, &to, &to_left);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (result == size_t(-1)) {
      if (errno == E2BIG) continue;
      // An undefined byte, or a sequence cut off at the end: a space in its place.
      out.push_back(' ');
      ++in;
      --in_left;
      // Back to the initial state, so that the failed sequence does not affect the bytes after it.
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  for (char &c : out) {
    if (c == '\0') c = ' ';
  }
  return out;
}

std::string utf16le_to_utf8(std::span<const unsigned char> bytes) {
  std::u16string units(bytes.size() / 2, u' ');
  // Low byte first: 41 00 becomes 0x0041.
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // 0xD83D followed by 0xDE00 stays, and the extra step keeps its second half from being taken
    // for an unpaired one. A high half in the last unit becomes a space.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;  // a pair: one character
    } else if (unit == 0 || high || low) {
      units[i] = u' ';
    }
  }
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8().toStdString();
}

bool is_identifier_property(uint16_t id) {
  switch (id) {
    case 0x1035:  // Internet message id
    case 0x1039:  // references
    case 0x1042:  // in reply to
    case 0x1046:  // original message id
    case 0x3712:  // attachment content id
      return true;
    default:
      return false;
  }
}

bool holds_exchange_name(std::string_view value) {
  return last_ignoring_case(value, "/o=") != std::string_view::npos &&
         last_ignoring_case(value, "/cn=") != std::string_view::npos;
}

// Line breaks are trimmed at the end only: " Kevin\r\n" becomes "kevin". Bytes outside ASCII are
// left alone, so UTF-8 sequences stay whole.
std::string comparable(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  std::string out(value);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// "/o=Org/cn=Recipients/cn=KEVIN" gives "kevin", the same form comparable gives a plain value.
std::string exchange_name_leaf(std::string_view value) {
  const size_t at = last_ignoring_case(value, "/cn=");
  if (at == std::string_view::npos) return {};
  return comparable(value.substr(at + 4));
}

}  // namespace msg
