#include "convert/archive_extract.h"

#include "convert/archive_entry_names.h"
#include "convert/libarchive_calls.h"

#include "util/file_io.h"

#include <QFile>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// What one created file or folder is charged against the unpack budget: a disk block.
constexpr int64_t kEntryDiskCost = 4096;


// libarchive may report a run of unreadable headers; past this many in a row the
// archive is taken as unreadable rather than looped over.
constexpr int kMaxFailedHeadersInARow = 64;
constexpr size_t kBlockSize = 65536;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  Descriptor(Descriptor &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor &operator=(Descriptor &&other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool is_ours_and_private(const struct stat &info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Opens (creating when missing) one folder below parent, never through a link.
Descriptor open_subfolder(int parent, const std::string &name, const ExtractBounds &bounds) {
  Descriptor existing(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (existing.valid()) return existing;
  if (!bounds.take(kEntryDiskCost)) return Descriptor();
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return Descriptor();
  return Descriptor(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder that holds the entry's last part, created as needed.
Descriptor open_parent_folder(int root, const std::vector<std::string> &parts, const ExtractBounds &bounds) {
  Descriptor current(fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; current.valid() && i + 1 < parts.size(); ++i) current = open_subfolder(current.get(), parts[i], bounds);
  return current;
}

// The entry's name as stored. Read under a UTF-8 locale (see Utf8LocaleScope), libarchive hands
// out the stored bytes for names of no declared encoding, and UTF-8 for the others.
std::string entry_name(archive_entry *entry) {
  const char *name = libarchive_calls()->entry_pathname(entry);
  if (!name) name = libarchive_calls()->entry_pathname_utf8(entry);
  return name ? std::string(name) : std::string();
}

using Copy = EntryCopy;

// Hands the current entry's data to out, every byte taken from the budget first.
// Blocks are read as libarchive hands them out, so none is lost when a warning (such as
// a checksum mismatch) ends the entry. An encrypted entry whose checksum fails was opened
// with a password that passed the short check by chance: its bytes are noise.
Copy copy_entry_data(archive *reader, archive_entry *entry, ArchiveEntries::Data &out, const ExtractBounds &bounds) {
  int64_t position = 0;
  for (;;) {
    if (bounds.ended()) return Copy::cut;
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int status = libarchive_calls()->data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return Copy::complete;
    if (status == ARCHIVE_FATAL) return Copy::broken;
    if (status < ARCHIVE_WARN) return Copy::entry_failed;
    if (offset < position) return Copy::entry_failed;
    if (!out.put(nullptr, offset - position, bounds) ||
        !out.put(static_cast<const char *>(block), static_cast<int64_t>(size), bounds))
      return Copy::cut;
    position = offset + static_cast<int64_t>(size);
    if (status == ARCHIVE_WARN)
      return libarchive_calls()->entry_is_data_encrypted(entry) ? Copy::entry_failed : Copy::complete;
  }
}

bool fits_path_limit(const QString &folder_path, const std::vector<std::string> &parts) {
  size_t length = static_cast<size_t>(QFile::encodeName(folder_path).size());
  for (const std::string &part : parts) length += 1 + part.size();
  return length < PATH_MAX;
}

using Next = ArchiveEntries::Next;

Next next_entry(archive *reader, archive_entry **entry, int &failures_in_a_row) {
  const int status = libarchive_calls()->next_header(reader, entry);
  if (status == ARCHIVE_OK || status == ARCHIVE_WARN) {
    failures_in_a_row = 0;
    return Next::entry;
  }
  if (status == ARCHIVE_EOF) return Next::end;
  if (status == ARCHIVE_FATAL) return Next::broken;
  return ++failures_in_a_row > kMaxFailedHeadersInARow ? Next::broken : Next::skip;
}

bool is_plain_file(archive_entry *entry) {
  const LibArchiveCalls &la = *libarchive_calls();
  return la.entry_filetype(entry) == AE_IFREG && !la.entry_hardlink(entry) && !la.entry_symlink(entry);
}

class LibArchiveEntries : public ArchiveEntries {
 public:
  explicit LibArchiveEntries(archive *reader) : reader_(reader) {}
  Next next(Entry &out) override {
    const Next next = next_entry(reader_, &entry_, failures_in_a_row_);
    if (next != Next::entry) return next;
    out.name = entry_name(entry_);
    out.is_folder = libarchive_calls()->entry_filetype(entry_) == AE_IFDIR;
    out.is_plain_file = is_plain_file(entry_);
    return next;
  }
  EntryCopy copy_data(Data &out, const ExtractBounds &bounds) override {
    return copy_entry_data(reader_, entry_, out, bounds);
  }

 private:
  archive *reader_;
  archive_entry *entry_ = nullptr;
  int failures_in_a_row_ = 0;
};

// Data written into a file as it comes.
class FileData : public ArchiveEntries::Data {
 public:
  explicit FileData(int fd) : fd_(fd) {}
  bool put(const char *data, int64_t count, const ExtractBounds &bounds) override {
    return write_entry_bytes(fd_, data, count, bounds);
  }

 private:
  int fd_;
};

// Data held in memory while it fits MembersInMemory::kLargestEntry; past that, what was held and
// everything after it go into the file open_file makes. Charged to the budget as if written.
class HeldData : public ArchiveEntries::Data {
 public:
  explicit HeldData(std::function<Descriptor()> open_file) : open_file_(std::move(open_file)) {}
  bool put(const char *data, int64_t count, const ExtractBounds &bounds) override {
    if (!file_.valid() && static_cast<int64_t>(bytes_.size()) + count <= MembersInMemory::kLargestEntry) {
      while (count > 0) {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(count, kBlockSize));
        if (bounds.ended() || !bounds.take(static_cast<int64_t>(piece))) return false;
        if (data) {
          bytes_.append(data, piece);
          data += piece;
        } else {
          bytes_.append(piece, '\0');
        }
        count -= static_cast<int64_t>(piece);
      }
      return true;
    }
    if (!file_.valid()) {
      file_ = open_file_();
      open_failed_ = !file_.valid();
      if (open_failed_ || !write_all_fd(file_.get(), bytes_.data(), bytes_.size())) return false;
      std::string().swap(bytes_);
    }
    return write_entry_bytes(file_.get(), data, count, bounds);
  }
  bool in_file() const { return file_.valid() || open_failed_; }
  bool open_failed() const { return open_failed_; }
  void close_file() { file_.reset(); }
  const std::string &bytes() const { return bytes_; }

 private:
  std::function<Descriptor()> open_file_;
  Descriptor file_;
  bool open_failed_ = false;
  std::string bytes_;
};

// The file for an entry below folder_fd, its folders made as needed, whatever stood under its
// name removed first; invalid when it cannot be made. *cut: the budget or the bounds refused.
Descriptor create_entry_file(int folder_fd, const std::vector<std::string> &parts, const ExtractBounds &bounds,
                             Descriptor &parent, bool *cut) {
  *cut = false;
  parent = open_parent_folder(folder_fd, parts, bounds);
  if (!parent.valid()) {
    *cut = bounds.ended() || (bounds.budget && bounds.budget->exhausted());
    return Descriptor();
  }
  const std::string &name = parts.back();
  // Replaced, not written through: whatever was there goes first.
  unlinkat(parent.get(), name.c_str(), 0);
  return Descriptor(openat(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

}  // namespace

bool write_entry_bytes(int fd, const char *data, int64_t count, const ExtractBounds &bounds) {
  static const char zeros[kBlockSize] = {};
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(count, kBlockSize));
    if (bounds.ended() || !bounds.take(static_cast<int64_t>(piece))) return false;
    if (!write_all_fd(fd, data ? data : zeros, piece)) return false;
    if (data) data += piece;
    count -= static_cast<int64_t>(piece);
  }
  return true;
}

int open_private_folder(const QString &folder) {
  QByteArray path = QFile::encodeName(folder);
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  if (path.isEmpty()) return -1;
  // Missing parents first, private like the folder itself.
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    mkdir(path.left(slash).constData(), 0700);
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
  Descriptor fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !is_ours_and_private(info)) return -1;
  return fd.release();
}

ExtractEnd extract_entries(ArchiveEntries &entries, int folder_fd, const QString &folder_path,
                           const ExtractBounds &bounds) {
  if (folder_fd < 0) return ExtractEnd::damaged;
  ArchiveEntries::Entry entry;
  bool damaged = false;
  for (;;) {
    const Next next = entries.next(entry);
    if (next == Next::end) return damaged ? ExtractEnd::damaged : ExtractEnd::complete;
    if (next == Next::broken) return ExtractEnd::damaged;
    if (next == Next::skip) {
      damaged = true;
      continue;
    }
    if (bounds.ended()) return ExtractEnd::cut;

    const std::vector<std::string> parts = contained_entry_parts(entry_name_as_utf8(entry.name));
    if (parts.empty() || !fits_path_limit(folder_path, parts)) continue;
    if (!entry.is_folder && !entry.is_plain_file) continue;  // links, devices, fifos

    if (entry.is_folder) {
      const Descriptor parent = open_parent_folder(folder_fd, parts, bounds);
      if (!parent.valid()) {
        if (bounds.ended() || (bounds.budget && bounds.budget->exhausted())) return ExtractEnd::cut;
        continue;
      }
      open_subfolder(parent.get(), parts.back(), bounds);
      continue;
    }
    // Even an empty file takes room: an archive of countless empty entries must meet the budget too.
    if (!bounds.take(kEntryDiskCost)) return ExtractEnd::cut;
    const bool in_memory = bounds.memory && bounds.memory->wants(parts);
    Descriptor parent;
    bool refused = false;
    Descriptor file;
    Copy copied = Copy::complete;
    if (in_memory) {
      HeldData held([&] { return create_entry_file(folder_fd, parts, bounds, parent, &refused); });
      copied = entries.copy_data(held, bounds);
      if (held.open_failed()) {
        if (refused) return ExtractEnd::cut;
        continue;
      }
      if (!held.in_file()) {
        // Read from memory, unless its first bytes say otherwise: then written after all.
        const bool whole_or_cut = copied == Copy::complete || copied == Copy::cut;
        if (whole_or_cut && !bounds.memory->read(parts, held.bytes().data(), held.bytes().size())) {
          file = create_entry_file(folder_fd, parts, bounds, parent, &refused);
          if (file.valid()) write_all_fd(file.get(), held.bytes().data(), held.bytes().size());
          file.reset();
          if (refused) return ExtractEnd::cut;
        }
        if (copied == Copy::cut) return ExtractEnd::cut;
        if (copied == Copy::broken) return ExtractEnd::damaged;
        damaged = damaged || copied == Copy::entry_failed;
        continue;
      }
      held.close_file();
    } else {
      file = create_entry_file(folder_fd, parts, bounds, parent, &refused);
      if (!file.valid()) {
        if (refused) return ExtractEnd::cut;
        continue;
      }
      FileData data(file.get());
      copied = entries.copy_data(data, bounds);
      file.reset();
    }
    // A cut file keeps what was written; a failed one leaves nothing behind.
    if (copied == Copy::entry_failed || copied == Copy::broken) unlinkat(parent.get(), parts.back().c_str(), 0);
    if (copied == Copy::cut) return ExtractEnd::cut;
    if (copied == Copy::broken) return ExtractEnd::damaged;
    damaged = damaged || copied == Copy::entry_failed;
  }
}

ExtractEnd extract_entries(archive *reader, int folder_fd, const QString &folder_path, const ExtractBounds &bounds) {
  if (!reader) return ExtractEnd::damaged;
  const Utf8LocaleScope utf8_names;
  LibArchiveEntries entries(reader);
  return extract_entries(entries, folder_fd, folder_path, bounds);
}

ExtractEnd write_entry_contents(archive *reader, int fd, const ExtractBounds &bounds) {
  if (!reader || fd < 0) return ExtractEnd::damaged;
  archive_entry *entry = nullptr;
  int failures_in_a_row = 0;
  bool damaged = false;
  for (;;) {
    const Next next = next_entry(reader, &entry, failures_in_a_row);
    if (next == Next::end) return damaged ? ExtractEnd::damaged : ExtractEnd::complete;
    if (next == Next::broken) return ExtractEnd::damaged;
    if (next == Next::skip) damaged = true;
    if (next == Next::skip || !is_plain_file(entry)) continue;
    FileData data(fd);
    const Copy copied = copy_entry_data(reader, entry, data, bounds);
    if (copied == Copy::cut) return ExtractEnd::cut;
    if (copied == Copy::broken) return ExtractEnd::damaged;
    damaged = damaged || copied == Copy::entry_failed;
  }
}
