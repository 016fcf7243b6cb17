#include "platform/compound_document.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "util/file_io.h"

namespace compound {
namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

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
  unsigned char head[sizeof kSignature] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return got == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

Storage::Storage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Storage::~Storage() = default;

std::unique_ptr<Storage> Storage::open_root(const char *path) {
  if (!is_compound_document(path)) return nullptr;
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
