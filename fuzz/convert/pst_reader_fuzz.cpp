// Outlook data files on any bytes: the reader's own decoders on the bytes as a property value,
// then the whole reader (libpff, the property rules, bodies, attachments written into a private
// folder and dispatched) on the bytes as a .pst file. Whatever the input: every address is one
// the engine may hand over, and nothing is left behind in the work folder.
#include <QDir>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>
#include <string>

#include "convert/mapi_values.h"
#include "convert/pst_header.h"
#include "convert/reader.h"
#include "convert/readers.h"
#include "engine/file_entry.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(pst_reader_fuzz) {
  // Property values are small: the decoders get the first bytes only, which keeps the whole
  // file's run (hundreds of kilobytes) from being spent on them.
  const std::span<const uint8_t> bytes(data, std::min<size_t>(size, 4096));
  for (std::span<const uint8_t> value : split_multi_value(bytes)) parse_one_off_entry_id(value);
  parse_one_off_entry_id(bytes);
  compressed_rtf_size(bytes, size);
  utf16le_to_utf8(bytes);
  read_pst_header(bytes);
  std::free(get_mail_header_lines_from_text(reinterpret_cast<const char *>(bytes.data()), bytes.size()));

  const std::string path = fuzz_support::scratch_file("mail.pst", data, size);
  const std::string work = fuzz_support::scratch_folder("work");
  if (path.empty() || work.empty()) return 0;
  std::atomic<int> stop{0};
  UnpackBudget budget(int64_t{32} << 20);
  JobContext job;
  job.stop = &stop;
  job.add = fuzz_support::check_address;
  job.budget = &budget;
  job.work_folder = QString::fromStdString(work);
  Item item;
  item.path = QString::fromStdString(path);
  item.logical_path = QStringLiteral("mail.pst");
  read_pst(item, job);
  if (!QDir(job.work_folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    fuzz_support::fail("the work folder was left with files in it");
  return 0;
}
