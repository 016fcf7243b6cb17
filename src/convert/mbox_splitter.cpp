#include "convert/mbox_splitter.h"

#include <cstring>

namespace {

bool begins_with_from(const char *data, size_t size) { return size >= 5 && std::memcmp(data, "From ", 5) == 0; }

bool is_blank(const char *data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n') return false;
  return true;
}

}  // namespace

MboxSplitter::MboxSplitter(MessageHandler handler, size_t largest_message)
    : handler_(std::move(handler)), largest_message_(largest_message), lines_(kLinePiece) {}

bool MboxSplitter::feed(const char *data, size_t size) {
  if (!stopped_)
    lines_.feed(data, size, [this](const char *piece, size_t length, bool starts_line, bool ends_line) {
      take_piece(piece, length, starts_line, ends_line);
    });
  return !stopped_;
}

bool MboxSplitter::finish() {
  lines_.finish([this](const char *piece, size_t length, bool starts_line, bool ends_line) {
    take_piece(piece, length, starts_line, ends_line);
  });
  if (!stopped_ && in_message_) hand_over();
  in_message_ = false;
  return !stopped_;
}

void MboxSplitter::take_piece(const char *data, size_t size, bool starts_line, bool ends_line) {
  if (stopped_) return;
  if (in_separator_) {
    in_separator_ = !ends_line;  // the rest of a separator line too long for one piece
    return;
  }
  if (starts_line && begins_with_from(data, size)) {
    if (in_message_) hand_over();
    separator_.assign(data, size);
    in_message_ = true;
    in_separator_ = !ends_line;
    return;
  }
  if (starts_line && size > 0 && data[0] == '>') {
    size_t quotes = 1;
    while (quotes < size && data[quotes] == '>') ++quotes;
    if (begins_with_from(data + quotes, size - quotes)) {
      ++data;
      --size;
    }
  }
  if (!in_message_) {
    // Blank lines before the first separator are no message; anything else is one.
    if (is_blank(data, size)) return;
    in_message_ = true;
  }
  append(data, size);
}

void MboxSplitter::append(const char *data, size_t size) {
  if (cut_) return;
  // Cut where a whole piece no longer fits, so the message ends at a line or a piece's end.
  if (message_.size() + size > largest_message_) {
    cut_ = true;
    return;
  }
  message_.append(data, size);
}

void MboxSplitter::hand_over() {
  if (!handler_(std::string_view(message_), cut_)) stopped_ = true;
  message_.clear();
  cut_ = false;
}
