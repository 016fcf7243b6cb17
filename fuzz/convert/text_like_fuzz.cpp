// The check that lets a file of unknown kind be read as text, on any first bytes: a file under
// four bytes is never text, and the answer depends on the first 512 bytes alone.
#include <string>

#include "convert/file_dispatch.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(text_like_fuzz) {
  const std::string path = fuzz_support::scratch_file("unknown.bin", data, size);
  if (path.empty()) return 0;
  const bool text = is_text_like_file(path.c_str());
  if (text && size < 4) fuzz_support::fail("a file under four bytes taken as text");
  if (size > 512) {
    const std::string head = fuzz_support::scratch_file("head.bin", data, 512);
    if (!head.empty() && is_text_like_file(head.c_str()) != text)
      fuzz_support::fail("bytes after the first 512 changed the answer");
  }
  return 0;
}
