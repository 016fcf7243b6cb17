// The sender and recipient lines of a message header, for the olk14 and Internet mail readers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/file_entry.h"
#include "util/file_io.h"

namespace {

constexpr size_t kHeaderBuffer = 10240;
constexpr size_t kStopAt = 10239;
constexpr size_t kReadLimit = 10237;

// Recipient lists are often folded over several lines; sender fields are kept to their first line.
const char *const kSingleLineNames[] = {"from:", "delivered-to:", "reply-to:"};
const char *const kFoldedNames[] = {"to:", "cc:", "bcc:"};

bool begins_with_any(const char *line, const char *const *names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (std::strncmp(line, names[i], std::strlen(names[i])) == 0) return true;
  }
  return false;
}

// The kept lines of the header that file begins with; the file is closed.
char *header_lines_of(FILE *file) {
  auto *buffer = static_cast<char *>(std::calloc(kHeaderBuffer, 1));
  if (!buffer) {
    std::fclose(file);
    return nullptr;
  }
  size_t used = 0;
  bool continuation_allowed = false;
  while (used < kStopAt) {
    char *line = buffer + used;
    const int room = static_cast<int>(kReadLimit - used);
    if (room < 2 || !std::fgets(line, room, file)) break;
    const size_t length = std::strlen(line);
    if (length == 0 || std::strcmp(line, "\n") == 0 || std::strcmp(line, "\r\n") == 0) {
      std::memset(line, 0, kReadLimit - used);  // the empty line is not part of the result
      break;
    }
    for (char *p = line; *p; ++p) {
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    bool keep;
    if (continuation_allowed && (line[0] == '\t' || line[0] == ' ')) {
      keep = true;
    } else if (begins_with_any(line, kSingleLineNames, std::size(kSingleLineNames))) {
      keep = true;
      continuation_allowed = false;
    } else if (begins_with_any(line, kFoldedNames, std::size(kFoldedNames))) {
      keep = true;
      continuation_allowed = true;
    } else {
      keep = false;
      continuation_allowed = false;
    }
    if (keep) {
      used += length;
    } else {
      // fgets may have read past a NUL inside the line; clear all of it.
      std::memset(line, 0, kReadLimit - used);
    }
  }
  std::fclose(file);
  if (used == 0) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

char *get_mail_header_lines(const char *path) {
  FILE *file = fopen_utf8(path, "r");
  if (!file) return nullptr;
  return header_lines_of(file);
}

char *get_mail_header_lines_from_text(const char *text, size_t length) {
  if (!text || length == 0) return nullptr;
  // Read through a stream, so text and file give exactly the same lines.
  FILE *file = fmemopen(const_cast<char *>(text), length, "r");
  if (!file) return nullptr;
  return header_lines_of(file);
}
