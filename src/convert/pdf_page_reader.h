#pragma once
// Reads a PDF's pages within a deadline. The PDF library cannot be interrupted inside a page,
// so pages are read on a thread beside the caller, who stops waiting when the deadline passes
// or a stop is requested; a page left unread goes on until the library is done with it.
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "convert/pdf_text_api.h"

using PdfDocument = std::shared_ptr<void>;

// The text of page index of document (read through library), or nothing when a stop is
// requested or the deadline passes first.
std::optional<QByteArray> read_pdf_page(const CorvanePdfText &library, const PdfDocument &document, int index,
                                        const std::atomic<int> *stop,
                                        std::chrono::steady_clock::time_point deadline);
// Pages still being read that no caller waits for any more (and the one being waited for).
// A process that ends while one is must end with _Exit: the library's global state would be
// torn down under the page.
int pdf_pages_still_read();
