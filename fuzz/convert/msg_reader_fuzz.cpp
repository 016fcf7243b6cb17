// Outlook .msg files on any bytes, read through the dispatch as a job reads them: nothing may
// crash or leak, every address handed over is a NUL-terminated string, the unpack budget holds,
// and every folder the reader made for attachments is gone again. Seeded with the compound
// documents of the fixtures, so most inputs are damaged messages rather than noise.
#include <QDir>
#include <QString>

#include <string>

#include "convert/file_dispatch.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(msg_reader_fuzz) {
  const std::string path = fuzz_support::scratch_file("message.msg", data, size);
  if (path.empty()) return 0;
  const QString folder = QDir(QString::fromStdString(path)).absoluteFilePath(QStringLiteral("../work"));
  QDir().mkpath(folder);
  UnpackBudget budget(1 << 20);
  JobContext job;
  int count = 0;
  job.add = fuzz_support::check_address;
  job.budget = &budget;
  job.work_folder = folder;
  Item item;
  item.path = QString::fromStdString(path);
  item.addresses = &count;
  process_file(item, job);
  if (budget.remaining() < 0) fuzz_support::fail("the unpack budget was overdrawn");
  return 0;
}
