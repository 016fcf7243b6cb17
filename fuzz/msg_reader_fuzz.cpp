// libFuzzer target: the Outlook message reader on any bytes, saved as a .msg file. Nothing may
// crash or leak; every address handed over is a NUL-terminated string; every attachment or RTF
// body handed to the dispatch is a private regular file in the reader's own folder, named
// without separators or "..", no larger than the unpack budget allowed; and the reader leaves
// no folder behind. The dispatch's helpers are stood in for here, so no other reader runs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/file_dispatch.h"
#include "convert/msg_reader.h"
#include "convert/reader_support.h"

namespace {

constexpr int64_t kBudget = 1 << 20;

QString scratch_root() {
  static const QString root = [] {
    char pattern[] = "/tmp/msg_reader_fuzz_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) abort();
    return QString::fromUtf8(made);
  }();
  return root;
}

int folders_made = 0;
QString last_folder;

int check_address(const char *address, void *) {
  if (!address || std::strlen(address) > 4096) abort();
  return 1;
}

}  // namespace

// Stand-ins for the dispatch's helpers the reader uses.
QString elide_path(const QString &path) { return path; }
QString size_text(int64_t bytes) { return QString::number(bytes); }
void report_budget_cut(const JobContext &job, const QString &path) { job.say(QStringLiteral("cut: ") + path); }
QString make_extraction_folder(bool) {
  last_folder = QStringLiteral("%1/x%2").arg(scratch_root()).arg(++folders_made);
  if (mkdir(QFile::encodeName(last_folder).constData(), 0700) != 0) abort();
  return last_folder;
}
void dispatch_member(const QString &path, const QString &name, const Item &container, JobContext &job) {
  if (name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral(".."))) abort();
  if (QFileInfo(path).absolutePath() != last_folder) abort();
  struct stat info {};
  if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) abort();
  if ((info.st_mode & 0777) != 0600) abort();
  if (info.st_size > kBudget) abort();
  if (container.depth + 1 > job.max_depth + 1) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString input = scratch_root() + QStringLiteral("/input.msg");
  QFile file(input);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
  file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
  file.close();

  UnpackBudget budget(kBudget);
  JobContext job;
  int lines = 0;
  job.status = [&lines](const QString &) { ++lines; };
  job.add = check_address;
  job.budget = &budget;
  job.work_folder = scratch_root();
  Item item;
  item.path = input;
  item.logical_path = QStringLiteral("input.msg");
  MsgBounds bounds;
  bounds.largest_text = 1 << 20;
  bounds.largest_rtf = 1 << 20;
  if (read_msg(item, job, bounds) != ReadResult::done) abort();
  if (budget.remaining() < 0) abort();
  // Every folder the reader made is gone again.
  if (QDir(scratch_root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 0) abort();
  return 0;
}
