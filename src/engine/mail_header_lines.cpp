// The sender and recipient lines of a message header, for the olk14 and Internet mail readers.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/file_entry.h"
#include "util/file_io.h"

namespace {

// Recipient lists are often folded over several lines; sender fields are kept to their first line.
constexpr std::string_view kSingleLineNames[] = {"from:", "delivered-to:", "reply-to:"};
constexpr std::string_view kFoldedNames[] = {"to:", "cc:", "bcc:"};

// A kept line as it is kept: letters in lower case, a NUL as a blank.
char kept_byte(char c) { return c == '\0' ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the line begins with one of the (lower-case) names, its letters in either case.
bool begins_with_any(const char *line, size_t length, const std::string_view *names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::string_view name = names[i];
    if (length < name.size()) continue;
    size_t at = 0;
    while (at < name.size() && kept_byte(line[at]) == name[at]) ++at;
    if (at == name.size()) return true;
  }
  return false;
}

bool is_empty_line(const char *line, size_t length) {
  return (length == 1 && line[0] == '\n') || (length == 2 && line[0] == '\r' && line[1] == '\n');
}

// True when an empty line (the header's end) lies within data.
bool mail_header_ends_within(const char *data, size_t size) {
  for (size_t at = 0; at < size;) {
    const void *newline = std::memchr(data + at, '\n', size - at);
    if (!newline) return false;
    const size_t end = static_cast<size_t>(static_cast<const char *>(newline) - data) + 1;
    if (is_empty_line(data + at, end - at)) return true;
    at = end;
  }
  return false;
}

}  // namespace

MailHeaderLines mail_header_lines(const char *data, size_t size, size_t bound) {
  MailHeaderLines result;
  bool continuation_allowed = false;
  size_t at = 0;
  while (at < size) {
    const void *newline = std::memchr(data + at, '\n', size - at);
    const size_t end = newline ? static_cast<size_t>(static_cast<const char *>(newline) - data) + 1 : size;
    if (end > bound) {
      // A line that runs past the bound is dropped whole: half an address would be a wrong one.
      result.cut = true;
      break;
    }
    const char *start = data + at;
    const size_t length = end - at;
    at = end;
    if (is_empty_line(start, length)) break;
    // Lines are told by their first bytes, and only the kept ones are copied: most of a header
    // is other fields.
    bool keep;
    if (continuation_allowed && (kept_byte(start[0]) == '\t' || kept_byte(start[0]) == ' ')) {
      keep = true;
    } else if (begins_with_any(start, length, kSingleLineNames, std::size(kSingleLineNames))) {
      keep = true;
      continuation_allowed = false;
    } else if (begins_with_any(start, length, kFoldedNames, std::size(kFoldedNames))) {
      keep = true;
      continuation_allowed = true;
    } else {
      keep = false;
      continuation_allowed = false;
    }
    // A NUL inside a line separates like a blank, as it does in the body; the rest of the line
    // still counts.
    if (keep) std::transform(start, start + length, std::back_inserter(result.kept), kept_byte);
  }
  result.header_end = at;
  return result;
}

char *get_mail_header_lines_from_text(const char *text, size_t length) {
  if (!text || length == 0) return nullptr;
  const MailHeaderLines lines = mail_header_lines(text, length, kLargestMailHeader);
  if (lines.kept.empty()) return nullptr;
  char *copy = static_cast<char *>(std::malloc(lines.kept.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, lines.kept.c_str(), lines.kept.size() + 1);
  return copy;
}

char *get_mail_header_lines(const char *path) {
  FILE *file = fopen_utf8(path, "rb");
  if (!file) return nullptr;
  // Read in steps, up to one byte past the bound (which tells a header that reaches the bound
  // from one that ends there): most headers end within the first step.
  constexpr size_t kStep = 65536;
  std::string head;
  for (bool more = true; more && head.size() <= kLargestMailHeader;) {
    const size_t before = head.size();
    head.resize(std::min(before + kStep, kLargestMailHeader + 1));
    head.resize(before + std::fread(head.data() + before, 1, head.size() - before, file));
    more = head.size() == before + kStep && !mail_header_ends_within(head.data(), head.size());
  }
  std::fclose(file);
  return get_mail_header_lines_from_text(head.data(), head.size());
}
