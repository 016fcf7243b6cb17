#pragma once
// The text of an Apple iWork archive (.iwa, the Index/ files of .pages, .numbers and .key
// bundles from 2013 on). An .iwa is a run of chunks, each a zero byte, a 3-byte little-endian
// length and that many bytes of raw Snappy data. Unpacked back to back they hold archives:
// a varint length, an ArchiveInfo message naming the lengths of the messages that follow, and
// those messages. Their strings are UTF-8; each is given out on a line of its own, so a
// protobuf length byte that happens to be a letter is never glued to the text after it.
//
// Memory stays bounded: one chunk and one archive at a time, nested messages followed through
// a fixed depth without recursion. Every unpacked byte is taken from the caller's budget first.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

enum class IwaOutcome {
  complete,  // every chunk and archive read
  damaged,   // a chunk or an archive did not decode: what came before it was given out
  cut,       // the budget refused a chunk: what came before it was given out
};

struct IwaSource {
  // Fills up to size bytes of buffer with the next bytes of the file; 0 at its end.
  std::function<size_t(char *buffer, size_t size)> read;
  // Takes bytes from the unpack budget; false when it has run out.
  std::function<bool(int64_t bytes)> take;
  // Receives text, in order: each string followed by a line break.
  std::function<void(std::string_view text)> text;
};

// Unpacks a chunk of at most this many bytes (iWork writes 64 KiB).
inline constexpr size_t kMaxIwaChunk = size_t{16} << 20;
// An archive (its info and messages) of at most this many bytes; a longer one ends reading.
inline constexpr size_t kMaxIwaArchive = size_t{64} << 20;

IwaOutcome iwa_to_text(const IwaSource &source);
