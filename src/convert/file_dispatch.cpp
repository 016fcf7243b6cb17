// process_file: report the file, convert it stage by stage, unpack archives and walk them,
// then hand the result to the mail reader or the engine.
#include "convert/file_dispatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "convert/builtin_converters.h"
#include "convert/helper_tools.h"
#include "convert/mail_decoder.h"
#include "convert/unpack_budget.h"
#include "engine/file_entry.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "job/job_limits.h"
#include "job/private_folders.h"
#include "util/file_io.h"
#include "util/qt_files.h"
#include "util/text_format.h"

int64_t job_unpack_budget_limit = 0;

namespace {

constexpr int64_t progress_callback_size = 0xF00000;  // 15 MiB: below this the engine reports nothing
constexpr int64_t progress_line_size = 0x1E00000;     // 30 MiB: smaller files get no progress line
constexpr uint64_t progress_first_position = 0x100000;
constexpr int64_t smallest_scanned_size = 6;

// Never reset, not even between jobs: folder names stay unique for the life of the process.
std::atomic<int> zip_folder_counter{0};
std::atomic<int> rar_folder_counter{0};

int64_t job_unpack_budget = 0;
// Archives being unpacked around the current file, on the job's thread.
thread_local int archive_depth = 0;

bool stopping() { return stop_flag.load(std::memory_order_relaxed) != 0; }

void send_status(const QString &text) {
  if (ExtractThread *job = job_on_this_thread()) emit job->sig_status_update(text);
}

QString size_text(int64_t bytes) {
  char buf[128];
  return QString::fromUtf8(format_file_size(bytes, buf, sizeof buf));
}

bool one_of(const QString &ext, std::initializer_list<const char *> list) {
  for (const char *item : list)
    if (ext == QLatin1String(item)) return true;
  return false;
}

QString work_output(const QString &base) {
  return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(work_folder_path(), base));
}

// Reports the file whose unpacking used up the budget; the mark stays set, so once per job.
void note_budget_cut(bool exhausted_before, const QString &path) {
  if (exhausted_before || !unpack_budget_exhausted()) return;
  send_status(QStringLiteral("Unpack limit of %1 reached: %2 was cut short; later archives and "
                             "compressed files are not unpacked")
                  .arg(size_text(job_unpack_budget), elide_path(path)));
}

// Stages 1 to 4, each testing the extension current at that moment; path becomes the output
// of every stage that succeeds.
void run_conversion_stages(QString &path) {
  QString ext = file_suffix(path);
  // Each stage may hand its output to a later one (scan.pdf.gz -> scan.pdf -> scan.txt).
  if (one_of(ext, {"gz", "tgz"})) {
    const QString out = work_output(complete_base_name(path));
    if (gunzip_file(path.toUtf8().constData(), out.toUtf8().constData()) == 1) path = out;
    ext = file_suffix(path);
  }
  if (ext == QLatin1String("7z")) {
    const QString out = work_output(complete_base_name(path));
    if (un7z_file(path, out)) path = out;
    ext = file_suffix(path);
  }
  if (one_of(ext, {"bz2", "tbz", "bz", "tbz2"})) {
    QString out = work_output(complete_base_name(path));
    if (ext == QLatin1String("tbz") || ext == QLatin1String("tbz2")) out += QStringLiteral(".tar");
    if (bunzip2_file(path, out)) path = out;
    ext = file_suffix(path);
  }
  if (one_of(ext, {"pdf", "doc", "rtf", "xls", "ppt"})) {
    const QString out = work_output(complete_base_name(path) + QStringLiteral(".txt"));
    if (doc_to_text(path, out)) path = out;
    ext = file_suffix(path);
  }
}

void unpack_and_walk(const QString &archive, void *context, bool rar) {
  if (archive_depth >= max_archive_depth) {
    send_status(QStringLiteral("Archive nesting deeper than %1 levels, not unpacked: %2")
                    .arg(max_archive_depth)
                    .arg(elide_path(archive)));
    return;
  }
  QString folder = make_extraction_folder(rar);
  if (folder.isEmpty()) return;
  const bool exhausted_before = unpack_budget_exhausted();
  if (rar)
    unrar_folder(archive, folder);
  else
    unzip_folder(archive, folder);
  note_budget_cut(exhausted_before, archive);
  ++archive_depth;
  walkFolder(folder, context, true);
  --archive_depth;
  remove_folder_tree(folder);
}

}  // namespace

QString work_folder_path() { return private_work_folder(); }

void reset_work_folder() { reset_private_work_folder(); }

QString make_extraction_folder(bool rar) {
  std::atomic<int> &counter = rar ? rar_folder_counter : zip_folder_counter;
  // A name that exists already (a leftover, or someone else's) is never taken over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = QDir::toNativeSeparators(QStringLiteral("%1/%2_%3").arg(
        temp_folder_path(), QTime::currentTime().toString(QStringLiteral("hhmmsszzz")),
        QString::number(++counter)));
    if (create_private_folder(path)) return path;
  }
  return {};
}

QString elide_path(const QString &path) {
  if (path.size() < 80) return path;
  return path.left(33) + QStringLiteral(" ... ") + path.right(33);
}

bool is_text_like_file(const char *path) {
  if (!path) return false;
  char ext[16];
  file_extension(path, ext, sizeof ext);
  static const char *const text_like[] = {"txt", "csv", "htm",  "html", "sql", "xml", "css", "eml", "log",
                                          "cpp", "h",   "java", "py",   "php", "js",  "sh",  "asp", "c"};
  for (const char *item : text_like)
    if (std::strcmp(ext, item) == 0) return true;
  // Only regular files are read: a pipe or device could block the job for ever.
  if (!QFileInfo(QString::fromUtf8(path)).isFile()) return false;
  FILE *file = fopen_utf8(path, "rb");
  if (!file) return false;
  unsigned char head[512];
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got < 4) return false;
  if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF) ||
      (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF))
    return true;
  for (size_t i = 0; i < got; ++i) {
    const unsigned char c = head[i];
    if (c < 32 && c != 9 && c != 10 && c != 13) return false;
  }
  return true;
}

bool doc_to_text(const QString &source, const QString &destination) {
  const QString ext = file_suffix(source);
  if (ext == QLatin1String("pdf")) return pdf_to_text(source, destination);
  if (one_of(ext, {"doc", "rtf", "xls", "ppt"})) return office_to_text(source, destination);
  return false;
}

void report_scan_progress(uint64_t bytes_read, int /*count*/) {
  if (!current_job || bytes_read < progress_first_position) return;
  ExtractThread *job = job_on_this_thread();
  if (!job || job->current_file_size < progress_line_size) return;
  const double percent = double(bytes_read) * 100.0 / double(job->current_file_size);
  emit job->sig_status_update(QStringLiteral("Processing file: %1  (%2% of %3)")
                                  .arg(elide_path(job->current_file_path), QString::number(percent, 'f', 1),
                                       size_text(job->current_file_size)));
}

void begin_job_unpack_budget() {
  job_unpack_budget = job_unpack_budget_limit > 0
                          ? job_unpack_budget_limit
                          : default_unpack_budget(QFile::encodeName(temp_folder_path()).constData());
  unpack_budget_reset(job_unpack_budget);
}

void process_file(QString &path, void *context, bool inside_archive) {
  path = QDir::toNativeSeparators(path);
  const QFileInfo found(path);
  // Pipes and devices count as missing: reading one could block the job for ever.
  if (!(found.isFile() || found.isDir()) || stopping()) return;
  const int64_t size = found.size();
  ExtractThread *job = job_on_this_thread();
  if (job) {
    job->current_file_path = path;
    job->current_file_size = size;
    if (!inside_archive) ++job->processed_files;
  }
  send_status(QStringLiteral("Processing file: %1  (%2)").arg(elide_path(path), size_text(size)));
  if (size < smallest_scanned_size) return;

  const bool exhausted_before = unpack_budget_exhausted();
  // Without a private work folder the conversions are skipped rather than written elsewhere.
  if (!work_folder_path().isEmpty()) run_conversion_stages(path);
  note_budget_cut(exhausted_before, path);
  const QString ext = file_suffix(path);

  if (one_of(ext, {"docx", "xlsx", "pptx", "pages", "key", "numbers", "odt", "ott", "zip"})) {
    unpack_and_walk(path, context, false);
    return;
  }
  if (ext == QLatin1String("rar")) {
    unpack_and_walk(path, context, true);
    return;
  }

  if (ext == QLatin1String("eml") || ext == QLatin1String("emlx")) {
    extract_emails_from_eml(path, add_address, context);
  } else {
    const QByteArray native = path.toUtf8();
    extract_emails_from_file(native.constData(), add_address, context,
                             size > progress_callback_size ? report_scan_progress : nullptr, &stop_flag);
  }
  if (job) {
    job->current_file_path.clear();
    job->current_file_size = 0;
  }
}
