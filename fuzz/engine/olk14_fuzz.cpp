// Outlook for Mac message sources on any bytes: the header window, its temporary file and the
// line filter behind it.
#include <cstdlib>
#include <string>

#include "engine/file_entry.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(olk14_fuzz) {
  const std::string path = fuzz_support::scratch_file("message.olk14MsgSource", data, size);
  if (path.empty()) return 0;
  int count = 0;
  if (extract_emails_from_olk14(path.c_str(), fuzz_support::check_address, &count) != count)
    fuzz_support::fail("count differs from the addresses handed over");
  std::free(olk14_header_text(path.c_str()));
  return 0;
}
