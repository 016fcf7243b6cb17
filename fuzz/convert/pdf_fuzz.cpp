// PDF to text on any bytes, through Poppler: the text file is written or left out, never a crash.
#include <QString>

#include <chrono>
#include <string>
#include <thread>

#include "convert/builtin_converters.h"
#include "convert/pdf_page_reader.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(pdf_fuzz) {
  const std::string path = fuzz_support::scratch_file("document.pdf", data, size);
  if (path.empty()) return 0;
  const QString source = QString::fromStdString(path);
  const QString text = source + QStringLiteral(".txt");
  if (!pdf_to_text(source, text)) fuzz_support::fail("pdf_to_text refused a source path");
  // A page thread lets its share of the document go just after it hands the text over: the
  // input is done when that is done, or the leak check after it sees a document half freed.
  while (pdf_pages_still_read() != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
  return 0;
}
