#include "convert/text_feed.h"

#include <algorithm>

#include "convert/mapi_values.h"
#include "engine/address_matcher.h"

namespace {

constexpr size_t kRun = size_t{1} << 20;
// A run ends after the last of these bytes within this distance of its end (the engine's own
// file reader ends its chunks at the same bytes); none there means no address crosses anyway.
constexpr size_t kSeparatorSearch = 4096;
bool separates(unsigned char c) { return c >= 9 && c <= 36; }

bool high_surrogate_at(const std::string &bytes, size_t at) {
  const unsigned unit = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

void TextFeed::add(std::string_view text) {
  while (!text.empty()) {
    const size_t room = kRun - std::min(waiting_.size(), kRun);
    const size_t now = std::min(text.size(), std::max<size_t>(room, 1));
    waiting_.append(text.substr(0, now));
    text.remove_prefix(now);
    scan_full_runs();
  }
}

void TextFeed::add_utf16le(std::span<const uint8_t> bytes) {
  // Converted a run at a time so a long body is never held twice over.
  while (!bytes.empty()) {
    const size_t now = std::min(bytes.size(), kRun);
    utf16_carry_.append(reinterpret_cast<const char *>(bytes.data()), now);
    bytes = bytes.subspan(now);
    size_t usable = utf16_carry_.size() & ~size_t{1};
    if (usable >= 2 && high_surrogate_at(utf16_carry_, usable - 2)) usable -= 2;
    add(utf16le_to_utf8({reinterpret_cast<const uint8_t *>(utf16_carry_.data()), usable}));
    utf16_carry_.erase(0, usable);
  }
}

void TextFeed::end_field() {
  if (!utf16_carry_.empty()) {
    add(utf16le_to_utf8({reinterpret_cast<const uint8_t *>(utf16_carry_.data()), utf16_carry_.size()}));
    utf16_carry_.clear();
  }
  if (!waiting_.empty() && waiting_.back() != '\n') add("\n");
}

void TextFeed::finish() {
  end_field();
  scan(waiting_.size());
}

void TextFeed::scan(size_t length) {
  if (length > 0) found_ += extract_emails_from_text(waiting_.data(), int64_t(length), add_, context_);
  waiting_.erase(0, length);
}

void TextFeed::scan_full_runs() {
  while (waiting_.size() >= kRun) {
    size_t end = waiting_.size();
    const size_t floor = end > kSeparatorSearch ? end - kSeparatorSearch : 0;
    while (end > floor && !separates(static_cast<unsigned char>(waiting_[end - 1]))) --end;
    scan(end > floor ? end : waiting_.size());
  }
}
