/*
 * Works out how long a truncated compound document must be to hold every sector it refers to, and
 * writes a copy extended to that length. The length comes from the header and the allocation table
 * sectors it lists: the highest sector in use or named decides, and 0 means there is nothing to
 * pad. The copy takes such a length, which must not be below the source's size, or ftruncate would
 * cut data off.
 */
#include "convert/cut_compound_document.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/process_runner.h"
#include "util/file_io.h"

namespace {

constexpr uint32_t kFirstSpecialSector = 0xFFFFFFFA;  // DIFSECT, FATSECT, ENDOFCHAIN, FREESECT, ...
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr int64_t kLargestPadding = int64_t{64} << 20;
constexpr int kHeaderFatSlots = 109;

uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool read_at(int fd, void *buffer, size_t count, int64_t offset) {
  auto *out = static_cast<unsigned char *>(buffer);
  while (count > 0) {
    const ssize_t got = pread(fd, out, count, offset);
    // The end of the file before count bytes is a failure too, so callers never see a half-filled
    // buffer.
    if (got <= 0) return false;
    out += got, count -= size_t(got), offset += got;
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int64_t cut_compound_document_length(const QString &path) {
  const Fd fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  const int64_t size = info.st_size;
  std::array<unsigned char, 512> header{};
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (size < 512 || !read_at(fd.get(), header.data(), header.size(), 0) || std::memcmp(header.data(), signature, 8) != 0)
    return 0;
  const unsigned shift = header[0x1E] | header[0x1F] << 8;
  if (shift != 9 && shift != 12) return 0;
  const int64_t sector = int64_t{1} << shift;  // the header takes the first sector's room
  // Documents past some megabytes keep the rest of their table's list elsewhere: left alone.
  if (le32(&header[0x48]) != 0) return 0;

  int64_t top = -1;  // the highest sector the document uses or names
  auto names = [&top](uint32_t s) {
    // End-of-chain, free and other special marks are not sector numbers and would push top far too
    // high.
    if (s < kFirstSpecialSector) top = std::max<int64_t>(top, s);
  };
  names(le32(&header[0x30]));  // the directory's first sector
  names(le32(&header[0x3C]));  // the small-stream table's first sector
  std::vector<unsigned char> table(size_t(sector), 0);
  int fat_sectors = 0;
  for (int slot = 0; slot < kHeaderFatSlots; ++slot) {
    const uint32_t at = le32(&header[0x4C + 4 * slot]);
    if (at >= kFirstSpecialSector) continue;
    // Sector 0 follows the header's slot, hence the 1: with 512-byte sectors it starts at 512.
    const int64_t offset = (int64_t(at) + 1) * sector;
    if (offset + sector > size) return 0;  // the table itself is cut: nothing to go by
    if (!read_at(fd.get(), table.data(), table.size(), offset)) return 0;
    names(at);
    // Table sectors describe consecutive runs in slot order: at 128 entries each, the second
    // starts with sector 128. Skipped slots do not advance the count.
    const int64_t first = int64_t(fat_sectors) * (sector / 4);
    for (int64_t i = 0; i < sector / 4; ++i) {
      const uint32_t next = le32(&table[size_t(4 * i)]);
      // An entry that is not free marks its own sector as used, even at the end of a chain; the
      // sector it links to counts as well.
      if (next != kFreeSector) top = std::max(top, first + i);
      names(next);
    }
    ++fat_sectors;
  }
  if (top < 0) return 0;
  // One more for the header's slot and one because sectors count from 0: top 9 with 512-byte
  // sectors gives 5632 bytes.
  const int64_t length = (top + 2) * sector;
  // Beyond what the table can describe, or more zeros than a cut file would plausibly lack.
  const int64_t described = (int64_t(fat_sectors) * (sector / 4) + 1) * sector;
  // A single 512-byte table sector describes 128 sectors, so with the header's slot at most 66048
  // bytes are accepted.
  if (length <= size || length > described || length - size > kLargestPadding) return 0;
  return length;
}

bool write_padded_copy(const QString &source, const QString &copy_path, int64_t length) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const Fd out(create_file_anew(copy_path));
  if (out.get() < 0) return false;
  bool written = true;
  char buffer[65536];
  for (qint64 got; written && (got = in.read(buffer, sizeof buffer)) > 0;)
    written = write_all_fd(out.get(), buffer, size_t(got));
  // Extending with ftruncate fills the missing tail with zeros; on any failure the partial copy is
  // removed.
  if (!written || in.error() != QFileDevice::NoError || ftruncate(out.get(), length) != 0) {
    unlink(QFile::encodeName(copy_path).constData());
    return false;
  }
  return true;
}
