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

// One line of at most room - 1 bytes from a message in memory, as fgets gives one from a file.
struct TextLines {
  const char *at;
  const char *end;
  char *next(char *line, int room) {
    if (at >= end || room < 1) return nullptr;
    size_t count = 0;
    while (at < end && count + 1 < static_cast<size_t>(room)) {
      const char c = *at++;
      line[count++] = c;
      if (c == '\n') break;
    }
    line[count] = '\0';
    return line;
  }
};

struct FileLines {
  FILE *file;
  char *next(char *line, int room) { return std::fgets(line, room, file); }
};

// The kept lines of the header that lines yields, malloc'ed; nullptr when none is kept.
template <typename Lines>
char *collect_header_lines(Lines &lines) {
  auto *buffer = static_cast<char *>(std::calloc(kHeaderBuffer, 1));
  if (!buffer) return nullptr;
  size_t used = 0;
  bool continuation_allowed = false;
  while (used < kStopAt) {
    char *line = buffer + used;
    const int room = static_cast<int>(kReadLimit - used);
    if (room < 2 || !lines.next(line, room)) break;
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
      // The line may hold a NUL before its end; clear all of it.
      std::memset(line, 0, kReadLimit - used);
    }
  }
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
  FileLines lines{file};
  char *kept = collect_header_lines(lines);
  std::fclose(file);
  return kept;
}

char *mail_header_lines_in_text(const char *text, size_t length) {
  if (!text) return nullptr;
  TextLines lines{text, text + length};
  return collect_header_lines(lines);
}
