#pragma once
// A made-up system for the mail-store and window tests: registry values, the reported version,
// the local application-data folder, a private home folder with its data and cache folders, and
// a spool file that is not there. Undone on destruction.
#include "platform/known_folders.h"
#include "qt_printers.h"
#include "platform/registry.h"
#include "platform/windows_version.h"
#include "sources/mail_store_locations.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

class FakeSystem {
 public:
  FakeSystem() : saved_home(qgetenv("HOME")) {
    EXPECT_TRUE(root.isValid());
    QDir().mkpath(home());
    qputenv("HOME", QFile::encodeName(home()));
    mail_button_width = 130;
    set_registry_lookup([this](RegistryRoot r, const QString &subkey, const QString &name) {
      std::optional<RegistryValue> value;
      const auto it = values.constFind(key(r, subkey, name));
      if (it == values.constEnd()) return value;
      QByteArray bytes;
      for (QChar c : *it) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
      value = RegistryValue{RegistryType::string, bytes + QByteArray(2, '\0')};
      return value;
    });
    set_os_version_query([this] { return version; });
    set_local_app_data_known_folder([this] { return known_local_app_data; });
    known_home = home();
    set_known_folder(KnownFolder::home, [this] { return known_home; });
    set_known_folder(KnownFolder::data_home, [this] { return known_home + "/.local/share"; });
    set_known_folder(KnownFolder::cache_home, [this] { return known_home + "/.cache"; });
    known_spool = path("spool/tester");
    set_known_folder(KnownFolder::mail_spool, [this] { return known_spool; });
  }

  ~FakeSystem() {
    set_registry_lookup({});
    set_os_version_query({});
    set_local_app_data_known_folder({});
    for (KnownFolder which : {KnownFolder::home, KnownFolder::data_home, KnownFolder::cache_home, KnownFolder::mail_spool})
      set_known_folder(which, {});
    qputenv("HOME", saved_home);
    mail_button_width = 130;
  }

  QString path(const QString &relative) const { return root.filePath(relative); }
  QString home() const { return path("home"); }

  // Creates the folder (and its parents) and returns its path.
  QString make_folder(const QString &relative) const {
    const QString folder = path(relative);
    EXPECT_TRUE(QDir().mkpath(folder)) << qPrintable(folder);
    return folder;
  }

  void set_registry_text(RegistryRoot r, const QString &subkey, const QString &name, const QString &text) {
    values.insert(key(r, subkey, name), text);
  }

  // "Local AppData" of the user's shell folders, as the registry holds it.
  void set_shell_local_app_data(const QString &text) {
    set_registry_text(RegistryRoot::current_user,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Local AppData", text);
  }

  void report_version(int major, int minor) { version = OsVersion{major, minor}; }

  QString known_local_app_data;
  // The home folder the known folders answer with (its .local/share and .cache with it), and the
  // spool file; a test may point them at a fixture tree.
  QString known_home;
  QString known_spool;

 private:
  static QString key(RegistryRoot r, const QString &subkey, const QString &name) {
    return QString::number(int(r)) + '|' + subkey + '|' + name;
  }

  QTemporaryDir root;
  QByteArray saved_home;
  QMap<QString, QString> values;
  std::optional<OsVersion> version;
};
