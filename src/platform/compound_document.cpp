#include "platform/compound_document.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "util/file_io.h"

namespace compound {
namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool has_signature(FILE *f) {
  unsigned char head[sizeof kSignature] = {};
  return std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

void ignore_log_message(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// The generic child lookup of libgsf logs in GLib's default domain; only its own message is dropped.
void drop_child_lookup_message(const gchar *domain, GLogLevelFlags level, const gchar *message,
                               gpointer data) {
  if (message && g_str_has_prefix(message, "Unable to get child[")) return;
  g_log_default_handler(domain, level, message, data);
}

// libgsf reports damaged documents through GLib's log (critical warnings) before it
// returns its error; a damaged file on the user's disk is not worth a console line.
void init_library_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION);
    g_log_set_handler("libgsf:msole", levels, ignore_log_message, nullptr);
    g_log_set_handler("libgsf", levels, ignore_log_message, nullptr);
    g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, drop_child_lookup_message, nullptr);
  });
}

struct InputRef {
  GsfInput *input = nullptr;
  explicit InputRef(GsfInput *in) : input(in) {}
  ~InputRef() {
    if (input) g_object_unref(input);
  }
  InputRef(const InputRef &) = delete;
  InputRef &operator=(const InputRef &) = delete;
  GsfInput *release() {
    GsfInput *in = input;
    input = nullptr;
    return in;
  }
};

// libgsf builds its directory tree recursively, one stack frame per level of the tree (children and
// siblings alike). A hostile document whose tree runs thousands of levels deep would exhaust the
// stack before libgsf could refuse it, so such documents are refused here. Real messages, even
// with a sibling list that a writer left unbalanced, stay far below this.
constexpr uint32_t kDeepestDirectoryTree = 2048;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kDirectoryEntrySize = 128;
constexpr size_t kHeaderFatSlots = 109;

uint32_t le32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the directory the way the format lays it out (header, sector table, directory chain) and
// checks that it is a tree no deeper than the bound. Every loop is bounded by the file's sector count.
class DirectoryCheck {
 public:
  DirectoryCheck(FILE *file, uint64_t file_size) : file_(file), file_size_(file_size) {}

  bool is_shallow_tree() {
    unsigned char header[kHeaderSize];
    if (!read_at(0, header, sizeof header)) return false;
    const unsigned shift = header[0x1E] | header[0x1F] << 8;
    if (shift < 7 || shift > 16) return false;
    sector_size_ = uint64_t(1) << shift;
    sectors_ = file_size_ > sector_size_ ? (file_size_ - sector_size_) / sector_size_ : 0;
    if (!load_fat_sectors(header)) return false;
    const std::vector<unsigned char> directory = read_directory(le32(header + 0x30));
    return tree_depth_within_bound(directory);
  }

 private:
  bool read_at(uint64_t offset, void *buffer, size_t count) {
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(buffer, 1, count, file_) == count;
  }

  bool load_fat_sectors(const unsigned char *header) {
    const uint64_t wanted = std::min<uint64_t>(le32(header + 0x2C), sectors_);
    for (size_t i = 0; i < kHeaderFatSlots && fat_sectors_.size() < wanted; ++i) {
      fat_sectors_.push_back(le32(header + 0x4C + 4 * i));
    }
    const size_t per_sector = sector_size_ / 4;
    std::vector<unsigned char> sector(sector_size_);
    uint32_t next = le32(header + 0x44);
    for (uint64_t hops = 0; fat_sectors_.size() < wanted && next < sectors_ && hops < sectors_; ++hops) {
      if (!read_at((uint64_t(next) + 1) * sector_size_, sector.data(), sector.size())) return false;
      for (size_t i = 0; i + 1 < per_sector && fat_sectors_.size() < wanted; ++i) {
        fat_sectors_.push_back(le32(&sector[4 * i]));
      }
      next = le32(&sector[4 * (per_sector - 1)]);
    }
    return true;
  }

  // The next sector of a chain, or kNoEntry where the chain ends or leaves the file.
  uint32_t next_sector(uint32_t sector) {
    const uint64_t per_sector = sector_size_ / 4;
    const uint64_t slot = sector / per_sector;
    if (slot >= fat_sectors_.size() || fat_sectors_[slot] >= sectors_) return kNoEntry;
    unsigned char value[4];
    if (!read_at((uint64_t(fat_sectors_[slot]) + 1) * sector_size_ + (sector % per_sector) * 4, value, 4)) {
      return kNoEntry;
    }
    return le32(value);
  }

  std::vector<unsigned char> read_directory(uint32_t sector) {
    std::vector<unsigned char> directory;
    for (uint64_t hops = 0; sector < sectors_ && hops < sectors_; ++hops) {
      const size_t at = directory.size();
      directory.resize(at + sector_size_);
      if (!read_at((uint64_t(sector) + 1) * sector_size_, &directory[at], sector_size_)) {
        directory.resize(at);
        break;
      }
      sector = next_sector(sector);
    }
    return directory;
  }

  static bool tree_depth_within_bound(const std::vector<unsigned char> &directory) {
    const size_t entries = directory.size() / kDirectoryEntrySize;
    if (entries == 0) return false;
    std::vector<bool> seen(entries, false);
    std::vector<std::pair<uint32_t, uint32_t>> pending = {{0, 1}};  // entry, depth
    seen[0] = true;
    while (!pending.empty()) {
      const auto [entry, depth] = pending.back();
      pending.pop_back();
      const unsigned char *e = &directory[size_t(entry) * kDirectoryEntrySize];
      for (const size_t link_at : {0x44, 0x48, 0x4C}) {  // left sibling, right sibling, child
        const uint32_t link = le32(e + link_at);
        if (link == kNoEntry || link >= entries) continue;
        if (seen[link] || depth + 1 > kDeepestDirectoryTree) return false;
        seen[link] = true;
        pending.push_back({link, depth + 1});
      }
    }
    return true;
  }

  FILE *file_;
  uint64_t file_size_;
  uint64_t sector_size_ = 0;
  uint64_t sectors_ = 0;
  std::vector<uint32_t> fat_sectors_;
};

// A compound document whose directory libgsf can build without risk to the stack.
bool is_openable_compound_document(const char *path) {
  FILE *f = fopen_utf8(path, "rb");
  if (!f) return false;
  bool ok = has_signature(f);
  if (ok) {
    ok = fseeko(f, 0, SEEK_END) == 0;
    const off_t size = ok ? ftello(f) : -1;
    ok = size > 0 && DirectoryCheck(f, static_cast<uint64_t>(size)).is_shallow_tree();
  }
  std::fclose(f);
  return ok;
}

bool is_storage(GsfInput *child) {
  return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
}

// Compound-file names are compared without regard to case; libgsf compares them exactly.
bool same_name(const char *a, const char *b) {
  gchar *fa = g_utf8_casefold(a, -1);
  gchar *fb = g_utf8_casefold(b, -1);
  const bool same = fa && fb && std::strcmp(fa, fb) == 0;
  g_free(fa);
  g_free(fb);
  return same;
}

}  // namespace

struct Storage::Impl {
  GsfInfile *infile = nullptr;
  ~Impl() {
    if (infile) g_object_unref(infile);
  }
  // Child with the name, or nullptr; the caller owns the reference.
  GsfInput *child_named(const char *name) const {
    if (!name) return nullptr;
    const int n = gsf_infile_num_children(infile);
    for (int i = 0; i < n; ++i) {
      const char *child_name = gsf_infile_name_by_index(infile, i);
      if (child_name && same_name(child_name, name)) return gsf_infile_child_by_index(infile, i);
    }
    return nullptr;
  }
};

struct Stream::Impl {
  GsfInput *input = nullptr;
  ~Impl() {
    if (input) g_object_unref(input);
  }
};

bool is_compound_document(const char *path) {
  if (!path || !*path) return false;
  FILE *f = fopen_utf8(path, "rb");
  if (!f) return false;
  const bool ok = has_signature(f);
  std::fclose(f);
  return ok;
}

Storage::Storage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Storage::~Storage() = default;

std::unique_ptr<Storage> Storage::open_root(const char *path) {
  if (!path || !*path || !is_openable_compound_document(path)) return nullptr;
  init_library_once();
  GError *error = nullptr;
  InputRef source(gsf_input_stdio_new(path, &error));
  if (error) g_error_free(error);
  if (!source.input) return nullptr;
  error = nullptr;
  GsfInfile *infile = gsf_infile_msole_new(source.input, &error);
  if (error) g_error_free(error);
  if (!infile) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->infile = infile;
  return std::make_unique<Storage>(std::move(impl));
}

std::vector<Element> Storage::elements() const {
  std::vector<Element> result;
  const int n = gsf_infile_num_children(impl_->infile);
  for (int i = 0; i < n; ++i) {
    const char *name = gsf_infile_name_by_index(impl_->infile, i);
    InputRef child(gsf_infile_child_by_index(impl_->infile, i));
    if (!name || !child.input) continue;
    if (is_storage(child.input)) {
      result.push_back({name, ElementKind::storage, 0});
    } else {
      const gsf_off_t size = gsf_input_size(child.input);
      result.push_back({name, ElementKind::stream, size > 0 ? static_cast<uint64_t>(size) : 0});
    }
  }
  return result;
}

std::unique_ptr<Storage> Storage::open_storage(const char *name) const {
  InputRef child(impl_->child_named(name));
  if (!child.input || !is_storage(child.input)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->infile = GSF_INFILE(child.release());
  return std::make_unique<Storage>(std::move(impl));
}

std::unique_ptr<Stream> Storage::open_stream(const char *name) const {
  InputRef child(impl_->child_named(name));
  if (!child.input || is_storage(child.input)) return nullptr;
  auto impl = std::make_unique<Stream::Impl>();
  impl->input = child.release();
  return std::make_unique<Stream>(std::move(impl));
}

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::~Stream() = default;

uint64_t Stream::size() const {
  const gsf_off_t size = gsf_input_size(impl_->input);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

size_t Stream::read(void *buffer, size_t count) {
  if (!buffer) return 0;
  // In pieces, so that a broken sector chain still yields the bytes before the break.
  constexpr size_t kPiece = 4096;
  auto *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < count) {
    const gsf_off_t remaining = gsf_input_remaining(impl_->input);
    if (remaining <= 0) break;
    const size_t want =
        std::min({count - done, kPiece, static_cast<size_t>(std::min<gsf_off_t>(remaining, kPiece))});
    if (!gsf_input_read(impl_->input, want, out + done)) break;
    done += want;
  }
  return done;
}

}  // namespace compound
