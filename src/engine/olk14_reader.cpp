// Outlook for Mac 2011 message sources (.olk14MsgSource): only the sender and recipient
// header lines are searched; the body is ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/address_matcher.h"
#include "engine/file_entry.h"
#include "util/file_io.h"

namespace {

constexpr size_t kWindow = 3072;
constexpr size_t kWindowRead = 3071;
constexpr size_t kFirstNamePosition = 5;
constexpr size_t kLastColonPosition = 99;
constexpr size_t kMinimumHeader = 10;
constexpr size_t kTempNameBuffer = 1024;
// temp_file_name draws random names; a few fresh ones are enough when another process races us.
constexpr int kTempAttempts = 8;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Joins folded lines and turns the source's CR line ends into LF, in place.
void normalise_header(char *text) {
  for (size_t i = 0; i < kWindow && text[i]; ++i) {
    char &c = text[i];
    if (c == '\t') {
      c = ' ';
    } else if (c == '\r' || c == '\n') {
      c = text[i + 1] == ' ' ? ' ' : '\n';
    }
  }
}

// Writes the text to a new private temporary file, runs the header filter on it and deletes it.
char *header_lines_through_temp_file(const char *text) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    char path[kTempNameBuffer];
    temp_file_name(path, sizeof path);
    if (!path[0]) return nullptr;
    FILE *file = create_private_stream(path);
    if (!file) continue;
    const size_t length = std::strlen(text);
    const bool written = std::fwrite(text, 1, length, file) == length;
    const bool closed = std::fclose(file) == 0;
    char *lines = written && closed ? get_mail_header_lines(path) : nullptr;
    std::remove(path);
    return lines;
  }
  return nullptr;
}

}  // namespace

char *olk14_header_text(const char *path) {
  FILE *file = fopen_utf8(path, "r");
  if (!file) return nullptr;
  // One byte more than is ever read: the window stays NUL-terminated.
  char window[kWindow] = {};
  std::fread(window, 1, kWindowRead, file);

  size_t i = kFirstNamePosition;
  while (i <= kLastColonPosition &&
         !(window[i] == ':' && is_letter(window[i - 1]) && window[i + 1] == ' ')) {
    ++i;
  }
  if (i > kLastColonPosition) {
    std::fclose(file);
    return nullptr;
  }
  while (i > kFirstNamePosition && (is_letter(window[i - 1]) || window[i - 1] == '-')) --i;
  if (i > kFirstNamePosition && window[i + 1] >= 'A' && window[i + 1] <= 'Z') ++i;

  std::memset(window, 0, sizeof window);
  const bool positioned = std::fseek(file, static_cast<long>(i), SEEK_SET) == 0;
  if (positioned) std::fread(window, 1, kWindowRead, file);
  std::fclose(file);
  if (!positioned) return nullptr;

  if (char *end = std::strstr(window, "\r\r")) *end = '\0';
  normalise_header(window);
  if (std::strlen(window) < kMinimumHeader) return nullptr;
  return header_lines_through_temp_file(window);
}

int extract_emails_from_olk14(const char *path, email_callback callback, void *context) {
  char *lines = olk14_header_text(path);
  if (!lines) return 0;
  const int count = extract_emails_from_text(lines, 0, callback, context);
  std::free(lines);
  return count;
}
