#pragma once
// Reads a PDF's pages within a deadline. The PDF library cannot be interrupted inside a page,
// so pages are read on a thread beside the caller, who stops waiting when the deadline passes
// or a stop is requested; a page left unread goes on until the library is done with it.
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "convert/pdf_text_api.h"

using PdfDocument = std::shared_ptr<void>;

enum class PagesEnd { all, stopped, time_bound, refused };
struct PagesRead {
  PagesEnd end = PagesEnd::all;
  // Pages handed to the caller, from the first on.
  int taken = 0;
};

// Reads pages 0 to pages - 1 of document through library, handing each page's text in order
// to take_page; take_page returning false ends the reading (refused). A stop request or the
// deadline ends it as well, with the pages taken so far kept. take_page runs on the reading
// thread, but never after this returns.
PagesRead read_pdf_pages(const CorvanePdfText &library, const PdfDocument &document, int pages,
                         const std::atomic<int> *stop, std::chrono::steady_clock::time_point deadline,
                         const std::function<bool(const QByteArray &text)> &take_page);
// Documents still being read, by the caller's reading thread or by one no caller waits for
// any more. A process that ends while one is must end with _Exit: the library's global state
// would be torn down under the page.
int pdf_pages_still_read();
