// The sender/recipient line filter on any file: the kept text ends inside its buffer, is lower
// case, and begins with a kept field name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/file_entry.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(mail_header_lines_fuzz) {
  const std::string path = fuzz_support::scratch_file("message.eml", data, size);
  if (path.empty()) return 0;
  char *lines = get_mail_header_lines(path.c_str());
  if (!lines) return 0;
  const size_t length = strnlen(lines, kLargestMailHeader + 1);
  if (length == 0 || length > kLargestMailHeader) fuzz_support::fail("kept lines empty or longer than the header bound");
  for (const char *p = lines; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') fuzz_support::fail("kept lines not lower-case", lines);
  bool named = false;
  for (const char *name : {"from:", "delivered-to:", "reply-to:", "to:", "cc:", "bcc:"})
    named = named || std::strncmp(lines, name, std::strlen(name)) == 0;
  if (!named) fuzz_support::fail("kept lines begin without a kept name", lines);
  std::free(lines);
  return 0;
}
