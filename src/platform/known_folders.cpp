/*
 * Answers each folder query from a replacement function when one is set, otherwise from
 * environment variables, Qt and the user database. Nothing is cached, so a changed variable or
 * replacement takes effect on the next call. The replacements are process-wide state held without
 * a lock.
 */
#include "known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QtGlobal>
#include <array>

namespace {

std::function<QString()> &folder_override() {
  static std::function<QString()> folder;
  return folder;
}

// Indexed by the enumerator's value, so the size must grow with KnownFolder or the lookup runs
// past the end.
std::array<std::function<QString()>, 4> &overrides() {
  static std::array<std::function<QString()>, 4> list;
  return list;
}

// An XDG variable counts only when it holds an absolute path.
QString xdg_folder(const char *variable, const char *fallback_below_home) {
  const QString value = qEnvironmentVariable(variable);
  if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  // Home is asked through known_folder, so replacing it moves this fallback too: with home /tmp/h,
  // the cache folder becomes /tmp/h/.cache.
  return QDir::cleanPath(known_folder(KnownFolder::home) + QLatin1Char('/') + QLatin1String(fallback_below_home));
}

QString user_name() {
  const QString name = qEnvironmentVariable("USER");
  if (!name.isEmpty()) return name;
  // The user database may hold no entry for this uid; the empty name then yields no spool file.
  const struct passwd *entry = getpwuid(getuid());
  return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString system_answer(KnownFolder which) {
  switch (which) {
    case KnownFolder::home:
      return QDir::toNativeSeparators(QDir::homePath());
    case KnownFolder::data_home:
      return xdg_folder("XDG_DATA_HOME", ".local/share");
    case KnownFolder::cache_home:
      return xdg_folder("XDG_CACHE_HOME", ".cache");
    case KnownFolder::mail_spool: {
      const QString mail = qEnvironmentVariable("MAIL");
      if (QDir::isAbsolutePath(mail)) return QDir::cleanPath(mail);
      const QString user = user_name();
      // A name that could climb out of the spool folder names no spool file.
      if (user.isEmpty() || user.contains(QLatin1Char('/')) || user.startsWith(QLatin1Char('.'))) return {};
      return QStringLiteral("/var/mail/") + user;
    }
  }
  return {};
}

}  // namespace

QString local_app_data_known_folder() {
  if (folder_override()) return folder_override()();
  return QString();  // no such known folder here
}

void set_local_app_data_known_folder(std::function<QString()> folder) { folder_override() = std::move(folder); }

QString known_folder(KnownFolder which) {
  const auto &replacement = overrides()[static_cast<size_t>(which)];
  // An empty function tests false, so clearing a slot brings the system's answer back.
  return replacement ? replacement() : system_answer(which);
}

void set_known_folder(KnownFolder which, std::function<QString()> folder) {
  overrides()[static_cast<size_t>(which)] = std::move(folder);
}
