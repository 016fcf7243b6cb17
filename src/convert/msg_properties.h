#pragma once
// What the streams of an Outlook message file (.msg) are: property names and types, the
// message's code pages, text in those code pages, and which values are never addresses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace msg {

// Property types as they end a stream name.
enum : uint16_t {
  kTypeLong = 0x0003,
  kTypeObject = 0x000D,
  kTypeString8 = 0x001E,  // text in the message's code page
  kTypeUnicode = 0x001F,  // UTF-16LE
  kTypeBinary = 0x0102,
  kTypeMultipleString8 = 0x101E,
  kTypeMultipleUnicode = 0x101F,
};

// Property ids this reader treats in a way of their own.
enum : uint16_t {
  kTransportHeaders = 0x007D,
  kBody = 0x1000,
  kRtfCompressed = 0x1009,
  kHtmlBody = 0x1013,
  kAttachData = 0x3701,
  kAttachFilename = 0x3704,
  kAttachMethod = 0x3705,
  kAttachLongFilename = 0x3707,
  kDisplayName = 0x3001,
  kMessageCodePage = 0x3FFD,
  kInternetCodePage = 0x3FDE,
};
constexpr int32_t kAttachEmbeddedMessage = 5;

// "__substg1.0_IIIITTTT" (id, type) or "__substg1.0_IIIITTTT-NNNNNNNN" (one value of a
// multiple-valued property), hex digits in either case.
struct PropertyStream {
  uint16_t id;
  uint16_t type;
  bool one_of_many;
};
std::optional<PropertyStream> parse_property_stream(std::string_view name);

// True for the text types, single or (as one value of many) multiple.
bool is_text_type(const PropertyStream &stream);

// The value of a 32-bit property in a "__properties_version1.0" stream whose header is
// header_size bytes (32 for the top message, 24 for an embedded one, 8 for a recipient or an
// attachment).
std::optional<int32_t> long_property(std::span<const unsigned char> properties, size_t header_size, uint16_t id);

// The code pages of a message: one for its 8-bit strings, one for its HTML body.
struct CodePages {
  int strings = 1252;
  int html = 1252;
};
// From its "__properties_version1.0" stream: the message code page for strings, else the
// Internet code page, else Windows-1252; the HTML body the other way round.
CodePages message_code_pages(std::span<const unsigned char> properties, size_t header_size);

// Text in a Windows code page as UTF-8 (unknown code pages are read as Windows-1252). Bytes the
// code page does not define, and NUL, become spaces, so nothing joins across them.
std::string code_page_to_utf8(std::string_view bytes, int code_page);
// UTF-16LE as UTF-8 (an odd last byte is dropped); NUL units and unpaired surrogates become spaces.
std::string utf16le_to_utf8(std::span<const unsigned char> bytes);

// Message, reply and content identifiers: "local@host" in shape, never an address.
bool is_identifier_property(uint16_t id);

// A value that holds an Exchange address-book name ("/o=Org/ou=Group/cn=Recipients/cn=name"),
// alone or after a prefix ("EX:", a count). Its parts are not addresses; the last "cn=" part is
// often an address cut short ("KEVIN.ROAST@BEN").
bool holds_exchange_name(std::string_view value);
// The last "cn=" part of such a value, lower-cased and trimmed; empty when there is none.
std::string exchange_name_leaf(std::string_view value);
// Lower-cased (ASCII) and trimmed of spaces at both ends, for comparing values.
std::string comparable(std::string_view value);

}  // namespace msg
