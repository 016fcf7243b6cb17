#pragma once
// Text for the address engine that arrives in pieces (a message's fields, a long body read a
// mebibyte at a time): collected and handed over in runs of about a mebibyte, each ended where
// no address can run across, so memory stays small however long the text is.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine_callbacks.h"

class TextFeed {
 public:
  TextFeed(email_callback add, void *context) : add_(add), context_(context) {}
  ~TextFeed() { finish(); }
  TextFeed(const TextFeed &) = delete;
  TextFeed &operator=(const TextFeed &) = delete;

  // Text in UTF-8 or any 8-bit code (addresses are ASCII in both).
  void add(std::string_view text);
  // The next piece of one UTF-16LE text; a character split between pieces is joined.
  void add_utf16le(std::span<const uint8_t> bytes);
  // Ends the current field: nothing before can join an address with what follows.
  void end_field();
  // Hands over everything still waiting.
  void finish();
  // Addresses the engine counted so far.
  int found() const { return found_; }

 private:
  void scan(size_t length);
  void scan_full_runs();

  email_callback add_;
  void *context_;
  std::string waiting_;
  std::string utf16_carry_;  // an odd byte or a high surrogate waiting for its other half
  int found_ = 0;
};
