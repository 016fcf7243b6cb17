#include "convert/helper_tools.h"

#include "app/logging.h"
#include "convert/archive_extract.h"
#include "convert/archive_reader.h"
#include "convert/cut_compound_document.h"
#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"
#include "convert/unar_unpack.h"
#include "util/qt_files.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Writes the contents of every member one after another into destination, as the command-line
// tools do with their output; false when the source is not of that kind.
bool unpack_to_one_file(const QString &source, const QString &destination, ArchiveKind kind,
                        const ExtractBounds &bounds) {
  if (source.isEmpty()) return false;
  ArchiveReader reader = open_archive(native(source), kind);
  if (!reader) return false;
  const int fd = create_file_anew(native(destination));
  if (fd >= 0) {
    write_entry_contents(reader.get(), fd, bounds);
    close(fd);
  }
  return true;
}

}  // namespace

QString find_helper_in(const QString &tool_name, const QString &program_folder, const QString &search_path) {
  const QString candidates[] = {
      QStringLiteral("%1/%2").arg(program_folder, tool_name),
      QStringLiteral("%1/cmd/%2").arg(program_folder, tool_name),
      QStringLiteral("%1/helpers/%2").arg(program_folder, tool_name),
      QStringLiteral("%1/utils/%2").arg(program_folder, tool_name),
      QStringLiteral("/Tools/GNU/%1").arg(tool_name),
  };
  QString found;
  for (const QString &candidate : candidates) {
    if (QFileInfo(candidate).isFile()) {
      found = candidate;
      break;
    }
  }
  if (found.isEmpty()) {
    for (const QString &folder : search_path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
      const QFileInfo candidate(QStringLiteral("%1/%2").arg(folder, tool_name));
      if (candidate.isFile() && candidate.isExecutable()) {
        found = candidate.filePath();
        break;
      }
    }
  }
  debuglog("[helper] [%s] => [%s]", tool_name.toUtf8().constData(), found.toUtf8().constData());
  return native(found);
}

QString find_helper(const QString &tool_name) {
  return find_helper_in(tool_name, program_folder(), qEnvironmentVariable("PATH"));
}

QString short_path_name(const QString &) { return {}; }

HelperRun run_cmd(const QStringList &command, const QString &output_path, int time_bound_ms,
                  const std::atomic<int> *stop, const HelperBounds &bounds) {
  qt_debuglog(QStringLiteral("run_cmd: [") + command_line_text(command) + QStringLiteral("], out: ") + output_path);
  return spawn_to_file(command, output_path, time_bound_ms, bounds, stop);
}

void runcmd(const QStringList &command) {
  spawn_and_wait(command, false, true, kUnpackWaitMs);
  qt_debuglog(QStringLiteral("runcmd:") + command_line_text(command));
}

bool bunzip2_file(const QString &source, const QString &destination, const ExtractBounds &bounds) {
  return unpack_to_one_file(source, destination, ArchiveKind::bzip2, bounds);
}

UnpackEnd unpack_rar(const QString &source, const QString &folder, const ExtractBounds &job_bounds) {
  if (folder.size() < 2) return UnpackEnd::no_folder;
  // The bound keeps a slow archive from holding the job longer than a helper program is waited
  // for; each helper that runs after it gets the same time again.
  ExtractBounds bounds = job_bounds;
  bounds.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnpackWaitMs);
  // What libarchive reads may be read again by the helpers below: every entry is written, so each
  // member is read once, from the most complete copy.
  bounds.memory = nullptr;
  const UnpackEnd end = unpack_archive(source, ArchiveKind::rar, folder, bounds);
  if (end != UnpackEnd::damaged) return end;
  // libarchive could not read it to its end (it cannot decompress solid RAR 4): our RAR helper,
  // then unar for what that leaves, unpack it again, each into a second folder, and every file
  // one got whole or longer takes the place of ours.
  for (auto unpacker : {unpack_with_rar_helper, unpack_with_unar}) {
    const QString second = make_extraction_folder(true);
    if (second.isEmpty()) return end;
    const HelperUnpackOutcome outcome = unpacker(
        source, second, kUnpackWaitMs, [&job_bounds] { return job_bounds.ended(); }, job_bounds.budget);
    merge_unpacked_trees(second, folder);
    release_extraction_folder(second);
    if (outcome.complete) return UnpackEnd::complete;
    if (outcome.cut) return UnpackEnd::cut;
  }
  return UnpackEnd::damaged;
}

bool unrar_folder(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  const UnpackEnd end = unpack_rar(source, folder, bounds);
  return end != UnpackEnd::no_folder && end != UnpackEnd::not_this_kind;
}

bool office_to_text(const QString &source, const QString &destination) {
  return office_to_text(source, destination, file_suffix(source));
}

bool office_to_text(const QString &source, const QString &destination, const QString &suffix) {
  return office_text(source, destination, suffix, nullptr).ran;
}

// The tools need a few megabytes for the documents people have (the sample files here run in
// 32 MiB of address space), but a damaged one can make them allocate without end: a 10 KB
// compound document took catdoc to 24 GB. Their bound grows with the file, 128 MiB and 16
// bytes for each of its bytes in whole MiB, up to the bound of every helper; so two workers'
// tools on small damaged files stay far below it.
uint64_t office_tool_memory_bound(int64_t file_bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  const uint64_t grown = 16 * static_cast<uint64_t>(std::clamp<int64_t>(file_bytes, 0, int64_t{1} << 40));
  return std::min(kHelperMemoryBound, 128 * kMiB + (grown + kMiB - 1) / kMiB * kMiB);
}

// The tools read some tens of megabytes a second, but a damaged file can send them round a loop
// for ever (the first 5,879 bytes of a real letter do it to catdoc, printing nothing): 10 s and
// 1 s for each MiB begun, up to the bound of every captured tool, so a folder of small damaged
// documents costs seconds each, not minutes.
int office_tool_time_bound_ms(int64_t file_bytes) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  const int64_t mebibytes = (std::clamp<int64_t>(file_bytes, 0, int64_t{1} << 40) + kMiB - 1) / kMiB;
  return static_cast<int>(std::min<int64_t>(kCapturedToolTimeBoundMs, 10000 + 1000 * mebibytes));
}

TextConversion office_text(const QString &source, const QString &destination, const QString &suffix,
                           const std::atomic<int> *stop) {
  if (source.isEmpty()) return {};
  QString tool;
  QStringList options;
  if (suffix == QLatin1String("doc") || suffix == QLatin1String("rtf")) {
    tool = QStringLiteral("catdoc");
    options << QStringLiteral("-w");
  } else if (suffix == QLatin1String("xls")) {
    tool = QStringLiteral("xls2csv");
  } else if (suffix == QLatin1String("ppt")) {
    tool = QStringLiteral("catppt");
  } else {
    return {};
  }
  const QString tool_path = find_helper(tool);
  if (tool_path.isEmpty()) return {};
  QString input = source;
  if (const QString short_form = short_path_name(source); !short_form.isEmpty()) input = short_form;
  int64_t source_bytes = QFileInfo(source).size();
  // A document cut short is read from a copy padded to its whole length (see there).
  const QString padded = destination + QStringLiteral(".whole");
  const int64_t whole = cut_compound_document_length(source);
  const bool reads_padded = whole > 0 && write_padded_copy(source, padded, whole);
  if (reads_padded) {
    input = padded;
    source_bytes = whole;
  }
  // A relative name such as "-V.doc" must reach the tool as a file, never as an option.
  if (!QDir::isAbsolutePath(input)) input = QStringLiteral("./") + input;
  // "-d utf-8": the text comes out as UTF-8 whatever the locale (under "C" it would be flattened).
  const HelperRun run = run_cmd(QStringList{tool_path} << options << QStringLiteral("-s") << QStringLiteral("cp1252")
                                                    << QStringLiteral("-d") << QStringLiteral("utf-8") << input,
                                destination, office_tool_time_bound_ms(source_bytes), stop,
                                {office_tool_memory_bound(source_bytes), kHelperOutputBound});
  if (reads_padded) QFile::remove(padded);
  return {true, helper_stop_reason(run)};
}
