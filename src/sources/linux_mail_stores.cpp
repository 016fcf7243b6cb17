/*
 * Turns the display name of a Linux mail client into the folders or files where its messages lie,
 * and tells from a path or file name whether it belongs to Thunderbird or Evolution.
 * linux_mail_stores picks the lookup for a name; each lookup starts from known_folder and keeps
 * what it finds on disk. Thunderbird takes more steps: its homes lead to profiles.ini, that to the
 * profiles, and those to their mail folders. Nothing is cached, so two calls can differ when the
 * disk changes between them.
 */
#include "sources/linux_mail_stores.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "platform/known_folders.h"

const char *const thunderbird_name = "Mozilla Thunderbird";
const char *const evolution_name = "Evolution";
const char *const kmail_name = "KMail";
const char *const local_mail_name = "Local mail";

namespace {

// profiles.ini is a few lines; a larger file is no profile list.
constexpr qint64 kLargestProfileList = 1 << 20;
// How many entries a folder is searched through for a message before it counts as empty.
constexpr int kMostEntriesLookedAt = 10000;

QString below(const QString &folder, const char *relative) {
  return QDir::toNativeSeparators(QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(relative)));
}

bool is_folder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Compares canonical paths, so a link and its target count as one folder and the first spelling
// stays: with ~/mail linked to ~/Mail only ~/Mail is kept. Missing folders must be turned away
// first, because their canonical path is empty and would prove nothing.
void append_folder_once(QStringList &list, const QString &folder) {
  if (!is_folder(folder)) return;
  const QString native = QDir::toNativeSeparators(QDir::cleanPath(folder));
  const QString canonical = QFileInfo(native).canonicalFilePath();
  for (const QString &seen : std::as_const(list))
    if (QFileInfo(seen).canonicalFilePath() == canonical) return;
  list.append(native);
}

QStringList thunderbird_homes() {
  const QString home = known_folder(KnownFolder::home);
  if (home.isEmpty()) return {};
  return {below(home, ".thunderbird"), below(home, "snap/thunderbird/common/.thunderbird"),
          below(home, ".var/app/org.mozilla.Thunderbird/.thunderbird")};
}

// The Path of every [Profile...] section, made absolute (IsRelative=1 means below the home).
QStringList profiles_listed_in(const QString &thunderbird_home) {
  QFile file(thunderbird_home + QStringLiteral("/profiles.ini"));
  // The isFile test keeps a folder or a named pipe of this name from being opened; opening a pipe
  // could wait without end.
  if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.read(kLargestProfileList);
  QStringList profiles;
  bool in_profile = false;
  QString path;
  bool relative = true;
  // Runs when a section is over, since Path and IsRelative may come in either order. "Path=ab"
  // with "IsRelative=1" gives "<home>/ab"; with "IsRelative=0" the path is kept as written. A
  // section without IsRelative counts as relative.
  const auto end_section = [&] {
    if (in_profile && !path.isEmpty())
      profiles.append(relative ? thunderbird_home + QLatin1Char('/') + path : path);
    path.clear();
    relative = true;
  };
  for (const QByteArray &raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Must come before in_profile changes: it still needs the flag of the section that ends
      // here.
      end_section();
      in_profile = line.startsWith(QLatin1String("[Profile"), Qt::CaseInsensitive);
      continue;
    }
    // Splits at the first '=', so a path may itself contain one.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (!in_profile || equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (key.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0) path = value;
    if (key.compare(QLatin1String("IsRelative"), Qt::CaseInsensitive) == 0) relative = value != QLatin1String("0");
  }
  // No header follows the last section, so it is closed by hand; otherwise the last profile would
  // be lost.
  end_section();
  return profiles;
}

// True when the folder holds a file with something in it, at any depth (hidden ones too).
bool folder_holds_mail(const QString &folder) {
  if (!is_folder(folder)) return false;
  // Without the FollowSymlinks flag the iterator does not enter linked folders, so a link up the
  // tree cannot make it loop.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  for (int looked = 0; it.hasNext() && looked < kMostEntriesLookedAt; ++looked) {
    it.next();
    if (it.fileInfo().size() > 0) return true;
  }
  return false;
}

bool file_holds_mail(const QString &path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > 0;
}

}  // namespace

QStringList thunderbird_profiles() {
  QStringList profiles;
  for (const QString &home : thunderbird_homes())
    for (const QString &profile : profiles_listed_in(home)) append_folder_once(profiles, profile);
  return profiles;
}

// A profile with neither folder adds nothing, so such profiles alone leave Thunderbird out of
// linux_mail_clients_found.
QStringList thunderbird_stores() {
  QStringList stores;
  for (const QString &profile : thunderbird_profiles()) {
    append_folder_once(stores, below(profile, "Mail"));
    append_folder_once(stores, below(profile, "ImapMail"));
  }
  return stores;
}

// Existence is enough here; unlike local_mail_stores, nothing looks for a message inside.
QStringList evolution_stores() {
  QStringList stores;
  append_folder_once(stores, below(known_folder(KnownFolder::data_home), "evolution/mail/local"));
  append_folder_once(stores, below(known_folder(KnownFolder::cache_home), "evolution/mail"));
  return stores;
}

QStringList kmail_stores() {
  QStringList stores;
  append_folder_once(stores, below(known_folder(KnownFolder::data_home), "local-mail"));
  return stores;
}

QStringList local_mail_stores() {
  QStringList stores;
  const QString home = known_folder(KnownFolder::home);
  if (!home.isEmpty()) {
    for (const char *name : {"Mail", "mail", "Maildir"})
      if (folder_holds_mail(below(home, name))) append_folder_once(stores, below(home, name));
    // mbox and the spool are files, which append_folder_once would refuse, so they are appended
    // directly.
    if (file_holds_mail(below(home, "mbox"))) stores.append(below(home, "mbox"));
  }
  const QString spool = known_folder(KnownFolder::mail_spool);
  if (!spool.isEmpty() && file_holds_mail(spool)) stores.append(QDir::toNativeSeparators(spool));
  return stores;
}

QStringList linux_mail_clients_found() {
  QStringList names;
  // The optional may be dereferenced because linux_mail_stores has a branch for each of these four
  // names. A name added here needs a branch there too.
  for (const char *name : {thunderbird_name, evolution_name, kmail_name, local_mail_name})
    if (!linux_mail_stores(QString::fromLatin1(name))->isEmpty()) names.append(QString::fromLatin1(name));
  return names;
}

// A known client without stores gives an empty list, any other name gives nullopt. The comparison
// is exact, case included.
std::optional<QStringList> linux_mail_stores(const QString &name) {
  if (name == QLatin1String(thunderbird_name)) return thunderbird_stores();
  if (name == QLatin1String(evolution_name)) return evolution_stores();
  if (name == QLatin1String(kmail_name)) return kmail_stores();
  if (name == QLatin1String(local_mail_name)) return local_mail_stores();
  return std::nullopt;
}

bool is_thunderbird_store_path(const QString &folder) {
  const QString path = QDir::fromNativeSeparators(folder);
  // The profile is the folder above the last Mail or ImapMail element of the path.
  qsizetype at = -1;
  // For "/h/.thunderbird/ab/Mail/Local Folders" the match is at 18, so the profile is
  // "/h/.thunderbird/ab". The name must end at a '/' or at the end of the path, so "/Mailbox" does
  // not match.
  for (const char *store : {"/Mail", "/ImapMail"}) {
    const QString name = QLatin1String(store);
    for (qsizetype found = path.indexOf(name); found >= 0; found = path.indexOf(name, found + 1)) {
      const qsizetype end = found + name.size();
      if (end == path.size() || path[end] == QLatin1Char('/')) at = std::max(at, found);
    }
  }
  // -1 means no match; 0 means the path starts with the store folder and has no profile above it.
  if (at <= 0) return false;
  const QString profile = path.left(at);
  // Profiles may lie anywhere (profiles.ini names absolute paths); every one has its prefs.js.
  return profile.contains(QLatin1String("/.thunderbird/")) || QFileInfo(profile + QStringLiteral("/prefs.js")).isFile();
}

bool is_evolution_store_path(const QString &folder) {
  const QString path = QDir::fromNativeSeparators(folder);
  // The first test takes folders below the store, the second the store itself;
  // "/evolution/mailbox" passes neither.
  return path.contains(QLatin1String("/evolution/mail/")) || path.endsWith(QLatin1String("/evolution/mail"));
}

bool is_thunderbird_side_file(const QString &file_name) {
  // Only the part after the last dot counts, in any case: "Inbox.MSF" gives "msf" and is a side
  // file, "Inbox" has no dot and is not.
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString suffix = file_name.mid(dot + 1).toLower();
  for (const char *side : {"msf", "sqlite", "json", "dat", "sqlite-wal", "sqlite-shm", "sqlite-journal"})
    if (suffix == QLatin1String(side)) return true;
  return false;
}
