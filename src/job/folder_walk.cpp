// Depth-first folder walk: files before subfolders, mail-client stores filtered by file type.
#include "job/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "app/logging.h"
#include "app/run_flags.h"
#include "convert/file_dispatch.h"
#include "convert/mail_message_reader.h"
#include "sources/linux_mail_stores.h"
#include "job/job_context.h"

namespace {

QString native(const char *pattern) { return QDir::toNativeSeparators(QString::fromLatin1(pattern)); }

bool contains(const QString &path, const char *pattern) { return path.contains(native(pattern)); }

bool ends_with_ignoring_case(const QString &path, const char *pattern) {
  return path.endsWith(native(pattern), Qt::CaseInsensitive);
}

}  // namespace

StoreKinds store_kinds_of(const QString &folder) {
  StoreKinds kinds;
  kinds.apple_mail = contains(folder, "/Library/Mail/") || ends_with_ignoring_case(folder, "/Library/Mail");
  kinds.outlook2011 = contains(folder, "/Office 2011 Identities/") ||
                      contains(folder, "/Documents/Microsoft User Data") ||
                      ends_with_ignoring_case(folder, "/Office 2011 Identities");
  const QString lower = folder.toLower();
  kinds.outlook15 = lower.contains(native("Library/Group Containers").toLower()) &&
                    lower.contains(native("Outlook/Outlook 15 Profiles").toLower());
  kinds.windows8_mail = folder.contains(QLatin1String("microsoft.windowscommunicationsapps"));
  kinds.windows_live_mail = contains(folder, "/Microsoft/Windows Live Mail/") ||
                            ends_with_ignoring_case(folder, "/Microsoft/Windows Live Mail");
  kinds.windows_mail =
      contains(folder, "/Microsoft/Windows Mail/") || ends_with_ignoring_case(folder, "/Microsoft/Windows Mail");
  kinds.thunderbird = is_thunderbird_store_path(folder);
  kinds.evolution = is_evolution_store_path(folder);
  return kinds;
}

QStringList store_name_filters(const StoreKinds &kinds) {
  if (kinds.apple_mail) return {QStringLiteral("*.emlx")};
  if (kinds.outlook2011) return {QStringLiteral("*.olk14msgsource")};
  if (kinds.outlook15) return {QStringLiteral("*.olk15MsgSource"), QStringLiteral("*.olk15Message")};
  if (kinds.windows8_mail || kinds.windows_live_mail || kinds.windows_mail) return {QStringLiteral("*.eml")};
  return {QStringLiteral("*")};
}

bool store_accepts_suffix(const StoreKinds &kinds, const QString &file_name) {
  // Outside the stores that go by suffix every file is taken, without building its suffix.
  if (!kinds.apple_mail && !kinds.outlook2011 && !kinds.windows8_mail && !kinds.thunderbird) return true;
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  const QString suffix = dot < 0 ? QString() : file_name.mid(dot + 1).toLower();
  if (kinds.apple_mail && suffix != QLatin1String("emlx")) return false;
  if (kinds.outlook2011 && suffix != QLatin1String("olk14msgsource")) return false;
  if (kinds.windows8_mail && suffix != QLatin1String("eml")) return false;
  if (kinds.thunderbird && is_thunderbird_side_file(file_name)) return false;
  return true;
}

QString store_kind_hint(const StoreKinds &kinds, bool message_folder, const QString &folder, const QString &file_name) {
  if (kinds.thunderbird && !file_name.contains(QLatin1Char('.'))) return QStringLiteral("mbox");
  if (message_folder && !file_name.startsWith(QLatin1Char('.'))) return QStringLiteral("eml");
  // Most names have something besides digits (or the line feed the number pattern lets end a
  // name): the file itself need not be looked at.
  const bool digits_only =
      std::all_of(file_name.begin(), file_name.end(), [](QChar c) { return c.isDigit() || c == u'\n'; });
  if (digits_only && is_numbered_message(folder + QDir::separator() + file_name)) return QStringLiteral("eml");
  return {};
}

bool walks_hidden_subfolder(const QString &folder, const QString &name) {
  if (name.size() > 10 && name.endsWith(QLatin1String(".directory"))) return true;
  const QDir dir(folder);
  return QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir() && QFileInfo(dir.filePath(QStringLiteral("new"))).isDir();
}

bool is_excluded_folder(const QString &folder) {
  return contains(folder, "/Library/Application Support") || contains(folder, "/Application Support/MobileSync") ||
         contains(folder, "/Library/Logs/");
}

namespace {

struct FolderEntry {
  QByteArray name;  // as on disk
  QString shown;    // as text; differs from name where name is not valid UTF-8
  bool is_folder = false;
};

bool name_is_text(const QByteArray &name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return QFile::encodeName(QFile::decodeName(name)) == name;
  return true;
}

// Names matching any of the wildcards, without regard to case; "*" takes every name.
class NameFilter {
 public:
  explicit NameFilter(const QStringList &wildcards) {
    for (const QString &wildcard : wildcards) {
      if (wildcard == QLatin1String("*")) {
        patterns.clear();
        return;
      }
      patterns.push_back(QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive));
    }
  }
  bool takes(const QString &name) const {
    if (patterns.empty()) return true;
    for (const QRegularExpression &pattern : patterns)
      if (pattern.match(name).hasMatch()) return true;
    return false;
  }

 private:
  std::vector<QRegularExpression> patterns;
};

// The folder's files (those the filter takes) and subfolders, in the order the system lists
// them. Hidden files (a leading '.') and everything that is neither a file nor a folder, after
// following links, are left out; hidden folders are listed for the caller to choose from.
std::vector<FolderEntry> list_folder(int folder_fd, const NameFilter &filter) {
  std::vector<FolderEntry> entries;
  const int list_fd = dup(folder_fd);
  if (list_fd < 0) return entries;
  DIR *dir = fdopendir(list_fd);
  if (!dir) {
    close(list_fd);
    return entries;
  }
  while (const dirent *e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const bool hidden = e->d_name[0] == '.';
    if (hidden && e->d_type == DT_REG) continue;
    FolderEntry entry;
    if (e->d_type == DT_DIR) {
      entry.is_folder = true;
    } else if (e->d_type != DT_REG) {
      struct stat st {};
      if (fstatat(folder_fd, e->d_name, &st, 0) != 0) continue;  // a dangling link
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      entry.is_folder = S_ISDIR(st.st_mode);
    }
    if (hidden && !entry.is_folder) continue;
    entry.name = QByteArray(e->d_name);
    entry.shown = QFile::decodeName(entry.name);
    if (!entry.is_folder && !filter.takes(entry.shown)) continue;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

// One allocation per path: a walk makes one for every file it finds.
QString joined(const QString &folder, QChar separator, const QString &name) {
  QString path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  path += separator;
  path += name;
  return path;
}

QString path_in(const QString &folder, const QString &name) { return joined(folder, QDir::separator(), name); }

}  // namespace

size_t FolderWalk::FolderIdHash::operator()(const FolderId &id) const {
  return std::hash<uint64_t>()(uint64_t(id.device) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.inode));
}

FolderWalk::FolderWalk(JobContext &job_, file_visitor visit_) : job(job_), visit(std::move(visit_)) {
  if (!visit) visit = [this](Item &item) { process_file(item, job); };
}

QString FolderWalk::path_for(const QString &folder, const QByteArray &name, const QString &shown_name) {
  if (name_is_text(name)) return path_in(folder, shown_name);
  // The path cannot be written as text, so every later step (which goes by text paths) reads
  // it through a link of a name that can; it keeps the file's own name, suffix included, so
  // it is read as the same kind. A folder of its own for each, as two such names may look
  // alike once written as text. The links go with the work folder at the end of the job.
  if (job.usable_work_folder().isEmpty()) return {};
  const QString holder = QStringLiteral("%1/names/%2").arg(job.work_folder).arg(++name_links);
  if (!QDir().mkpath(holder)) return {};
  const QString link = QStringLiteral("%1/%2").arg(holder, shown_name);
  // The link lives elsewhere, so it names the file by its whole path.
  const QString whole_folder = QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder;
  const QByteArray target = QFile::encodeName(whole_folder) + '/' + name;
  if (symlink(target.constData(), QFile::encodeName(link).constData()) != 0) return {};
  return link;
}

void FolderWalk::walk(QString &folder, const Item &origin) {
  if (job.stopping()) return;
  if (dbg_mode) write_debug_log(QStringLiteral("[DIR] %1").arg(folder));
  if (folder.isEmpty()) return;
  folder = QDir::toNativeSeparators(folder);
  walk_folder(folder, folder, origin);
}

void FolderWalk::walk(QString &folder, void *addresses) { walk(folder, chosen_folder_origin(folder, addresses)); }

void FolderWalk::walk_folder(const QString &folder, const QString &shown, const Item &origin) {
  if (job.stopping() || is_excluded_folder(shown)) return;
  const QByteArray native = QFile::encodeName(folder);
  const int folder_fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    // A missing or unreadable folder yields nothing, as an empty one; one the system cannot
    // even name is said.
    if (errno == ENAMETOOLONG)
      job.say(QStringLiteral("Path too long for the system, folder not read: %1").arg(elide_path(shown)));
    return;
  }
  struct stat st {};
  const bool first = fstat(folder_fd, &st) == 0 && walked.insert({st.st_dev, st.st_ino}).second;
  const StoreKinds kinds = store_kinds_of(shown);
  const std::vector<FolderEntry> entries = first ? list_folder(folder_fd, NameFilter(store_name_filters(kinds)))
                                                 : std::vector<FolderEntry>{};
  close(folder_fd);

  const bool message_folder = is_message_folder(folder);
  // Where a file's logical path is its path (a folder chosen as it is written), the two share
  // one string.
  const bool logical_is_path = origin.logical_path == folder && QDir::separator() == QLatin1Char('/');
  for (const FolderEntry &entry : entries) {
    if (job.stopping()) return;
    if (entry.is_folder || !store_accepts_suffix(kinds, entry.shown) || (kinds.evolution && !message_folder)) continue;
    if (native.size() + 1 + entry.name.size() >= PATH_MAX) {
      job.say(QStringLiteral("Path too long for the system, file not read: %1")
                  .arg(elide_path(path_in(shown, entry.shown))));
      continue;
    }
    // Field by field: a copy of origin would copy its strings only to replace them.
    Item item;
    item.path = path_for(folder, entry.name, entry.shown);
    item.kind_hint = store_kind_hint(kinds, message_folder, folder, entry.shown);
    item.logical_path = logical_is_path && name_is_text(entry.name) ? item.path
                                                                    : joined(origin.logical_path, u'/', entry.shown);
    item.depth = origin.depth;
    item.inside_archive = origin.inside_archive;
    item.addresses = origin.addresses;
    if (item.path.isEmpty()) {
      job.say(QStringLiteral("Name not readable as text, file not read: %1")
                  .arg(elide_path(path_in(shown, entry.shown))));
      continue;
    }
    if (dbg_mode) write_debug_log(QStringLiteral("[FILE] %1").arg(item.path));
    visit(item);
  }

  for (const FolderEntry &entry : entries) {
    if (job.stopping()) return;
    if (!entry.is_folder) continue;
    if (entry.shown.startsWith(QLatin1Char('.')) && !walks_hidden_subfolder(folder, entry.shown)) continue;
    QString path = path_for(folder, entry.name, entry.shown);
    const QString known_path = path_in(shown, entry.shown);
    if (dbg_mode) write_debug_log(QStringLiteral("[DIR] %1").arg(path));
    if (path.isEmpty()) {
      job.say(QStringLiteral("Name not readable as text, folder not read: %1").arg(elide_path(known_path)));
      continue;
    }
    Item below = origin;
    below.logical_path = origin.logical_path + QLatin1Char('/') + entry.shown;
    walk_folder(path, known_path, below);
  }
}

void walkFolder(QString &folder, const Item &origin, JobContext &job) { FolderWalk(job).walk(folder, origin); }

void walkFolder(QString &folder, const Item &origin, JobContext &job, const file_visitor &visit) {
  FolderWalk(job, visit).walk(folder, origin);
}

Item chosen_folder_origin(const QString &folder, void *addresses) {
  Item origin;
  origin.logical_path = QDir::toNativeSeparators(folder);
  while (origin.logical_path.size() > 1 && origin.logical_path.endsWith(QLatin1Char('/'))) origin.logical_path.chop(1);
  origin.addresses = addresses;
  return origin;
}

void walkFolder(QString &folder, void *addresses, JobContext &job) { FolderWalk(job).walk(folder, addresses); }

void walk_container_folder(const QString &folder, const Item &container, JobContext &job) {
  Item origin;
  origin.logical_path = container.logical_path + QLatin1Char('!');
  origin.depth = container.depth + 1;
  origin.inside_archive = true;
  origin.addresses = container.addresses;
  QString path = folder;
  walkFolder(path, origin, job);
}

bool walks_folder_plainly(const QString &folder) {
  if (is_excluded_folder(folder)) return false;
  const StoreKinds kinds = store_kinds_of(folder);
  return !(kinds.apple_mail || kinds.outlook2011 || kinds.outlook15 || kinds.windows8_mail ||
           kinds.windows_live_mail || kinds.windows_mail || kinds.thunderbird || kinds.evolution);
}
