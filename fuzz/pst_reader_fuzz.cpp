// libFuzzer target: any bytes, read as an Outlook data file through the whole reader (libpff,
// property rules, bodies, attachments written into a private folder), and handed to each of the
// reader's own decoders as a property value. It must end without a crash, a leak, a hang or an
// allocation beyond libFuzzer's limits.
//   LSAN_OPTIONS=suppressions=fuzz/libpff.supp build-fuzz/pst_reader_fuzz -max_len=300000 -timeout=20 \
//     -malloc_limit_mb=512 corpus-pst/ tests/fixtures/real/
// (libpff's own small leaks on damaged tables are suppressed; ours are not.)
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "convert/file_dispatch.h"
#include "convert/mapi_values.h"
#include "convert/pst_header.h"
#include "convert/reader.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "engine/file_entry.h"

namespace {

int count_address(const char *, void *context) {
  ++*static_cast<int *>(context);
  return 1;
}

QTemporaryDir &scratch() {
  static QTemporaryDir folder;
  return folder;
}

}  // namespace

// The dispatch and its status texts are other files' business; here an attachment only has to
// arrive.
void dispatch_member(const QString &, const QString &, const Item &, JobContext &) {}
void dispatch_item(Item &, JobContext &) {}
void report_budget_cut(const JobContext &, const QString &) {}
QString elide_path(const QString &path) { return path; }
QString size_text(int64_t bytes) { return QString::number(bytes); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The decoders first: cheap, and each sees every kind of bytes the library could hand on.
  const std::span<const uint8_t> bytes(data, size);
  for (std::span<const uint8_t> value : split_multi_value(bytes)) parse_one_off_entry_id(value);
  parse_one_off_entry_id(bytes);
  compressed_rtf_size(bytes, size);
  utf16le_to_utf8(bytes);
  read_pst_header(bytes);
  std::free(mail_header_lines_in_text(reinterpret_cast<const char *>(data), size));

  const QString path = scratch().filePath(QStringLiteral("input.pst"));
  {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(QFile::encodeName(path).constData(), "wb"), std::fclose);
    if (!file || std::fwrite(data, 1, size, file.get()) != size) return 0;
  }
  std::atomic<int> stop{0};
  UnpackBudget budget(int64_t{64} << 20);
  int addresses = 0;
  JobContext job;
  job.stop = &stop;
  job.status = [](const QString &) {};
  job.add = count_address;
  job.budget = &budget;
  job.work_folder = scratch().path();
  Item item;
  item.path = path;
  item.logical_path = QStringLiteral("input.pst");
  item.addresses = &addresses;
  read_pst(item, job);
  return 0;
}
