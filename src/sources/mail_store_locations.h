#pragma once
// Where mail clients keep their messages, and how their display names become folders.
// Every lookup is made afresh on each call; a failed lookup gives an empty answer, never a message.
#include <QString>
#include <QStringList>
#include <optional>

// Display names as they stand in the input list.
extern const char *const windows8_mail_name;        // "Windows 8 Mail"
extern const char *const windows_live_mail_name;    // "Windows Live Mail"
extern const char *const windows_mail_name;         // "Windows Mail"
extern const char *const apple_mail_name;           // "Apple Mail"
extern const char *const outlook2011_name;          // "Microsoft Outlook 2011 for Mac"
extern const char *const outlook15_name;            // "Microsoft Outlook for Mac"

// Width of the main window's mail button; 130 until installed_mail_client finds a client.
extern int mail_button_width;

// The user's home folder in native form.
QString home_folder();
// "Local AppData" of the user's shell folders in the registry, trimmed; empty when missing.
QString local_app_data_folder();
// Names (not paths) of the folder's subfolders, hidden ones included, in listing order, at most 1023;
// none when the folder cannot be listed.
std::optional<QStringList> list_subfolder_names(const QString &folder);
// The first folder, depth first from the given one, that has a direct subfolder named "Mail" (any case).
std::optional<QString> find_folder_with_mail(const QString &folder);

QString windows8_mail_folder();      // empty when not found
QString windows_live_mail_folder();  // not tested for existence
QString windows_mail_folder();       // empty unless the store has its Local Folders
QString apple_mail_folder();         // not tested for existence
QString outlook2011_folder();        // not tested for existence
QStringList outlook15_profiles();
bool has_outlook15_profiles();
QStringList outlook15_message_folders();

// Display name of the installed Windows mail client, else of the first Linux mail client found
// (linux_mail_stores.h); empty when none; sets mail_button_width.
QString installed_mail_client();

// The display names that Add mail puts into the list: each Windows mail client whose store
// exists, then each Linux mail client found.
QStringList mail_clients_to_add();

// Start's replacement of mail-client display names in a copy of the input list. The first entry
// of a Linux client's name is replaced by all its stores.
void replace_mail_client_names(QStringList &inputs);
