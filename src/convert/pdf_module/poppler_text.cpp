// The PDF module: poppler behind the small table of pdf_text_api.h.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>
#include <string>

#include "convert/pdf_text_api.h"

namespace {

void *open_document(const char *path) {
  // Poppler's own warnings about damaged files are not for the user.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr); });
  try {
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
