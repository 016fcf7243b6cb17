// The PDF module: poppler behind the small table of pdf_text_api.h.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "convert/pdf_text_api.h"

namespace {

// Poppler reads a file through a 256-byte buffer, one system call each: tens of thousands for a
// few megabytes. A file up to this size is read into memory whole and parsed from there.
constexpr off_t kLargestPdfReadWhole = off_t{64} << 20;

// The whole file when it is a regular file of at most kLargestPdfReadWhole bytes; false otherwise
// (and for a read that fails or finds the file changed).
bool read_whole_file(const char *path, poppler::byte_array &bytes) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestPdfReadWhole;
  if (whole) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    whole = got == bytes.size();
  }
  close(fd);
  return whole;
}

// Poppler sets up its global state (font and encoding tables read from disk) when a document
// opens while none is open, and tears it down when the last one closes: 1.5-2.5 ms for every PDF
// of a job that reads them one after another. A one-page document held for the life of the
// process keeps that state set up.
constexpr char kHeldDocument[] =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\nxref\n0 4\n0000000000 65535 f \n"
    "0000000009 00000 n \n0000000052 00000 n \n0000000101 00000 n \ntrailer<</Size 4/Root 1 0 R>>\n"
    "startxref\n160\n%%EOF\n";

void *open_document(const char *path) {
  static std::once_flag once;
  std::call_once(once, [] {
    // Poppler's own warnings about damaged files are not for the user.
    poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr);
    try {
      static const poppler::document *const held =
          poppler::document::load_from_raw_data(kHeldDocument, sizeof kHeldDocument - 1);
      (void)held;
    } catch (...) {
      // Without it every document sets the state up anew: slower, the same text.
    }
  });
  try {
    poppler::byte_array bytes;
    // The document takes the bytes over and keeps them as long as it lives.
    if (read_whole_file(path, bytes)) return poppler::document::load_from_data(&bytes);
    return poppler::document::load_from_file(path);
  } catch (...) {
    return nullptr;
  }
}

poppler::document *document_of(void *document) { return static_cast<poppler::document *>(document); }

int text_may_be_taken(void *document) {
  return !document_of(document)->is_locked() && document_of(document)->has_permission(poppler::perm_copy);
}

int pages(void *document) { return document_of(document)->pages(); }

void page_text(void *document, int index, void (*sink)(void *, const char *, size_t), void *context) {
  try {
    const std::unique_ptr<poppler::page> page(document_of(document)->create_page(index));
    if (!page) return;
    const poppler::byte_array text = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    if (!text.empty()) sink(context, text.data(), text.size());
  } catch (...) {
    // A page the library cannot read gives no text; the next page is tried.
  }
}

void close_document(void *document) { delete document_of(document); }

constexpr CorvanePdfText kTable{kCorvanePdfTextVersion, open_document, text_may_be_taken, pages, page_text,
                                close_document};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CorvanePdfText *corvane_pdf_text(void) { return &kTable; }
