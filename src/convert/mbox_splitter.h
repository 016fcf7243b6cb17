#pragma once
// Splits a mailbox file (mbox) into its messages while its bytes stream past: a message
// begins after each line that starts with "From " and runs to the next one; a body line that
// starts with ">From ", ">>From " and so on loses one '>' (the quoting of mboxrd and mboxo).
// Only the message being gathered is held, never more than its bound; bytes may be fed in
// pieces of any size, and the messages do not depend on how the file was cut.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/line_pieces.h"

class MboxSplitter {
 public:
  // A message longer than this is cut: its first bytes are read, the rest is passed over.
  static constexpr size_t kLargestMessage = size_t{64} << 20;
  // Lines are looked at in pieces of at most this many bytes.
  static constexpr size_t kLinePiece = 4096;

  // One message, without its "From " line; cut when it was longer than the bound. False stops
  // the split: no further message is handed over.
  using MessageHandler = std::function<bool(std::string_view message, bool cut)>;

  explicit MboxSplitter(MessageHandler handler, size_t largest_message = kLargestMessage);
  // False once the handler has asked to stop.
  bool feed(const char *data, size_t size);
  // While the handler runs: the "From " line before its message (its first kLinePiece bytes,
  // with the line break), or empty for a message the file began with.
  std::string_view separator_line() const { return separator_; }
  // Hands over the last message. False when the handler asked to stop.
  bool finish();

 private:
  void take_piece(const char *data, size_t size, bool starts_line, bool ends_line);
  void append(const char *data, size_t size);
  void hand_over();

  MessageHandler handler_;
  size_t largest_message_;
  LinePieces lines_;
  std::string message_;
  std::string separator_;
  bool in_message_ = false;
  bool in_separator_ = false;
  bool cut_ = false;
  bool stopped_ = false;
};
