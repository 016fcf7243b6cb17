// PDF to text on any bytes, through Poppler: the text file is written or left out, never a crash.
#include <QString>

#include <string>

#include "convert/builtin_converters.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(pdf_fuzz) {
  const std::string path = fuzz_support::scratch_file("document.pdf", data, size);
  if (path.empty()) return 0;
  const QString source = QString::fromStdString(path);
  const QString text = source + QStringLiteral(".txt");
  if (!pdf_to_text(source, text)) fuzz_support::fail("pdf_to_text refused a source path");
  return 0;
}
