// Archives and compressed files on any bytes, through every unpacker in turn: each kind of
// archive libarchive opens for us (ZIP, RAR, 7z, tar plain or compressed, cpio, ISO 9660, cab)
// into a folder, and each single stream (gzip, bzip2, xz and the other compressed streams) into
// a file. Each unpacks into a private folder that is removed afterwards. Whatever the input:
// nothing is written beside that folder; nothing in it is a link, a special file, readable by
// others or named in anything but UTF-8; what was written stays within the unpack budget.
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "convert/archive_entry_names.h"
#include "convert/archive_unpack.h"
#include "convert/builtin_converters.h"
#include "convert/helper_tools.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"
#include "platform/process_runner.h"

namespace {

constexpr int64_t kBudget = int64_t{32} << 20;
int64_t bytes_found = 0;

const ArchiveKind kFolderKinds[] = {ArchiveKind::zip, ArchiveKind::rar, ArchiveKind::seven_zip, ArchiveKind::tar,
                                    ArchiveKind::cpio, ArchiveKind::iso9660, ArchiveKind::cab};

// The single-stream converters, each writing folder/out.
void unpack_streams(const QString &input, const QString &folder, const ExtractBounds &bounds) {
  const QString out = folder + QStringLiteral("/out");
  gunzip_file(QFile::encodeName(input).constData(), QFile::encodeName(out).constData(), bounds);
  bunzip2_file(input, out, bounds);
  if (ArchiveReader reader = open_archive(input, ArchiveKind::compressed_stream)) {
    const int fd = create_file_anew(out);
    if (fd >= 0) {
      write_entry_contents(reader.get(), fd, bounds);
      close(fd);
    }
  }
}

int check_entry(const char *path, const struct stat *info, int kind, struct FTW *where) {
  if (where->level == 0) return 0;
  const mode_t mode = info->st_mode & 0777;
  if (kind == FTW_SL || kind == FTW_SLN) fuzz_support::fail("a link was unpacked", path);
  if (kind == FTW_D || kind == FTW_DP) {
    if (mode != 0700) fuzz_support::fail("an unpacked folder is not private", path);
  } else if (S_ISREG(info->st_mode)) {
    if (mode != 0600) fuzz_support::fail("an unpacked file is not private", path);
    bytes_found += info->st_size;
  } else {
    fuzz_support::fail("something other than a file or folder was unpacked", path);
  }
  if (!QByteArrayView(path + where->base).isValidUtf8()) fuzz_support::fail("an unpacked name is not UTF-8", path);
  return 0;
}

// Checks what was unpacked below folder and that the sandbox holds nothing but the input and
// that folder, then removes the folder.
void check_and_remove(const std::string &sandbox, const std::string &folder) {
  bytes_found = 0;
  nftw(folder.c_str(), check_entry, 16, FTW_PHYS);
  if (bytes_found > kBudget) fuzz_support::fail("more was unpacked than the budget allows");
  const QStringList beside = QDir(QString::fromStdString(sandbox))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  if (beside != QStringList{QStringLiteral("input"), QStringLiteral("unpacked")})
    fuzz_support::fail("something was written beside the unpack folder", beside.join(' ').toUtf8().constData());
  fuzz_support::remove_tree(folder);
}

}  // namespace

CORVANE_FUZZ_TARGET(archive_unpack_fuzz) {
  const std::string sandbox = fuzz_support::scratch_folder("archive");
  if (sandbox.empty()) return 0;
  const std::string input = fuzz_support::scratch_file("archive/input", data, size);
  if (input.empty()) return 0;
  const QString source = QString::fromStdString(input);
  const std::string folder = sandbox + "/unpacked";
  const QString folder_path = QString::fromStdString(folder);

  for (int round = 0; round <= static_cast<int>(std::size(kFolderKinds)); ++round) {
    UnpackBudget budget(kBudget);
    ExtractBounds bounds;
    bounds.budget = &budget;
    bounds.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (mkdir(folder.c_str(), 0700) != 0) fuzz_support::fail("cannot make the unpack folder");
    if (round < static_cast<int>(std::size(kFolderKinds)))
      unpack_archive(source, kFolderKinds[round], folder_path, bounds, zip_password());
    else
      unpack_streams(source, folder_path, bounds);
    check_and_remove(sandbox, folder);
  }

  // The entry-name rules on the raw bytes themselves.
  const std::string name = entry_name_as_utf8(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!QByteArrayView(name).isValidUtf8()) fuzz_support::fail("an entry name made UTF-8 is not");
  for (const std::string &part : contained_entry_parts(name))
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/\\") != std::string::npos)
      fuzz_support::fail("an entry name part could leave its folder", part.c_str());
  fuzz_support::remove_tree(sandbox);
  return 0;
}
