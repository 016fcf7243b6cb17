/*
 * Finds the folders where Windows and Mac mail clients keep their messages and puts them in place
 * of the clients' names in an input list. The Windows lookups start from the local application
 * data folder, the Mac ones from the home folder, and Linux names go to linux_mail_stores. Three
 * functions build on these lookups: installed_mail_client picks one client, mail_clients_to_add
 * names those found, and replace_mail_client_names edits the list. The only state that outlasts a
 * call here is mail_button_width, which installed_mail_client sets when it finds a client.
 */
#include "mail_store_locations.h"

#include "platform/known_folders.h"
#include "sources/linux_mail_stores.h"
#include "platform/registry.h"
#include "platform/windows_version.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

const char *const windows8_mail_name = "Windows 8 Mail";
const char *const windows_live_mail_name = "Windows Live Mail";
const char *const windows_mail_name = "Windows Mail";
const char *const apple_mail_name = "Apple Mail";
const char *const outlook2011_name = "Microsoft Outlook 2011 for Mac";
const char *const outlook15_name = "Microsoft Outlook for Mac";

int mail_button_width = 130;

namespace {

// Listings stop here, as the system's folder search of the original design did.
constexpr int max_subfolder_names = 1023;
// Paths of the Windows 8 Mail search are built within the classic path length (260 with the
// terminator); a longer one is not searched, so a cut path never stands for another folder.
constexpr qsizetype max_search_path_length = 259;

const char *const windows8_package_prefix = "microsoft.windowscommunicationsapps";

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Lookups answer with an empty string when they find nothing, and this counts it as missing.
bool exists(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }

// Subfolders as the folder walk lists them: no hidden or system folders, unsorted.
QStringList walk_subfolder_names(const QString &folder, const QStringList &name_filters = {}) {
  return QDir(folder).entryList(name_filters, QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
}

}  // namespace

QString home_folder() { return native(known_folder(KnownFolder::home)); }

QString local_app_data_folder() {
  const auto value = read_registry_string(
      RegistryRoot::current_user, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
      QStringLiteral("Local AppData"));
  return value ? value->trimmed() : QString();
}

std::optional<QStringList> list_subfolder_names(const QString &folder) {
  if (folder.isEmpty()) return std::nullopt;
  QString path = folder;
  // Drops one trailing separator; the size test keeps the root "/" whole.
  if (path.size() > 1 && path.endsWith(QDir::separator())) path.chop(1);
  const QFileInfo info(path);
  // A folder that cannot be listed gives nullopt, while a readable one without subfolders gives an
  // empty list.
  if (!info.isDir() || !info.isReadable()) return std::nullopt;
  QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                           QDir::NoSort);
  // The listing is unsorted, so the file system's order decides which names remain.
  if (names.size() > max_subfolder_names) names = names.mid(0, max_subfolder_names);
  return names;
}

// Looks at all names of a folder before entering any of them, then searches each child's whole
// tree before the next child. It returns the parent of "Mail", not "Mail" itself: for root/a/Mail
// the answer is root/a.
std::optional<QString> find_folder_with_mail(const QString &folder) {
  // Refuses short starting paths: "/srv/mail" has 9 characters and is not searched. Children are
  // longer than their parent, so the test matters only for the first call.
  if (folder.size() < 10) return std::nullopt;
  const auto names = list_subfolder_names(folder);
  if (!names) return std::nullopt;
  if (names->contains(QStringLiteral("Mail"), Qt::CaseInsensitive)) return folder;
  for (const QString &name : *names) {
    const QString child = folder + QDir::separator() + name;
    // Skips this child only; its siblings are still searched. Each level adds at least two
    // characters, so the limit also bounds the depth of the recursion.
    if (child.size() > max_search_path_length) continue;
    // A link may point back up the tree; following it could search without end.
    if (QFileInfo(child).isSymLink()) continue;
    if (auto found = find_folder_with_mail(child)) return found;
  }
  return std::nullopt;
}

QString windows8_mail_folder() {
  // 6 * 10 + 1 = 61, so version 6.2 (62) is the lowest that goes on. The code 0 of other systems
  // ends here too.
  if (windows_version_code() <= 61) return QString();
  QString base = native(local_app_data_known_folder());
  if (!base.isEmpty()) base += QDir::separator();
  // The size includes the separator just added, so an empty base and a bare "/" both end here.
  if (base.size() <= 2) return QString();

  const QString packages = base + native(QStringLiteral("Packages/"));
  const auto names = list_subfolder_names(packages);
  if (!names) return QString();
  QString package;
  // The package folder's name may go on after the prefix. The first match in listing order is
  // taken, even if it turns out to hold no mail.
  for (const QString &name : *names) {
    if (name.startsWith(QLatin1String(windows8_package_prefix), Qt::CaseInsensitive)) {
      package = name;
      break;
    }
  }
  if (package.isEmpty()) return QString();

  const QString root = packages + package + native(QStringLiteral("/LocalState/Indexed/LiveComm"));
  // find_folder_with_mail applies the length limit to children only, so the starting folder is
  // measured here.
  if (root.size() > max_search_path_length) return QString();
  const auto found = find_folder_with_mail(root);
  if (!found || found->size() < 10 || !exists(*found)) return QString();
  return *found;
}

// The result is never empty: without the registry value just the tail "/Microsoft/Windows Live
// Mail" is left. Test it with exists(), not for emptiness.
QString windows_live_mail_folder() {
  return local_app_data_folder() + native(QStringLiteral("/Microsoft/Windows Live Mail"));
}

QString windows_mail_folder() {
  const QString base = local_app_data_folder() + native(QStringLiteral("/Microsoft/Windows Mail"));
  return exists(base + native(QStringLiteral("/Local Folders"))) ? base : QString();
}

QString apple_mail_folder() { return home_folder() + QStringLiteral("/Library/Mail"); }

QString outlook2011_folder() {
  return home_folder() + QStringLiteral("/Documents/Microsoft User Data/Office 2011 Identities");
}

// Each result is a folder that contains profiles, not a profile itself: a container "X.Office"
// gives ".../X.Office/Outlook/Outlook 15 Profiles". outlook15_message_folders goes one level
// deeper to reach the profiles.
QStringList outlook15_profiles() {
  QStringList profiles;
  const QString group_containers = native(home_folder() + QStringLiteral("/Library/Group Containers"));
  if (!QFileInfo(group_containers).isDir()) return profiles;
  for (const QString &name : walk_subfolder_names(group_containers, {QStringLiteral("*.Office")})) {
    const QString profile =
        native(group_containers + QDir::separator() + name + QStringLiteral("/Outlook/Outlook 15 Profiles"));
    if (exists(profile)) profiles.append(profile);
  }
  return profiles;
}

bool has_outlook15_profiles() { return !outlook15_profiles().isEmpty(); }

// Each profile can add two folders, Message Sources before Messages; those that do not exist are
// left out.
QStringList outlook15_message_folders() {
  QStringList folders;
  for (const QString &profile : outlook15_profiles()) {
    for (const QString &name : walk_subfolder_names(profile)) {
      const QString sources = native(profile + QDir::separator() + name + QStringLiteral("/Data/Message Sources"));
      if (exists(sources)) {
        folders.append(sources);
        fprintf(stderr, "[Data/Message Sources] = %s\n", sources.toUtf8().constData());
      }
      const QString messages = native(profile + QDir::separator() + name + QStringLiteral("/Data/Messages"));
      if (exists(messages)) {
        folders.append(messages);
        fprintf(stderr, "[Data/Messages] = %s\n", messages.toUtf8().constData());
      }
    }
  }
  return folders;
}

QString installed_mail_client() {
  // Holds the lookup as a function pointer, so a client's folder is searched for only when its
  // turn comes.
  struct Client {
    const char *name;
    QString (*folder)();
    int button_width;
  };
  // The order is the priority: with both Windows 8 Mail and Windows Live Mail present, the first
  // one names the button and the width becomes 130.
  static const Client clients[] = {
      {windows8_mail_name, windows8_mail_folder, 130},
      {windows_live_mail_name, windows_live_mail_folder, 146},
      {windows_mail_name, windows_mail_folder, 118},
  };
  for (const Client &client : clients) {
    if (exists(client.folder())) {
      mail_button_width = client.button_width;
      return QString::fromLatin1(client.name);
    }
  }
  // Without a Windows client, the first Linux client found names the button.
  const QStringList linux_clients = linux_mail_clients_found();
  // Leaves mail_button_width untouched: still 130, or what an earlier call set.
  if (linux_clients.isEmpty()) return QString();
  mail_button_width = linux_clients.first() == QLatin1String(thunderbird_name) ? 160 : 118;
  return linux_clients.first();
}

// Collects every client found instead of stopping at the first, and lists Windows 8 Mail last of
// the Windows clients, unlike installed_mail_client.
QStringList mail_clients_to_add() {
  QStringList names;
  if (exists(windows_live_mail_folder())) names.append(QString::fromLatin1(windows_live_mail_name));
  if (exists(windows_mail_folder())) names.append(QString::fromLatin1(windows_mail_name));
  if (exists(windows8_mail_folder())) names.append(QString::fromLatin1(windows8_mail_name));
  names.append(linux_mail_clients_found());
  return names;
}

void replace_mail_client_names(QStringList &inputs) {
  // Each folder is taken as it comes, even empty; only the first entry of each name is replaced.
  const std::pair<const char *, QString> replacements[] = {
      {windows8_mail_name, windows8_mail_folder()},  {windows_live_mail_name, windows_live_mail_folder()},
      {windows_mail_name, windows_mail_folder()},    {apple_mail_name, apple_mail_folder()},
      {outlook2011_name, outlook2011_folder()},
  };
  // All five folders were looked up when the table was built, whether or not their names are in
  // the list. Names must match exactly; a second entry of the same name stays as text.
  for (const auto &[name, folder] : replacements) {
    const qsizetype at = inputs.indexOf(QString::fromLatin1(name));
    if (at >= 0) inputs[at] = folder;
  }
  // A Linux client's first entry becomes all its stores, in its place (nothing when none is left).
  for (const char *name : {thunderbird_name, evolution_name, kmail_name, local_mail_name}) {
    const qsizetype at = inputs.indexOf(QString::fromLatin1(name));
    if (at < 0) continue;
    // The optional always has a value here, since the loop runs over the names that
    // linux_mail_stores knows.
    const QStringList stores = *linux_mail_stores(QString::fromLatin1(name));
    inputs.removeAt(at);
    // Adding i keeps the stores in order. With [x, Evolution, y] and stores a and b, at is 1: the
    // removal leaves [x, y], the inserts at 1 and 2 give [x, a, b, y].
    for (qsizetype i = 0; i < stores.size(); ++i) inputs.insert(at + i, stores[i]);
  }
  // The placeholder stays where it is; the profiles' message folders go at the end.
  if (inputs.contains(QString::fromLatin1(outlook15_name)) && has_outlook15_profiles())
    inputs.append(outlook15_message_folders());
}
