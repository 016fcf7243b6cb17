#pragma once
// What the PDF module (libcorvane_pdf.so, built over poppler) offers the program. The module is
// loaded on the first PDF instead of at every start: poppler and the libraries it pulls in
// cost more start-up time than the rest of the program. Plain C types only, so both sides
// agree whatever each was built with.
#include <cstddef>

extern "C" {

struct CorvanePdfText {
  // Bumped whenever this table changes; a module of another version is not used.
  int version;
  // The document at path, or null when it cannot be read as PDF.
  void *(*open)(const char *path);
  // Not locked, and its owner lets its text be copied.
  int (*text_may_be_taken)(void *document);
  int (*pages)(void *document);
  // The page's text in UTF-8, in content order, handed to sink in one or more pieces. The
  // document may be read by one page at a time only.
  void (*page_text)(void *document, int index, void (*sink)(void *context, const char *text, size_t size),
                    void *context);
  void (*close)(void *document);
};

// The module's one exported symbol.
const CorvanePdfText *corvane_pdf_text(void);
}

inline constexpr int kCorvanePdfTextVersion = 1;
inline constexpr const char *kCorvanePdfModule = "libcorvane_pdf.so";
