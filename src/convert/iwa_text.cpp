// Chunks are unpacked one by one into a buffer that keeps only the archive not yet complete;
// every complete archive's messages are walked field by field. Without the iWork schemas a
// length-delimited field is told apart by its bytes: UTF-8 without control characters is a
// string, anything that parses as a message is walked, UTF-8 with a few control characters
// is a string too, anything else is data and skipped.
#include "convert/iwa_text.h"

#include <snappy.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/text_convert.h"

namespace {

constexpr int kMaxMessageDepth = 32;
constexpr uint32_t kMaxFieldNumber = (uint32_t{1} << 29) - 1;

enum class WireType : uint8_t { varint = 0, fixed64 = 1, bytes = 2, fixed32 = 5 };

struct Reader {
  const unsigned char *at;
  const unsigned char *end;

  bool varint(uint64_t &value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at == end) return false;
      const unsigned char byte = *at++;
      value |= uint64_t(byte & 0x7F) << shift;
      if (byte < 0x80) return true;
    }
    return false;
  }
};

struct Field {
  uint32_t number;
  WireType type;
  uint64_t value;              // varint and fixed values
  std::string_view bytes;      // length-delimited content
};

// Reads the next field of a message; false at a malformed one.
bool next_field(Reader &reader, Field &field) {
  uint64_t tag;
  if (!reader.varint(tag)) return false;
  const uint64_t number = tag >> 3;
  if (number == 0 || number > kMaxFieldNumber) return false;
  field.number = uint32_t(number);
  field.type = WireType(tag & 7);
  switch (field.type) {
    case WireType::varint:
      return reader.varint(field.value);
    case WireType::fixed64:
    case WireType::fixed32: {
      const size_t size = field.type == WireType::fixed64 ? 8 : 4;
      if (size_t(reader.end - reader.at) < size) return false;
      reader.at += size;
      return true;
    }
    case WireType::bytes: {
      uint64_t length;
      if (!reader.varint(length) || length > uint64_t(reader.end - reader.at)) return false;
      field.bytes = std::string_view(reinterpret_cast<const char *>(reader.at), size_t(length));
      reader.at += length;
      return true;
    }
  }
  return false;  // groups and reserved wire types: not a message iWork writes
}

Reader reader_of(std::string_view bytes) {
  const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
  return {begin, begin + bytes.size()};
}

bool parses_as_message(std::string_view bytes) {
  Reader reader = reader_of(bytes);
  Field field;
  while (reader.at != reader.end)
    if (!next_field(reader, field)) return false;
  return !bytes.empty();
}

// Control characters other than tab and line ends.
size_t control_count(std::string_view bytes) {
  size_t count = 0;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) ++count;
  }
  return count;
}

// A string with its control characters made spaces, ended by a line break.
void give_string(std::string_view bytes, const IwaSource &source) {
  std::string line;
  line.reserve(bytes.size() + 1);
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 && c != '\t' && c != '\n') || u == 0x7F ? ' ' : c;
  }
  line += '\n';
  source.text(line);
}

// Gives out every string in a message and the messages nested in it, depth first.
void walk_message(std::string_view message, const IwaSource &source) {
  std::vector<Reader> stack;  // the messages being walked, innermost last
  stack.push_back(reader_of(message));
  Field field;
  while (!stack.empty()) {
    Reader &reader = stack.back();
    if (reader.at == reader.end || !next_field(reader, field)) {
      stack.pop_back();
      continue;
    }
    if (field.type != WireType::bytes || field.bytes.empty()) continue;
    const bool utf8 = is_well_formed_utf8(field.bytes);
    const size_t controls = utf8 ? control_count(field.bytes) : 0;
    if (utf8 && controls == 0) {
      give_string(field.bytes, source);
    } else if (parses_as_message(field.bytes)) {
      if (stack.size() < kMaxMessageDepth) stack.push_back(reader_of(field.bytes));
    } else if (utf8 && controls * 8 <= field.bytes.size()) {
      // Text with the odd control character in it (iWork marks breaks and anchors so).
      give_string(field.bytes, source);
    }
  }
}

// The archive that starts the unpacked bytes: its info's length, and the total length of
// the messages it names.
enum class Framing { complete, incomplete, damaged };

Framing archive_at(std::string_view bytes, size_t &info_start, size_t &info_length, std::vector<size_t> &lengths) {
  Reader reader = reader_of(bytes);
  uint64_t length;
  if (!reader.varint(length)) return bytes.size() < 10 ? Framing::incomplete : Framing::damaged;
  if (length == 0 || length > kMaxIwaArchive) return Framing::damaged;
  info_start = size_t(reader.at - reinterpret_cast<const unsigned char *>(bytes.data()));
  if (length > uint64_t(reader.end - reader.at)) return Framing::incomplete;
  info_length = size_t(length);
  lengths.clear();
  uint64_t total = info_start + info_length;
  Reader info{reader.at, reader.at + length};
  Field field, inner;
  while (info.at != info.end) {
    if (!next_field(info, field)) return Framing::damaged;
    if (field.number != 2 || field.type != WireType::bytes) continue;  // a message's info
    Reader message = reader_of(field.bytes);
    while (message.at != message.end) {
      if (!next_field(message, inner)) return Framing::damaged;
      if (inner.number != 3 || inner.type != WireType::varint) continue;  // its length
      if (inner.value > kMaxIwaArchive) return Framing::damaged;
      total += inner.value;
      if (total > kMaxIwaArchive) return Framing::damaged;
      lengths.push_back(size_t(inner.value));
    }
  }
  return total <= bytes.size() ? Framing::complete : Framing::incomplete;
}

// Reads exactly size bytes; false when the file ends first.
bool read_exactly(const IwaSource &source, char *buffer, size_t size) {
  while (size > 0) {
    const size_t got = source.read(buffer, size);
    if (got == 0 || got > size) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

// Reads a chunk's length bytes, making room only as they arrive: a header that claims more
// than the file holds costs no more memory than the file.
bool read_chunk(const IwaSource &source, size_t length, std::string &chunk) {
  constexpr size_t kStep = size_t{1} << 16;
  chunk.clear();
  while (chunk.size() < length) {
    const size_t at = chunk.size();
    chunk.resize(at + std::min(kStep, length - at));
    if (!read_exactly(source, chunk.data() + at, chunk.size() - at)) return false;
  }
  return true;
}

}  // namespace

IwaOutcome iwa_to_text(const IwaSource &source) {
  std::string compressed;
  std::string unpacked;  // starts with the archive not yet complete
  std::vector<size_t> lengths;
  for (;;) {
    unsigned char header[4];
    const size_t got = source.read(reinterpret_cast<char *>(header), 1);
    if (got == 0) break;
    if (got != 1 || !read_exactly(source, reinterpret_cast<char *>(header) + 1, 3) || header[0] != 0)
      return IwaOutcome::damaged;
    const size_t length = header[1] | size_t(header[2]) << 8 | size_t(header[3]) << 16;
    if (!read_chunk(source, length, compressed)) return IwaOutcome::damaged;
    size_t size = 0;
    // Checked whole before any room is made for what it claims to unpack to.
    if (!snappy::GetUncompressedLength(compressed.data(), length, &size) || size > kMaxIwaChunk ||
        !snappy::IsValidCompressedBuffer(compressed.data(), length))
      return IwaOutcome::damaged;
    if (!source.take(int64_t(size))) return IwaOutcome::cut;
    const size_t kept = unpacked.size();
    unpacked.resize(kept + size);
    if (!snappy::RawUncompress(compressed.data(), length, unpacked.data() + kept)) return IwaOutcome::damaged;

    size_t done = 0;
    for (;;) {
      const std::string_view rest = std::string_view(unpacked).substr(done);
      if (rest.empty()) break;
      size_t info_start = 0, info_length = 0;
      const Framing framing = archive_at(rest, info_start, info_length, lengths);
      if (framing == Framing::damaged) return IwaOutcome::damaged;
      if (framing == Framing::incomplete) {
        if (rest.size() > kMaxIwaArchive) return IwaOutcome::damaged;
        break;
      }
      size_t at = info_start + info_length;
      for (const size_t message_length : lengths) {
        walk_message(rest.substr(at, message_length), source);
        at += message_length;
      }
      done += at;
    }
    unpacked.erase(0, done);
  }
  return unpacked.empty() ? IwaOutcome::complete : IwaOutcome::damaged;
}
