#pragma once
// Cuts a stream of bytes into its lines, each handed over whole with its '\n', or, when longer
// than the bound, in pieces of at most that many bytes; so a reader of lines needs bounded
// memory whatever it is fed, and sees the same pieces however the stream was cut.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

class LinePieces {
 public:
  explicit LinePieces(size_t largest_piece) : largest_(largest_piece) { piece_.reserve(largest_piece); }

  // Calls take(data, size, starts_line, ends_line) for every piece completed by these bytes.
  template <class Take>
  void feed(const char *data, size_t size, Take &&take) {
    while (size > 0) {
      const size_t look = std::min(size, largest_ - piece_.size());
      const void *newline = std::memchr(data, '\n', look);
      const size_t count = newline ? static_cast<size_t>(static_cast<const char *>(newline) - data) + 1 : look;
      piece_.append(data, count);
      data += count;
      size -= count;
      if (newline || piece_.size() == largest_) {
        const bool ends_line = newline != nullptr;
        take(piece_.data(), piece_.size(), starts_line_, ends_line);
        piece_.clear();
        starts_line_ = ends_line;
      }
    }
  }

  // The end of the stream: a last line without its '\n' is handed over as ending there.
  template <class Take>
  void finish(Take &&take) {
    if (!piece_.empty()) take(piece_.data(), piece_.size(), starts_line_, true);
    piece_.clear();
    starts_line_ = true;
  }

 private:
  size_t largest_;
  std::string piece_;
  bool starts_line_ = true;
};
