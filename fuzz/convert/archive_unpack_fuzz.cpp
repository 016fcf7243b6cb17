// Archives and compressed files on any bytes, through every unpacker in turn: ZIP, RAR, 7z,
// tar (plain or compressed), cpio, ISO 9660, cab, the lone xz/lzma/lzip/zstd/lz4 stream, bzip2
// and gzip, all through libarchive into our entry writer, and RAR through libunarr (what our RAR
// helper program runs) into the same writer. Each unpacks into a private folder
// that is removed afterwards. Whatever the input: nothing is written beside that folder,
// nothing in it is a link or readable by others or named in anything but UTF-8, and what was
// written stays within the unpack budget. The entry-name rules are held to on the raw bytes.
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "convert/archive_entry_names.h"
#include "convert/archive_extract.h"
#include "convert/archive_unpack.h"
#include "convert/builtin_converters.h"
#include "convert/helper_tools.h"
#include "convert/rar_helper/unarr_unpack.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

namespace {

constexpr int64_t kBudget = int64_t{32} << 20;
int64_t bytes_found = 0;

template <ArchiveKind kind>
bool unpack_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return unpack_archive(source, kind, folder, bounds) != UnpackEnd::no_folder;
}

bool unarr_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return unpack_rar_with_unarr(source, folder, bounds) != UnpackEnd::no_folder;
}

bool gunzip_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return gunzip_file(QFile::encodeName(source).constData(), QFile::encodeName(folder + "/out").constData(), bounds);
}
bool bunzip2_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return bunzip2_file(source, folder + "/out", bounds);
}

int check_entry(const char *path, const struct stat *info, int kind, struct FTW *) {
  const mode_t mode = info->st_mode & 0777;
  if (kind == FTW_SL || kind == FTW_SLN) fuzz_support::fail("a link was unpacked", path);
  if (!QByteArrayView(path, static_cast<qsizetype>(std::strlen(path))).isValidUtf8())
    fuzz_support::fail("an unpacked name is not UTF-8", path);
  if (kind == FTW_D || kind == FTW_DP) {
    if (mode != 0700) fuzz_support::fail("an unpacked folder is not private", path);
  } else if (S_ISREG(info->st_mode)) {
    if (mode != 0600) fuzz_support::fail("an unpacked file is not private", path);
    bytes_found += info->st_size;
  } else {
    fuzz_support::fail("something other than a file or folder was unpacked", path);
  }
  return 0;
}

// Takes about half the entries in memory (by the length of their name) and hands about a third
// of those back to be written after all, so every way through the entry writer is taken; what
// it is handed must be bounded and its name kept inside like a written one.
class FuzzMembersInMemory : public MembersInMemory {
 public:
  bool wants(const std::vector<std::string> &parts) override { return parts.back().size() % 2 == 0; }
  bool read(const std::vector<std::string> &parts, const char *, size_t size) override {
    if (size > static_cast<size_t>(kLargestEntry)) fuzz_support::fail("a member held in memory outgrew its bound");
    for (const std::string &part : parts)
      if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
        fuzz_support::fail("a member held in memory has a name part that leads elsewhere", part.c_str());
    if (size % 3 == 0) return false;
    bytes_found += static_cast<int64_t>(size);
    return true;
  }
};

// The sandbox holds the input and the unpack folder, nothing else.
void check_sandbox(const std::string &sandbox) {
  DIR *folder = opendir(sandbox.c_str());
  if (!folder) return;
  while (const dirent *entry = readdir(folder)) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") && std::strcmp(name, "..") && std::strcmp(name, "input") && std::strcmp(name, "unpacked"))
      fuzz_support::fail("something was written beside the unpack folder", name);
  }
  closedir(folder);
}

}  // namespace

CORVANE_FUZZ_TARGET(archive_unpack_fuzz) {
  const std::string sandbox = fuzz_support::scratch_folder("archive");
  if (sandbox.empty()) return 0;
  const std::string input = fuzz_support::scratch_file("archive/input", data, size);
  if (input.empty()) return 0;
  // RAR through libarchive alone: unar is a program of its own, and what it writes is cleaned
  // by code the unit tests hold to the same rules.
  using unpacker = bool (*)(const QString &, const QString &, const ExtractBounds &);
  for (unpacker unpack : {unpacker(unzip_folder), unpacker(unpack_folder<ArchiveKind::rar>),
                          unpacker(unpack_folder<ArchiveKind::seven_zip>), unpacker(unpack_folder<ArchiveKind::tar>),
                          unpacker(unpack_folder<ArchiveKind::cpio>), unpacker(unpack_folder<ArchiveKind::iso9660>),
                          unpacker(unpack_folder<ArchiveKind::cab>),
                          unpacker(unpack_folder<ArchiveKind::compressed_stream>), unpacker(bunzip2_folder),
                          unpacker(gunzip_folder), unpacker(unarr_folder)}) {
    const std::string folder = sandbox + "/unpacked";
    const QString folder_path = QString::fromStdString(folder);
    UnpackBudget budget(kBudget);
    FuzzMembersInMemory in_memory;
    ExtractBounds bounds;
    bounds.budget = &budget;
    bounds.memory = &in_memory;
    bounds.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (mkdir(folder.c_str(), 0700) != 0) fuzz_support::fail("cannot make the unpack folder");
    bytes_found = 0;
    unpack(QString::fromStdString(input), folder_path, bounds);
    nftw(folder.c_str(), check_entry, 16, FTW_PHYS);
    if (bytes_found > kBudget) fuzz_support::fail("more was unpacked than the budget allows");
    check_sandbox(sandbox);
    fuzz_support::remove_tree(folder);
  }
  fuzz_support::remove_tree(sandbox);

  const std::string name = entry_name_as_utf8(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!QByteArrayView(name).isValidUtf8()) fuzz_support::fail("an entry name was not made UTF-8");
  for (const std::string &part : contained_entry_parts(name))
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/\\") != std::string::npos)
      fuzz_support::fail("an entry name part leads elsewhere", part.c_str());
  return 0;
}
