// process_file and the dispatch: report the item, then let the table's readers convert, unpack
// or read it, and hand whatever is left to the engine.
#include "convert/file_dispatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "convert/builtin_converters.h"
#include "convert/compound_kind.h"
#include "convert/content_signatures.h"
#include "convert/extraction_folders.h"
#include "convert/helper_tools.h"
#include "convert/reader_table.h"
#include "convert/readers.h"
#include "engine/file_entry.h"
#include "platform/file_read_ahead.h"
#include "util/file_io.h"
#include "util/qt_files.h"
#include "util/text_format.h"

namespace {

constexpr int64_t progress_callback_size = 0xF00000;  // 15 MiB: below this the engine reports nothing
constexpr int64_t smallest_scanned_size = 6;

// Never reset, not even between jobs: folder names stay unique for the life of the process.
std::atomic<int> zip_folder_counter{0};
std::atomic<int> rar_folder_counter{0};

bool row_takes(const ReaderRow &row, const QString &kind) {
  for (const char *name : row.extensions)
    if (kind == QLatin1String(name)) return true;
  return false;
}

// What the table says about a kind: the rows that take it by name (bit i for rows[i]), and
// whether a file of it is told by its first bytes (no row and no way of the engine's own takes
// the name). Asked for every file, mostly about the kind asked about last: that answer is kept
// per thread.
struct KindRows {
  uint64_t taking = 0;
  bool told_by_content = false;
};

KindRows rows_for_kind(std::span<const ReaderRow> rows, const QString &kind) {
  struct LastAnswer {
    const ReaderRow *rows = nullptr;
    size_t count = 0;
    QString kind;
    KindRows answer;
  };
  thread_local LastAnswer last;
  if (last.rows == rows.data() && last.count == rows.size() && last.kind == kind) return last.answer;
  KindRows answer;
  for (size_t i = 0; i < rows.size() && i < 64; ++i)
    if (row_takes(rows[i], kind)) answer.taking |= uint64_t{1} << i;
  if (!answer.taking && !engine_takes_by_extension(("." + kind).toUtf8().constData()))
    for (const ReaderRow &row : rows) answer.told_by_content = answer.told_by_content || row.matches_content;
  last = {rows.data(), rows.size(), kind, answer};
  return answer;
}

// The first bytes read to tell a file's kind; when they are the whole file, the text reader
// scans them instead of reading the file again (most files of a large tree are small). Per
// thread, not on the stack: the head reaches as far as an ISO 9660 volume descriptor.
// The head lives on the heap: as a thread's own array it would be cleared at the start of every
// thread of the process, a look at a file or not.
struct FileHead {
  std::unique_ptr<unsigned char[]> bytes = std::make_unique_for_overwrite<unsigned char[]>(kContentHeadSize);
  size_t size = 0;
  // Paths as bytes of the worker's own: sharing the item's string would write its shared count,
  // memory the walk's thread is writing beside.
  std::string read_from;   // the file bytes came from, until the look at its kind takes them
  std::string whole_file;  // the path whose whole content bytes holds, or empty
};
thread_local FileHead file_head;

bool is_path(const std::string &held, const QByteArray &path) {
  return !held.empty() && held == std::string_view(path.constData(), size_t(path.size()));
}

bool kind_told_by_content(std::span<const ReaderRow> rows, const QString &kind) {
  return rows_for_kind(rows, kind).told_by_content;
}

// Reads the head of item when it is a regular file; false (nothing kept) when it is none or
// cannot be read. *size: the file's size. A file the worker has read whole ahead is taken from there.
bool read_head(const Item &item, int64_t *size, const FileReadAhead *ahead = nullptr) {
  bool whole = false;
  const QByteArray path = item.path.toUtf8();
  std::span<const unsigned char> read;
  long got = -1;
  if (ahead && ahead->whole(std::string_view(path.constData(), size_t(path.size())), &read) &&
      read.size() <= kContentHeadSize) {
    std::memcpy(file_head.bytes.get(), read.data(), read.size());
    got = static_cast<long>(read.size());
    whole = true;
    if (size) *size = got;
  } else {
    got = read_regular_file_head(path.constData(), file_head.bytes.get(), kContentHeadSize, &whole, size);
  }
  file_head.read_from.clear();
  file_head.whole_file.clear();
  if (got < 0) return false;
  file_head.size = static_cast<size_t>(got);
  file_head.read_from.assign(path.constData(), size_t(path.size()));
  if (whole) file_head.whole_file = file_head.read_from;
  return true;
}

// For a name no row takes and the engine has no way of its own for: the first extension of the
// first row (among rows) whose content test holds for the file's first bytes, else kind unchanged.
QString kind_by_content(const Item &item, std::span<const ReaderRow> rows, const QString &kind) {
  // Bytes read just before, by process_file, are this file's; any others may since have been
  // replaced under the same name (work files are).
  const bool read_already = is_path(file_head.read_from, item.path.toUtf8());
  file_head.read_from.clear();
  if (!read_already) file_head.whole_file.clear();
  if (!kind_told_by_content(rows, kind)) return kind;
  if (!read_already && !read_head(item, nullptr)) return kind;
  file_head.read_from.clear();
  for (const ReaderRow &row : rows) {
    if (!row.matches_content || row.extensions.empty() || !row.matches_content(file_head.bytes.get(), file_head.size))
      continue;
    const QString found = QString::fromLatin1(row.extensions.front());
    // Word, Excel, PowerPoint and Outlook all write compound documents; the streams tell which.
    return found == QLatin1String("doc") ? compound_document_kind(item.path) : found;
  }
  return kind;
}

// The engine reports progress through a plain function; this names the item and job it is for,
// on the thread that scans.
struct ProgressTarget {
  const Item *item = nullptr;
  JobContext *job = nullptr;
};
thread_local ProgressTarget progress_target;

void report_progress(uint64_t bytes_read, int /*count*/) {
  const ProgressTarget target = progress_target;
  if (target.item && target.job && target.job->progress) target.job->progress(*target.item, bytes_read);
}

}  // namespace

QString shown_path(const Item &item, const JobContext &job) {
  const bool by_logical_path = job.status_by_logical_path || !item.inside_archive;
  return by_logical_path && !item.logical_path.isEmpty() ? item.logical_path : item.path;
}

QString item_kind(const Item &item) { return item.kind_hint.isEmpty() ? file_suffix(item.path) : item.kind_hint; }

QString size_text(int64_t bytes) {
  char buf[128];
  return QString::fromUtf8(format_file_size(bytes, buf, sizeof buf));
}

QString make_extraction_folder(bool rar) {
  std::atomic<int> &counter = rar ? rar_folder_counter : zip_folder_counter;
  // A name that exists already (a leftover, or someone else's) is never taken over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = QDir::toNativeSeparators(QStringLiteral("%1/%2_%3").arg(
        temp_folder_path(), QTime::currentTime().toString(QStringLiteral("hhmmsszzz")),
        QString::number(++counter)));
    if (hold_new_extraction_folder(path)) return path;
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
  return doc_to_text(source, destination, file_suffix(source));
}

bool doc_to_text(const QString &source, const QString &destination, const QString &kind) {
  return document_text(source, destination, kind, nullptr).ran;
}

TextConversion document_text(const QString &source, const QString &destination, const QString &kind,
                             const std::atomic<int> *stop) {
  if (kind == QLatin1String("pdf")) return pdf_text(source, destination, stop);
  if (kind == QLatin1String("doc") || kind == QLatin1String("rtf") || kind == QLatin1String("xls") ||
      kind == QLatin1String("ppt"))
    return office_text(source, destination, kind, stop);
  return {};
}

ReadResult read_as_text(Item &item, JobContext &job) {
  const QByteArray path = item.path.toUtf8();
  if (is_path(file_head.whole_file, path)) {
    file_head.whole_file.clear();
    extract_emails_from_file_bytes(path.constData(), reinterpret_cast<const char *>(file_head.bytes.get()), file_head.size,
                                   job.add, item.addresses, job.stop);
    return ReadResult::done;
  }
  const ProgressTarget before = progress_target;
  progress_target = {&item, &job};
  extract_emails_from_file(path.constData(), job.add, item.addresses,
                           item.size > progress_callback_size ? report_progress : nullptr, job.stop,
                           job.scan_helpers);
  progress_target = before;
  return ReadResult::done;
}

void dispatch_item(Item &item, JobContext &job) {
  const std::span<const ReaderRow> rows = reader_table();
  const QString named = item_kind(item);
  QString kind = kind_by_content(item, rows, named);
  if (kind != named) item.kind_hint = kind;
  uint64_t taking = rows_for_kind(rows, kind).taking;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (job.stopping()) return;
    if (!(taking >> i & 1)) continue;
    const ReadResult result = rows[i].read(item, job);
    if (result == ReadResult::done) return;
    if (result == ReadResult::converted) {
      // A converted file is known by its own name, or by its content among the rows still ahead.
      item.kind_hint.clear();
      const QString converted = item_kind(item);
      kind = kind_by_content(item, rows.subspan(i + 1), converted);
      if (kind != converted) item.kind_hint = kind;
      taking = rows_for_kind(rows, kind).taking;
    }
  }
  read_as_text(item, job);
}

namespace {

// A member or attachment of container known to it as name, its bytes at path.
Item member_item(const QString &path, const QString &name, const Item &container) {
  Item member;
  member.path = path;
  member.logical_path = container.logical_path + QStringLiteral("!/") + name;
  member.depth = container.depth + 1;
  member.inside_archive = true;
  member.addresses = container.addresses;
  return member;
}

}  // namespace

void dispatch_member(const QString &path, const QString &name, const Item &container, JobContext &job) {
  Item member = member_item(path, name, container);
  process_file(member, job);
}

namespace {

// The "Processing file" line of an item whose size is known.
void say_processing(const Item &item, const JobContext &job) {
  if (job.file_lines)
    job.say(QStringLiteral("Processing file: %1  (%2)").arg(elide_path(shown_path(item, job)), size_text(item.size)));
}

}  // namespace

bool member_kind_read_as_text(const QString &name) {
  const KindRows rows = rows_for_kind(reader_table(), file_suffix(name));
  return rows.taking == 0 && rows.told_by_content;
}

bool process_member_bytes(const QString &path, const QString &name, const char *bytes, size_t size,
                          const Item &container, JobContext &job) {
  const auto *head = reinterpret_cast<const unsigned char *>(bytes);
  for (const ReaderRow &row : reader_table())
    if (row.matches_content && !row.extensions.empty() && row.matches_content(head, std::min(size, kContentHeadSize)))
      return false;
  if (job.stopping()) return true;
  Item member = member_item(QDir::toNativeSeparators(path), name, container);
  member.size = static_cast<int64_t>(size);
  say_processing(member, job);
  if (member.size < smallest_scanned_size) return true;
  if (job.begin_item) job.begin_item(member);
  extract_emails_from_file_bytes(member.path.toUtf8().constData(), bytes, size, job.add, member.addresses, job.stop);
  return true;
}

// Paths are changed only where native separators differ: a copy's shared count, changed from a
// worker, is a write to memory the walk's thread is writing beside.
const bool kSlashIsNative = QDir::separator() == QLatin1Char('/');

std::string read_ahead_name(const QString &path) {
  return kSlashIsNative ? path.toStdString() : QDir::toNativeSeparators(path).toStdString();
}

void process_file(Item &item, JobContext &job) {
  if (!kSlashIsNative) item.path = QDir::toNativeSeparators(item.path);
  if (item.logical_path.isEmpty()) item.logical_path = item.path;
  if (job.stopping()) return;
  // A file whose kind its first bytes tell is opened once for its type, size and those bytes;
  // any other is looked up by name. Pipes and devices count as missing: reading one could
  // block the job for ever.
  int64_t size = 0;
  if (!(kind_told_by_content(reader_table(), item_kind(item)) && read_head(item, &size, job.read_ahead))) {
    const QFileInfo found(item.path);
    if (!(found.isFile() || found.isDir())) return;
    size = found.size();
  }
  item.size = size;
  if (!item.inside_archive && job.count_file) job.count_file();
  say_processing(item, job);
  if (item.size < smallest_scanned_size) {
    file_head.read_from.clear();
    file_head.whole_file.clear();
    return;
  }
  if (job.begin_item) job.begin_item(item);
  dispatch_item(item, job);
}
