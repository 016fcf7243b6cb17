// Outlook .msg files on any bytes: the compound document is opened, every storage walked, small
// streams tested as addresses and the body scanned. Seeded with the compound documents of the
// fixtures, so most inputs are damaged documents rather than noise.
#include <string>

#include "engine/file_entry.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(msg_reader_fuzz) {
  const std::string path = fuzz_support::scratch_file("message.msg", data, size);
  if (path.empty()) return 0;
  int count = 0;
  if (extract_emails_from_msg(path.c_str(), fuzz_support::check_address, &count) != count)
    fuzz_support::fail("count differs from the addresses handed over");
  return 0;
}
