// Outlook .msg files on any bytes, read through the dispatch as a job reads them: nothing may
// crash or leak, every address handed over is a NUL-terminated string, the unpack budget holds,
// and every folder the reader made for attachments is gone again. The same bytes as a cut
// compound document (.doc, .xls, .ppt) to be padded to its whole length. Seeded with the compound
// documents of the fixtures, so most inputs are damaged messages rather than noise.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

#include "convert/cut_compound_document.h"
#include "convert/file_dispatch.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(msg_reader_fuzz) {
  const std::string path = fuzz_support::scratch_file("message.msg", data, size);
  if (path.empty()) return 0;
  const QString input = QString::fromStdString(path);
  // Beside the input: a path through it ("message.msg/../work") names no folder.
  const QString folder = QFileInfo(input).absolutePath() + QStringLiteral("/work");
  QDir().mkpath(folder);
  UnpackBudget budget(1 << 20);
  JobContext job;
  int count = 0;
  job.add = fuzz_support::check_address;
  job.budget = &budget;
  job.work_folder = folder;
  Item item;
  item.path = input;
  item.addresses = &count;
  process_file(item, job);
  if (budget.remaining() < 0) fuzz_support::fail("the unpack budget was overdrawn");

  // A cut document's whole length (of the input: process_file may have moved item.path on):
  // longer than the file, within the padding bound, and the padded copy whole by its own table.
  if (const int64_t whole = cut_compound_document_length(input); whole != 0) {
    if (whole <= int64_t(size) || whole - int64_t(size) > (int64_t{64} << 20))
      fuzz_support::fail("a cut document's length outside its bounds");
    const QString copy = folder + QStringLiteral("/padded.doc");
    if (!write_padded_copy(input, copy, whole) || QFileInfo(copy).size() != whole ||
        cut_compound_document_length(copy) != 0)
      fuzz_support::fail("the padded copy of a cut document is not whole");
    QFile::remove(copy);
  }
  return 0;
}
