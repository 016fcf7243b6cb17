#include "convert/builtin_converters.h"

#include "app/logging.h"
#include "convert/archive_extract.h"
#include "convert/archive_reader.h"
#include "convert/archive_unpack.h"
#include "convert/pdf_page_reader.h"
#include "platform/process_runner.h"
#include "platform/program_module.h"
#include "util/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The PDF library's table, loaded with its module on the first PDF; null when the module is missing.
const CorvanePdfText *pdf_library() {
  static const CorvanePdfText *const table =
      program_module_table<CorvanePdfText>(kCorvanePdfModule, "corvane_pdf_text", kCorvanePdfTextVersion);
  return table;
}

}  // namespace

bool pdf_to_text(const QString &source, const QString &destination) {
  return pdf_text(source, destination, nullptr).ran;
}

int end_now_if_pages_are_read(int code) {
  if (pdf_pages_still_read() == 0) return code;
  std::fflush(nullptr);
  std::_Exit(code);
}

TextConversion pdf_text(const QString &source, const QString &destination, const std::atomic<int> *stop,
                        int time_bound_ms) {
  if (source.isEmpty()) return {};
  // Without its module a PDF is read like any other file.
  const CorvanePdfText *library = pdf_library();
  if (!library) return {};
  const QString output_path = QDir::toNativeSeparators(destination);
  const QString input_path = QDir::toNativeSeparators(source);
  PdfDocument document;
  if (QFileInfo(input_path).isFile())  // a pipe or a device would never end
    if (void *opened = library->open(QFile::encodeName(input_path).constData()))
      document.reset(opened, library->close);
  // Pages of a locked document must not be touched; text that may not be copied is not taken.
  if (!document || !library->text_may_be_taken(document.get())) {
    QFile::remove(output_path);  // an older text of the same name would be scanned again
    return {true, {}};
  }
  const int fd = create_file_anew(output_path);
  if (fd < 0) return {true, {}};
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(time_bound_ms, 0));
  const int pages = library->pages(document.get());
  const PagesRead read = read_pdf_pages(*library, document, pages, stop, deadline, [fd](const QByteArray &text) {
    if (!write_all_fd(fd, text.constData(), static_cast<size_t>(text.size()))) return false;
    // Poppler ends a page with a form feed; the text of one page must not run into the next.
    return (!text.isEmpty() && text.back() == '\f') || write_all_fd(fd, "\f", 1);
  });
  QString cut_reason;
  if (read.end == PagesEnd::time_bound) {
    const QString bound = time_bound_ms % 1000 == 0 ? QStringLiteral("%1 s").arg(time_bound_ms / 1000)
                                                    : QStringLiteral("%1 ms").arg(time_bound_ms);
    cut_reason = QStringLiteral("time limit of %1 reached after %2 of %3 pages").arg(bound).arg(read.taken).arg(pages);
  }
  close(fd);
  return {true, cut_reason};
}

QByteArray zip_password() {
  if (qEnvironmentVariableIsSet("CORVANE_ZIP_PASSWORD")) return qgetenv("CORVANE_ZIP_PASSWORD");
  return QByteArrayLiteral("QZVJ");
}

UnpackEnd unpack_zip(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  if (folder.size() < 2) return UnpackEnd::no_folder;
  // Even what is no ZIP archive gets its (empty) folder, as unzip makes it.
  const int folder_fd = open_private_folder(QDir::toNativeSeparators(folder));
  if (folder_fd < 0) return UnpackEnd::no_folder;
  close(folder_fd);
  return unpack_archive(source, ArchiveKind::zip, folder, bounds, zip_password());
}

bool unzip_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return unpack_zip(source, folder, bounds) != UnpackEnd::no_folder;
}

int gunzip_file(const char *source, const char *destination, const ExtractBounds &bounds) {
  if (!source || !destination || !*source || !*destination) return 0;
  debuglog("[%s] src=[%s], dest=[%s]", "gunzip_file", source, destination);
  // A pipe or a device would never end: only regular files are read.
  if (!QFileInfo(QFile::decodeName(source)).isFile()) return 0;
  gzFile in = gzopen(source, "rb");
  if (!in) return 0;
  const int out = create_file_anew(QFile::decodeName(destination));
  if (out < 0) {
    gzclose(in);
    return 0;
  }
  long long total = 0;
  constexpr int kBufferSize = 65536;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    // A read error ends the copy like the end of the data: what came before is kept.
    const int got = gzread(in, buffer.get(), kBufferSize);
    if (got <= 0 || bounds.ended() || !bounds.take(got) || !write_all_fd(out, buffer.get(), static_cast<size_t>(got)))
      break;
    total += got;
  }
  gzclose(in);
  close(out);
  debuglog("[%s] successfully [%s] => [%s]. %lld bytes", "gunzip_file", source, destination, total);
  return 1;
}
