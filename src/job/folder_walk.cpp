// Depth-first folder walk: files before subfolders, mail-client stores filtered by file type.
#include "job/folder_walk.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
  if (is_numbered_message(folder + QDir::separator() + file_name)) return QStringLiteral("eml");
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

using FolderId = std::pair<dev_t, ino_t>;

// Folders on the current descent, across archive walks too. A link back to one of them would
// make the walk endless, so such a folder is not entered again. Trees without such links are
// walked exactly as before.
thread_local std::vector<FolderId> folders_being_walked;

struct DescentEntry {
  bool entered = true;
  bool recorded = false;
  explicit DescentEntry(const QString &folder) {
    struct stat st {};
    // A folder that cannot be looked at cannot be listed either; nothing to record.
    if (stat(QFile::encodeName(folder).constData(), &st) != 0) return;
    const FolderId id{st.st_dev, st.st_ino};
    for (const FolderId &seen : folders_being_walked)
      if (seen == id) {
        entered = false;
        return;
      }
    folders_being_walked.push_back(id);
    recorded = true;
  }
  ~DescentEntry() {
    if (recorded) folders_being_walked.pop_back();
  }
  DescentEntry(const DescentEntry &) = delete;
  DescentEntry &operator=(const DescentEntry &) = delete;
};

}  // namespace

void walkFolder(QString &folder, const Item &origin, JobContext &job) {
  walkFolder(folder, origin, job, [&job](Item &item) { process_file(item, job); });
}

void walkFolder(QString &folder, const Item &origin, JobContext &job, const file_visitor &visit) {
  if (job.stopping()) return;
  if (dbg_mode) write_debug_log(QStringLiteral("[DIR] %1").arg(folder));
  if (folder.isEmpty()) return;
  folder = QDir::toNativeSeparators(folder);
  if (!QFileInfo(folder).isDir()) return;
  if (is_excluded_folder(folder)) return;
  const DescentEntry descent(folder);
  if (!descent.entered) return;

  const StoreKinds kinds = store_kinds_of(folder);
  const QDir dir(folder);
  const QStringList files = dir.entryList(store_name_filters(kinds), QDir::Files, QDir::NoSort);
  const QString separator = QDir::toNativeSeparators(QStringLiteral("/"));
  const bool message_folder = is_message_folder(folder);
  for (const QString &name : files) {
    if (job.stopping()) return;
    if (!store_accepts_suffix(kinds, name) || (kinds.evolution && !message_folder)) continue;
    Item item = origin;
    item.path = folder + separator + name;
    item.kind_hint = store_kind_hint(kinds, message_folder, folder, name);
    item.logical_path = origin.logical_path + QLatin1Char('/') + name;
    if (dbg_mode) write_debug_log(QStringLiteral("[FILE] %1").arg(item.path));
    visit(item);
  }

  const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
  for (const QString &name : subfolders) {
    if (job.stopping()) return;
    if (name.startsWith(QLatin1Char('.')) && !walks_hidden_subfolder(folder, name)) continue;
    QString path = folder + separator + name;
    Item below = origin;
    below.logical_path = origin.logical_path + QLatin1Char('/') + name;
    walkFolder(path, below, job, visit);
  }
}

Item chosen_folder_origin(const QString &folder, void *addresses) {
  Item origin;
  origin.logical_path = QDir::toNativeSeparators(folder);
  while (origin.logical_path.size() > 1 && origin.logical_path.endsWith(QLatin1Char('/'))) origin.logical_path.chop(1);
  origin.addresses = addresses;
  return origin;
}

void walkFolder(QString &folder, void *addresses, JobContext &job) {
  walkFolder(folder, chosen_folder_origin(folder, addresses), job);
}

void walk_container_folder(const QString &folder, const Item &container, JobContext &job) {
  Item origin;
  origin.logical_path = container.logical_path + QLatin1Char('!');
  origin.depth = container.depth + 1;
  origin.inside_archive = true;
  origin.addresses = container.addresses;
  QString path = folder;
  walkFolder(path, origin, job);
}
