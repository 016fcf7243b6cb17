#include "platform/compound_document.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The format is read here rather than through a general library: the one at hand built each
// storage's child list by sorted insertion into a linked list and walked that list for every
// lookup, so a storage of 20,000 entries cost hundreds of millions of steps, and it followed the
// directory tree by recursion, one stack frame per link.
namespace compound {
namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kEntrySize = 128;
constexpr size_t kHeaderFatSlots = 109;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
// Sector numbers from here on are markers (free, end of chain, table sectors), not sectors.
constexpr uint32_t kLargestSector = 0xFFFFFFFA;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

// A directory larger than this is read only this far (32 MiB of entries); no message holds as many.
constexpr uint32_t kMostEntries = 1u << 18;
// A file up to this size is read into memory at once: a message is read in sectors of 512 and
// 64 bytes, and a system call for each was most of the time of reading a small message.
constexpr uint64_t kLargestReadWhole = uint64_t{8} << 20;

uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char *p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

std::string fold(const std::string &name) { return QString::fromUtf8(name).toCaseFolded().toUtf8().toStdString(); }

}  // namespace

// The open file, its allocation tables and its directory, shared by every storage and stream.
class Document {
 public:
  static std::shared_ptr<Document> open(const char *path);
  ~Document() {
    if (fd_ >= 0) ::close(fd_);
  }
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  bool is_entry(uint32_t id) const { return id < entry_count_; }
  uint8_t type(uint32_t id) const { return entry(id)[0x42]; }
  uint32_t start(uint32_t id) const { return le32(entry(id) + 0x74); }
  uint64_t size(uint32_t id) const {
    // Version 3 documents leave the high half undefined.
    return major_version_ == 3 ? le32(entry(id) + 0x78) : le64(entry(id) + 0x78);
  }
  std::string name(uint32_t id) const;
  Element element(uint32_t id) const {
    const bool storage = type(id) == kStorage;
    return {name(id), storage ? ElementKind::storage : ElementKind::stream, storage ? 0 : size(id), id};
  }
  // The storage's elements, found by one walk of its tree the first time it is asked for.
  const std::vector<uint32_t> &children(uint32_t storage);

  // A stream's data lives in the mini stream when it is smaller than the cutoff.
  bool in_mini_stream(uint32_t id) const { return id != 0 && size(id) < mini_cutoff_; }
  size_t unit(bool mini) const { return mini ? mini_sector_size_ : sector_size_; }
  // The sectors of the chain from start, at most `most`; it ends early where the chain ends,
  // leaves the file or comes back to a sector it has passed.
  std::vector<uint32_t> chain(uint32_t start, uint64_t most, bool mini);
  // Reads from within one sector (a regular or mini one); the bytes read.
  size_t read_sector(uint32_t sector, bool mini, size_t offset, void *buffer, size_t count) const;

 private:
  Document() = default;
  const unsigned char *entry(uint32_t id) const { return &directory_[size_t(id) * kEntrySize]; }
  size_t read_at(uint64_t offset, void *buffer, size_t count) const;
  // The whole file into whole_, when it is small enough; its descriptor is then closed.
  void read_whole_file();
  bool read_header(const unsigned char *header);
  void load_fat(const unsigned char *header);
  std::vector<uint32_t> load_table(uint32_t start, size_t most_entries);

  int fd_ = -1;
  uint64_t file_size_ = 0;
  // The file's bytes when it was read whole (read_at then reads from here), else empty.
  std::vector<unsigned char> whole_;
  unsigned major_version_ = 3;
  unsigned sector_shift_ = 9;
  size_t sector_size_ = 512;
  size_t mini_sector_size_ = 64;
  uint64_t mini_cutoff_ = 4096;
  uint64_t sectors_ = 0;  // sectors the file holds, a partial last one included
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  // Marks of the sectors a chain has passed, stamped with the walk's number so none is cleared.
  std::vector<uint32_t> fat_marks_, mini_fat_marks_;
  uint32_t walk_ = 0;
  std::vector<uint32_t> mini_stream_;  // the regular sectors that hold the mini stream
  std::vector<unsigned char> directory_;
  uint32_t entry_count_ = 0;
  // Entries already placed in some storage: a link to one again (a loop, a shared subtree) is cut.
  std::vector<bool> placed_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> children_;
};

size_t Document::read_at(uint64_t offset, void *buffer, size_t count) const {
  if (fd_ < 0) {
    if (offset >= whole_.size()) return 0;
    const size_t got = static_cast<size_t>(std::min<uint64_t>(count, whole_.size() - offset));
    std::memcpy(buffer, whole_.data() + offset, got);
    return got;
  }
  auto *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void Document::read_whole_file() {
  if (file_size_ > kLargestReadWhole) return;
  std::vector<unsigned char> bytes(file_size_);
  // A file that changed meanwhile is taken as far as it reads; what it lacks reads as its end.
  bytes.resize(read_at(0, bytes.data(), bytes.size()));
  whole_ = std::move(bytes);
  ::close(fd_);
  fd_ = -1;
}

bool Document::read_header(const unsigned char *header) {
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
  major_version_ = le16(header + 0x1A);
  sector_shift_ = le16(header + 0x1E);
  const unsigned mini_shift = le16(header + 0x20);
  if (sector_shift_ < 7 || sector_shift_ > 16 || mini_shift < 2 || mini_shift > sector_shift_) return false;
  sector_size_ = size_t(1) << sector_shift_;
  mini_sector_size_ = size_t(1) << mini_shift;
  mini_cutoff_ = le32(header + 0x38);
  sectors_ = file_size_ > sector_size_ ? (file_size_ - sector_size_ + sector_size_ - 1) / sector_size_ : 0;
  // Sector numbers are 32 bits: a larger file's tail cannot be reached anyway.
  sectors_ = std::min<uint64_t>(sectors_, kLargestSector);
  return sectors_ > 0;
}

void Document::load_fat(const unsigned char *header) {
  const size_t per_sector = sector_size_ / 4;
  // Only entries for sectors the file holds matter; a header that states more tables is cut there.
  const uint64_t needed = (sectors_ + per_sector - 1) / per_sector;
  const uint64_t stated = std::min<uint64_t>(le32(header + 0x2C), needed);
  std::vector<uint32_t> table_sectors;
  for (size_t i = 0; i < kHeaderFatSlots && table_sectors.size() < stated; ++i) {
    table_sectors.push_back(le32(header + 0x4C + 4 * i));
  }
  std::vector<unsigned char> sector(sector_size_);
  uint32_t next = le32(header + 0x44);
  for (uint64_t hops = 0; table_sectors.size() < stated && next < sectors_ && hops < sectors_; ++hops) {
    if (read_at((uint64_t(next) + 1) * sector_size_, sector.data(), sector_size_) != sector_size_) break;
    for (size_t i = 0; i + 1 < per_sector && table_sectors.size() < stated; ++i) {
      table_sectors.push_back(le32(&sector[4 * i]));
    }
    next = le32(&sector[4 * (per_sector - 1)]);
  }
  fat_.assign(static_cast<size_t>(sectors_), kNoEntry);
  for (size_t t = 0; t < table_sectors.size(); ++t) {
    if (table_sectors[t] >= sectors_) continue;
    const size_t got = read_at((uint64_t(table_sectors[t]) + 1) * sector_size_, sector.data(), sector_size_);
    for (size_t i = 0; i < got / 4 && t * per_sector + i < fat_.size(); ++i) {
      fat_[t * per_sector + i] = le32(&sector[4 * i]);
    }
  }
  fat_marks_.assign(fat_.size(), 0);
}

std::vector<uint32_t> Document::chain(uint32_t start, uint64_t most, bool mini) {
  const std::vector<uint32_t> &table = mini ? mini_fat_ : fat_;
  std::vector<uint32_t> &marks = mini ? mini_fat_marks_ : fat_marks_;
  if (++walk_ == 0) {  // the stamps came round: clear them once
    std::fill(fat_marks_.begin(), fat_marks_.end(), 0);
    std::fill(mini_fat_marks_.begin(), mini_fat_marks_.end(), 0);
    walk_ = 1;
  }
  std::vector<uint32_t> sectors;
  for (uint32_t at = start; at < table.size() && sectors.size() < most && marks[at] != walk_; at = table[at]) {
    marks[at] = walk_;
    sectors.push_back(at);
  }
  return sectors;
}

// The mini allocation table: the sectors of its chain read one after another, most_entries at most.
std::vector<uint32_t> Document::load_table(uint32_t start, size_t most_entries) {
  const size_t per_sector = sector_size_ / 4;
  std::vector<uint32_t> table;
  std::vector<unsigned char> sector(sector_size_);
  for (uint32_t at : chain(start, (most_entries + per_sector - 1) / per_sector, false)) {
    const size_t got = read_at((uint64_t(at) + 1) * sector_size_, sector.data(), sector_size_);
    for (size_t i = 0; i < got / 4 && table.size() < most_entries; ++i) table.push_back(le32(&sector[4 * i]));
    if (got < sector_size_) break;
  }
  return table;
}

std::shared_ptr<Document> Document::open(const char *path) {
  if (!path || !*path) return nullptr;
  std::shared_ptr<Document> doc(new Document());
  doc->fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  // Only regular files: a pipe or a device could block or never end.
  if (doc->fd_ < 0 || fstat(doc->fd_, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  doc->file_size_ = static_cast<uint64_t>(info.st_size);
  unsigned char header[kHeaderSize];
  if (doc->read_at(0, header, sizeof header) != sizeof header || !doc->read_header(header)) return nullptr;
  doc->read_whole_file();
  doc->load_fat(header);

  const uint64_t per_sector = doc->sector_size_ / kEntrySize;
  for (uint32_t at : doc->chain(le32(header + 0x30), (kMostEntries + per_sector - 1) / per_sector, false)) {
    const size_t have = doc->directory_.size();
    doc->directory_.resize(have + doc->sector_size_);
    const size_t got = doc->read_at((uint64_t(at) + 1) * doc->sector_size_, &doc->directory_[have], doc->sector_size_);
    doc->directory_.resize(have + got / kEntrySize * kEntrySize);
    if (got < doc->sector_size_) break;
  }
  doc->entry_count_ = static_cast<uint32_t>(doc->directory_.size() / kEntrySize);
  if (doc->entry_count_ == 0 || doc->type(0) != kRoot) return nullptr;
  doc->placed_.assign(doc->entry_count_, false);
  doc->placed_[0] = true;

  // The mini stream is the root entry's chain; its table tells how its small sectors chain.
  const uint64_t mini_bytes = doc->size(0);
  doc->mini_stream_ = doc->chain(doc->start(0), (mini_bytes + doc->sector_size_ - 1) / doc->sector_size_, false);
  const uint64_t mini_sectors = uint64_t(doc->mini_stream_.size()) * doc->sector_size_ / doc->mini_sector_size_;
  doc->mini_fat_ = doc->load_table(le32(header + 0x3C), static_cast<size_t>(mini_sectors));
  doc->mini_fat_marks_.assign(doc->mini_fat_.size(), 0);
  return doc;
}

std::string Document::name(uint32_t id) const {
  const unsigned char *e = entry(id);
  const size_t units = std::min<size_t>(le16(e + 0x40) / 2, 32);
  char16_t text[32];
  size_t length = 0;
  while (length < units && (text[length] = le16(e + 2 * length)) != 0) ++length;
  return QString::fromUtf16(text, static_cast<qsizetype>(length)).toUtf8().toStdString();
}

const std::vector<uint32_t> &Document::children(uint32_t storage) {
  auto [it, fresh] = children_.try_emplace(storage);
  if (!fresh) return it->second;
  std::vector<uint32_t> &out = it->second;
  // In-order walk of the storage's tree with a stack of our own: a tree of any depth costs one
  // step per entry and no recursion.
  std::vector<uint32_t> pending;
  uint32_t node = le32(entry(storage) + 0x4C);
  for (;;) {
    while (is_entry(node) && !placed_[node] && (type(node) == kStorage || type(node) == kStream)) {
      placed_[node] = true;
      pending.push_back(node);
      node = le32(entry(node) + 0x44);  // left sibling
    }
    if (pending.empty()) break;
    node = pending.back();
    pending.pop_back();
    out.push_back(node);
    node = le32(entry(node) + 0x48);  // right sibling
  }
  return out;
}

size_t Document::read_sector(uint32_t sector, bool mini, size_t offset, void *buffer, size_t count) const {
  if (!mini) return read_at((uint64_t(sector) + 1) * sector_size_ + offset, buffer, count);
  const uint64_t at = uint64_t(sector) * mini_sector_size_ + offset;
  const uint64_t holder = at >> sector_shift_;
  if (holder >= mini_stream_.size()) return 0;
  return read_at((uint64_t(mini_stream_[holder]) + 1) * sector_size_ + (at & (sector_size_ - 1)), buffer, count);
}

bool is_compound_document(const char *path) {
  if (!path || !*path) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char head[sizeof kSignature] = {};
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, head, sizeof head) == sizeof head &&
                  std::memcmp(head, kSignature, sizeof head) == 0;
  ::close(fd);
  return ok;
}

Storage::Storage(std::shared_ptr<Document> document, uint32_t entry)
    : document_(std::move(document)), children_(document_->children(entry)) {}
Storage::~Storage() = default;

std::unique_ptr<Storage> Storage::open_root(const char *path) {
  std::shared_ptr<Document> doc = Document::open(path);
  if (!doc) return nullptr;
  return std::make_unique<Storage>(std::move(doc), 0);
}

size_t Storage::element_count() const { return children_.size(); }

std::vector<Element> Storage::elements(size_t most) const {
  std::vector<Element> result;
  result.reserve(std::min(most, children_.size()));
  for (size_t i = 0; i < children_.size() && i < most; ++i) result.push_back(document_->element(children_[i]));
  return result;
}

std::unique_ptr<Storage> Storage::open_storage(const Element &element) const {
  if (!document_->is_entry(element.entry) || document_->type(element.entry) != kStorage) return nullptr;
  return std::make_unique<Storage>(document_, element.entry);
}

std::unique_ptr<Stream> Storage::open_stream(const Element &element) const {
  if (!document_->is_entry(element.entry) || document_->type(element.entry) != kStream) return nullptr;
  return std::make_unique<Stream>(document_, element.entry);
}

uint32_t Storage::find(const char *name) const {
  if (!name) return kNoEntry;
  if (by_name_.empty()) {
    for (uint32_t id : children_) by_name_.try_emplace(fold(document_->name(id)), id);  // the first one wins
  }
  const auto it = by_name_.find(fold(name));
  return it == by_name_.end() ? kNoEntry : it->second;
}

std::unique_ptr<Storage> Storage::open_storage(const char *name) const {
  const uint32_t id = find(name);
  if (id == kNoEntry || document_->type(id) != kStorage) return nullptr;
  return std::make_unique<Storage>(document_, id);
}

std::unique_ptr<Stream> Storage::open_stream(const char *name) const {
  const uint32_t id = find(name);
  if (id == kNoEntry || document_->type(id) != kStream) return nullptr;
  return std::make_unique<Stream>(document_, id);
}

Stream::Stream(std::shared_ptr<Document> document, uint32_t entry)
    : document_(std::move(document)),
      stated_size_(document_->size(entry)),
      in_mini_stream_(document_->in_mini_stream(entry)) {
  const size_t unit = document_->unit(in_mini_stream_);
  sectors_ = document_->chain(document_->start(entry), (stated_size_ + unit - 1) / unit, in_mini_stream_);
  readable_size_ = std::min<uint64_t>(stated_size_, uint64_t(sectors_.size()) * unit);
}
Stream::~Stream() = default;

uint64_t Stream::size() const { return stated_size_; }

size_t Stream::read(void *buffer, size_t count) {
  if (!buffer) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  const size_t unit = document_->unit(in_mini_stream_);
  size_t done = 0;
  while (done < count && position_ < readable_size_) {
    const size_t index = static_cast<size_t>(position_ / unit);
    const size_t offset = static_cast<size_t>(position_ % unit);
    // Regular sectors that follow one another on disk are read at once.
    size_t run = 1;
    if (!in_mini_stream_) {
      while (index + run < sectors_.size() && sectors_[index + run] == sectors_[index] + run && run < 256) ++run;
    }
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>({run * unit - offset, count - done, readable_size_ - position_}));
    const size_t got = document_->read_sector(sectors_[index], in_mini_stream_, offset, out + done, want);
    done += got;
    position_ += got;
    if (got < want) {
      readable_size_ = position_;  // the file ends or the sector lies outside it: nothing more to read
      break;
    }
  }
  return done;
}

}  // namespace compound
