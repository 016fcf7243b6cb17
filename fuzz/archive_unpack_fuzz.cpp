// Unpacking hostile bytes as every kind of archive the program opens. Beyond not crashing,
// hanging or leaking: nothing may be created outside the folder, no link may be created, and
// everything created must be a private plain file or folder whose name is UTF-8.
#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/archive_entry_names.h"
#include "convert/archive_unpack.h"
#include "convert/unpack_budget.h"

namespace {

const ArchiveKind kKinds[] = {ArchiveKind::zip,   ArchiveKind::rar,     ArchiveKind::seven_zip,
                              ArchiveKind::bzip2, ArchiveKind::tar,     ArchiveKind::cpio,
                              ArchiveKind::iso9660, ArchiveKind::cab,   ArchiveKind::compressed_stream};

std::string scratch_folder() {
  char name[] = "/tmp/archive_unpack_fuzz.XXXXXX";
  if (!mkdtemp(name)) std::abort();
  return name;
}

// Checks what was unpacked below folder, then removes it.
void check_and_remove(const std::string &folder) {
  std::string root = folder;
  char *roots[] = {root.data(), nullptr};
  FTS *tree = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
  if (!tree) return;
  while (FTSENT *entry = fts_read(tree)) {
    if (entry->fts_info == FTS_D) continue;
    const struct stat *info = entry->fts_statp;
    if (entry->fts_level > 0) {
      if (entry->fts_info == FTS_SL || entry->fts_info == FTS_SLNONE) std::abort();  // a link was created
      if (entry->fts_info == FTS_F && (info->st_mode & 0777) != 0600) std::abort();
      if (entry->fts_info == FTS_DP && (info->st_mode & 0777) != 0700) std::abort();
      if (entry->fts_info != FTS_F && entry->fts_info != FTS_DP) std::abort();  // a device, a pipe, ...
      if (!QByteArrayView(entry->fts_name, entry->fts_namelen).isValidUtf8()) std::abort();
    }
    if (entry->fts_info == FTS_DP) rmdir(entry->fts_accpath);
    else unlink(entry->fts_accpath);
  }
  fts_close(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const std::string scratch = scratch_folder();
  const std::string input = scratch + "/input";
  const std::string folder = scratch + "/out";
  const int fd = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
  close(fd);

  UnpackBudget budget(int64_t{64} << 20);
  ExtractBounds bounds;
  bounds.budget = &budget;
  bounds.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const ArchiveKind kind = kKinds[data[0] % std::size(kKinds)];
  unpack_archive(QString::fromStdString(input), kind, QString::fromStdString(folder), bounds, "QZVJ");
  check_and_remove(folder);

  // Nothing but the input and the (removed) folder may be in the scratch folder.
  const QStringList left = QDir(QString::fromStdString(scratch)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  if (left != QStringList{QStringLiteral("input")}) std::abort();

  // The name rules on the raw bytes themselves.
  const std::string_view raw(reinterpret_cast<const char *>(data), size);
  const std::string name = entry_name_as_utf8(raw);
  if (!QByteArrayView(name).isValidUtf8()) std::abort();
  for (const std::string &part : contained_entry_parts(name))
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/\\") != std::string::npos) std::abort();
  return 0;
}
