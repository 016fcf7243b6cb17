/*
 * Holds the steps the container readers share. unpack_and_walk makes a fresh folder, lets the
 * given unpacker fill it within the job's bounds, has the job walk the files as members, and
 * releases the folder. ContainerMembersInMemory is a shortcut on that path: it picks members the
 * walk would read as plain text and passes their bytes on directly.
 */
#include "convert/reader_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"

// When mkdtemp fails both strings end up empty, so later calls return the empty name without
// another attempt.
const QString &JobContext::usable_work_folder() {
  if (work_folder.isEmpty() && !work_folder_parent.isEmpty()) {
    QByteArray name = QFile::encodeName(work_folder_parent + QStringLiteral("/w-XXXXXX"));
    if (mkdtemp(name.data())) work_folder = QFile::decodeName(name);
    work_folder_parent.clear();  // tried once
  }
  return work_folder;
}

// Does not make the folder: usable_work_folder() must have succeeded before, or the result is just
// "/name".
QString work_output(const JobContext &job, const QString &name) {
  return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(job.work_folder, name));
}

// Budget and stop flag are passed as pointers, so what one unpacker writes counts for the whole
// job.
ExtractBounds job_bounds(const JobContext &job) {
  ExtractBounds bounds;
  bounds.budget = job.budget;
  bounds.stop = job.stop;
  return bounds;
}

void report_budget_cut(const JobContext &job, const QString &path) {
  if (!job.budget || !job.budget->claim_exhausted_report()) return;
  job.say(QStringLiteral("Unpack limit of %1 reached: %2 was cut short; later archives and "
                         "compressed files are not unpacked")
              .arg(size_text(job.budget->limit()), elide_path(path)));
}

void report_read_in_part(const JobContext &job, const Item &item) {
  job.say(QStringLiteral("%1 was read only in part").arg(elide_path(shown_path(item, job))));
}

namespace {

// The members the walk of the extraction folder would hand to the engine as they are, read from
// memory instead: not hidden, in no Maildir, no numbered MH message, no reader of their own by
// name, in folders the walk reads plainly.
class ContainerMembersInMemory : public MembersInMemory {
 public:
  // Keeps references only; folder, container and job must outlive this object.
  ContainerMembersInMemory(const QString &folder, const Item &container, JobContext &job)
      : folder_(folder), container_(container), job_(job) {}

  // Takes the member's path in parts and checks each folder on the way down, then the file name.
  // For docs/a.txt the extraction folder and its docs must both be plain before a.txt is judged.
  // An empty path is refused.
  bool wants(const std::vector<std::string> &parts) override {
    QString folder = folder_;
    if (!plain_folder(folder)) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
      const QString part = QString::fromStdString(parts[i]);
      if (part.startsWith(QLatin1Char('.'))) return false;
      if (i + 1 == parts.size()) {
        // "2024" is refused here while "2024.txt" goes on to the next test. all_of also holds for
        // an empty name, which is refused as well.
        const bool digits_only = std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        return !digits_only && member_kind_read_as_text(part);
      }
      // Reached for folders only, so a file that is itself called "new" is not refused by this.
      if (part == QLatin1String("cur") || part == QLatin1String("new")) return false;
      folder += QLatin1Char('/') + part;
      if (!plain_folder(folder)) return false;
    }
    return false;
  }

  bool read(const std::vector<std::string> &parts, const char *bytes, size_t size) override {
    QString name;
    for (const std::string &part : parts) name += (name.isEmpty() ? QString() : QStringLiteral("/")) + QString::fromStdString(part);
    // The path given is the one the member would have had if unpacked.
    return process_member_bytes(folder_ + QLatin1Char('/') + name, name, bytes, size, container_, job_);
  }

 private:
  // Asked for the same few folders again and again: each answer is kept for the container.
  bool plain_folder(const QString &folder) {
    const auto known = answers_.find(folder);
    if (known != answers_.end()) return known->second;
    // Called without a check that it is set: unpack_and_walk offers this object only when it is.
    return answers_[folder] = job_.walks_folder_plainly(folder);
  }

  const QString &folder_;
  const Item &container_;
  JobContext &job_;
  std::unordered_map<QString, bool> answers_;
};

}  // namespace

UnpackEnd unpack_and_walk(Item &item, JobContext &job, folder_unpacker unpack, bool rar_counter) {
  // With a max_depth of 16, a container at depth 15 is still unpacked and one at depth 16 is not.
  if (item.depth >= job.max_depth) {
    job.say(QStringLiteral("Archive nesting deeper than %1 levels, not unpacked: %2")
                .arg(job.max_depth)
                .arg(elide_path(item.path)));
    return UnpackEnd::cut;
  }
  const QString folder = make_extraction_folder(rar_counter);
  if (folder.isEmpty()) return UnpackEnd::cut;
  ExtractBounds bounds = job_bounds(job);
  ContainerMembersInMemory in_memory(folder, item, job);
  if (job.walks_folder_plainly && job.walk_members) bounds.memory = &in_memory;
  const UnpackEnd end = unpack(item.path, folder, bounds);
  // Reported before the walk, because archives among the members draw on the same budget and could
  // otherwise claim the job's single report.
  report_budget_cut(job, item.path);
  if (end == UnpackEnd::damaged) report_read_in_part(job, item);
  // Damaged and cut archives are walked too, so the members that did come out are read.
  if (end != UnpackEnd::not_this_kind && job.walk_members) job.walk_members(folder, item);
  release_extraction_folder(folder);
  return end;
}

// "../a:b.txt" becomes "_._a_b.txt": separators and the colon turn into underscores first, then
// the double dot is broken up.
QString safe_file_name(const QString &name, const QString &fallback) {
  // At most this many bytes of the name, its extension kept.
  constexpr int kLongestFileName = 150;
  QString out;
  for (QChar c : name) {
    const bool unsafe = c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    out += unsafe ? QChar(u'_') : c;
  }
  while (out.contains(QStringLiteral(".."))) out.replace(QStringLiteral(".."), QStringLiteral("_."));
  out = out.trimmed();
  if (out.isEmpty() || out == QStringLiteral(".")) out = fallback;
  if (out.toUtf8().size() > kLongestFileName) {
    // Capped so that a very long extension cannot use up the 150 bytes by itself.
    const QString suffix = QFileInfo(out).suffix().left(16);
    // The limit counts UTF-8 bytes, but whole characters are chopped: 200 letters "a" with ".pdf"
    // keep 146 of them, 150 bytes in all.
    QString stem = out.left(out.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1));
    while (!stem.isEmpty() && (stem + u'.' + suffix).toUtf8().size() > kLongestFileName) stem.chop(1);
    out = suffix.isEmpty() ? stem : stem + u'.' + suffix;
  }
  return out;
}
