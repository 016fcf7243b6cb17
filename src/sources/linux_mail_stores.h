#pragma once
// Where the mail clients of Linux keep their messages below the user's home, found afresh on
// each call through the system's known folders. Each client is offered by its display name like
// the Windows and Mac clients, and each name stands for the client's store folders (or files).
#include <QString>
#include <QStringList>
#include <optional>

extern const char *const thunderbird_name;  // "Mozilla Thunderbird"
extern const char *const evolution_name;    // "Evolution"
extern const char *const kmail_name;        // "KMail"
extern const char *const local_mail_name;   // "Local mail"

// Thunderbird's profile folders: every profile of profiles.ini in each of its homes (the plain,
// the snap and the flatpak one), existing ones only, each once.
QStringList thunderbird_profiles();
// Each profile's Mail and ImapMail folders that exist.
QStringList thunderbird_stores();
// Evolution's local Maildir and its IMAP cache, those that exist.
QStringList evolution_stores();
// KMail's local Maildir, when it exists.
QStringList kmail_stores();
// ~/Mail, ~/mail, ~/Maildir, ~/mbox and the spool file, those that hold mail.
QStringList local_mail_stores();

// Display names of the Linux clients whose stores were found, in the order above.
QStringList linux_mail_clients_found();
// The stores a Linux client's display name stands for; nothing for any other name.
std::optional<QStringList> linux_mail_stores(const QString &name);

// Where the walk meets Thunderbird's store (a folder in a profile's Mail or ImapMail tree), the
// files without a '.' in their name are mailboxes; its side files are index, database and
// settings files, which hold no messages.
bool is_thunderbird_store_path(const QString &folder);
bool is_thunderbird_side_file(const QString &file_name);
// In Evolution's stores only the message folders hold messages; the rest are its databases.
bool is_evolution_store_path(const QString &folder);
