#pragma once
// Folders that the system names for the user: the Windows "known folders", and on Linux the
// home folder, the XDG data and cache folders and the user's mail spool file.
// Tests put their own answers in place.
#include <QString>
#include <functional>

// The local application-data folder, created by the system when missing; empty when there is none.
QString local_app_data_known_folder();

// Replaces the system's answer (for tests); an empty function restores it.
void set_local_app_data_known_folder(std::function<QString()> folder);

enum class KnownFolder {
  home,        // the user's home folder
  data_home,   // $XDG_DATA_HOME when it is an absolute path, else home/.local/share
  cache_home,  // $XDG_CACHE_HOME when it is an absolute path, else home/.cache
  mail_spool,  // the user's spool file: $MAIL when it is an absolute path, else /var/mail/<user>
};

// The folder (or file) as the system names it, native separators; empty when it has none.
QString known_folder(KnownFolder which);

// Replaces the system's answer for one of them (for tests); an empty function restores it.
void set_known_folder(KnownFolder which, std::function<QString()> folder);
