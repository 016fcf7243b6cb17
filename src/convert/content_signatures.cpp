#include "convert/content_signatures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool has_at(const unsigned char *head, size_t length, size_t offset, std::string_view bytes) {
  return length >= offset + bytes.size() && std::memcmp(head + offset, bytes.data(), bytes.size()) == 0;
}

bool starts_with(const unsigned char *head, size_t length, std::string_view bytes) {
  return has_at(head, length, 0, bytes);
}

std::string_view as_text(const unsigned char *head, size_t length) {
  return {reinterpret_cast<const char *>(head), length};
}

// Header field names that mark a mail message; "Subject:" or "To:" alone also begin memos and
// forms, so they count only beside one of these.
bool is_mail_field(std::string_view name) {
  static const char *const fields[] = {"received", "return-path", "message-id", "mime-version", "from",
                                       "delivered-to", "x-mozilla-status", "x-original-to", "dkim-signature",
                                       "authentication-results", "x-mailer", "reply-to", "in-reply-to"};
  for (const char *field : fields) {
    if (name.size() == std::strlen(field) &&
        std::equal(name.begin(), name.end(), field, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return true;
  }
  return false;
}

// The field name of a header line ("Name: value"), or empty when the line is not one.
std::string_view field_name(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return {};
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c <= 32 || c >= 127) return {};
  }
  return line.substr(0, colon);
}

// Counts the header fields at the start of text; false when a line before the first empty
// one is neither a field nor the continuation of one. The last, possibly cut, line of the
// head is not judged.
bool read_header_block(std::string_view text, int &fields, bool &mail_field) {
  fields = 0;
  mail_field = false;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') {
      if (fields == 0) return false;
    } else {
      const std::string_view name = field_name(line);
      if (name.empty()) return false;
      ++fields;
      mail_field = mail_field || is_mail_field(name);
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool looks_like_zip(const unsigned char *head, size_t length) {
  return starts_with(head, length, "PK\x03\x04") || starts_with(head, length, "PK\x05\x06") ||
         starts_with(head, length, "PK\x07\x08PK\x03\x04");
}

bool looks_like_gzip(const unsigned char *head, size_t length) { return starts_with(head, length, "\x1f\x8b\x08"); }

bool looks_like_bzip2(const unsigned char *head, size_t length) {
  // "BZh", the block size digit, then a block or the end of the stream.
  return length >= 10 && starts_with(head, length, "BZh") && head[3] >= '1' && head[3] <= '9' &&
         (has_at(head, length, 4, "\x31\x41\x59\x26\x53\x59") || has_at(head, length, 4, "\x17\x72\x45\x38\x50\x90"));
}

bool looks_like_xz(const unsigned char *head, size_t length) {
  return starts_with(head, length, std::string_view("\xfd" "7zXZ\0", 6));
}

bool looks_like_lzma(const unsigned char *head, size_t length) {
  // The old .lzma header has no magic: the usual properties byte, a power-of-two dictionary
  // and an unknown or plausible size.
  if (length < 13 || head[0] != 0x5d) return false;
  const unsigned dictionary = head[1] | head[2] << 8 | head[3] << 16 | static_cast<unsigned>(head[4]) << 24;
  if (dictionary == 0 || (dictionary & (dictionary - 1)) != 0) return false;
  const bool unknown_size = std::all_of(head + 5, head + 13, [](unsigned char c) { return c == 0xff; });
  return unknown_size || head[12] == 0;
}

bool looks_like_zstd(const unsigned char *head, size_t length) { return starts_with(head, length, "\x28\xb5\x2f\xfd"); }

bool looks_like_lzip(const unsigned char *head, size_t length) {
  return starts_with(head, length, "LZIP") && length >= 5 && head[4] == 1;
}

bool looks_like_lz4(const unsigned char *head, size_t length) { return starts_with(head, length, "\x04\x22\x4d\x18"); }

bool looks_like_compressed_stream(const unsigned char *head, size_t length) {
  return looks_like_xz(head, length) || looks_like_zstd(head, length) || looks_like_lzip(head, length) ||
         looks_like_lz4(head, length) || looks_like_lzma(head, length);
}

bool looks_like_7z(const unsigned char *head, size_t length) { return starts_with(head, length, "7z\xbc\xaf\x27\x1c"); }

bool looks_like_rar(const unsigned char *head, size_t length) {
  return starts_with(head, length, std::string_view("Rar!\x1a\x07\x00", 7)) ||
         starts_with(head, length, std::string_view("Rar!\x1a\x07\x01\x00", 8));
}

bool looks_like_tar(const unsigned char *head, size_t length) {
  // POSIX "ustar\0" and GNU "ustar  \0" both begin so.
  return has_at(head, length, 257, "ustar");
}

bool looks_like_cpio(const unsigned char *head, size_t length) {
  return starts_with(head, length, "070701") || starts_with(head, length, "070702") ||
         starts_with(head, length, "070707") || starts_with(head, length, "\xc7\x71") ||
         starts_with(head, length, "\x71\xc7");
}

bool looks_like_iso9660(const unsigned char *head, size_t length) {
  // The first volume descriptor follows 16 system sectors of 2048 bytes.
  return has_at(head, length, 32769, "CD001");
}

bool looks_like_cab(const unsigned char *head, size_t length) {
  return starts_with(head, length, std::string_view("MSCF\0\0\0\0", 8));
}

bool looks_like_pdf(const unsigned char *head, size_t length) {
  // Readers accept a PDF whose header comes after some bytes of junk; so do we, within 1 KiB.
  return as_text(head, std::min<size_t>(length, 1024)).find("%PDF-") != std::string_view::npos;
}

bool looks_like_compound_document(const unsigned char *head, size_t length) {
  return starts_with(head, length, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1");
}


bool looks_like_mbox(const unsigned char *head, size_t length) {
  const std::string_view text = as_text(head, length);
  if (!text.starts_with("From ")) return false;
  const size_t first_line_end = text.find('\n');
  if (first_line_end == std::string_view::npos || first_line_end < 6) return false;
  int fields = 0;
  bool mail_field = false;
  return read_header_block(text.substr(first_line_end + 1), fields, mail_field) && mail_field;
}

bool looks_like_mail_headers(const unsigned char *head, size_t length) {
  int fields = 0;
  bool mail_field = false;
  return read_header_block(as_text(head, length), fields, mail_field) && fields >= 2 && mail_field;
}
