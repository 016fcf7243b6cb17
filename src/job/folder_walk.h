#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "convert/reader.h"

// Walks a folder depth first, files before subfolders, handing each file to process_file;
// folder is rewritten to native form. origin stands for the folder itself: each file becomes an
// item like it, its logical path origin's logical path, "/" and the file's path below the folder.
// A folder that is already being walked further up (reached again through a link) is not
// entered a second time.
void walkFolder(QString &folder, const Item &origin, JobContext &job);
// The same, handing each file's item to visit instead of process_file.
using file_visitor = std::function<void(Item &item)>;
void walkFolder(QString &folder, const Item &origin, JobContext &job, const file_visitor &visit);
// A folder chosen by the user (or a test): items are counted files with their real paths.
void walkFolder(QString &folder, void *addresses, JobContext &job);
// The origin of a folder chosen by the user: its own path as logical path, nothing around it.
Item chosen_folder_origin(const QString &folder, void *addresses);
// Walks the folder a container was unpacked into: every file is a member of container.
void walk_container_folder(const QString &folder, const Item &container, JobContext &job);

// Mail-client stores recognised by a folder's own path; several may hold at once.
struct StoreKinds {
  bool apple_mail = false;
  bool outlook2011 = false;
  bool outlook15 = false;
  bool windows8_mail = false;
  bool windows_live_mail = false;
  bool windows_mail = false;
  bool thunderbird = false;  // a profile's Mail or ImapMail tree
  bool evolution = false;    // only its message folders are read
};

StoreKinds store_kinds_of(const QString &folder);
// File-name wildcards for the folder's files, decided by the first kind that holds.
QStringList store_name_filters(const StoreKinds &kinds);
// The per-file suffix test of the stores that carry one.
bool store_accepts_suffix(const StoreKinds &kinds, const QString &file_name);
// The kind the dispatch reads a file of the folder by, where its store says more than its name:
// "mbox" for a Thunderbird file without a '.' in its name, "eml" for a message of a Maildir, of
// Evolution's cache or of an MH folder; empty otherwise.
QString store_kind_hint(const StoreKinds &kinds, bool message_folder, const QString &folder, const QString &file_name);
// Hidden subfolders are not walked, except where mail is kept in them: the folders of a
// Maildir++ (below a Maildir) and KMail's ".<name>.directory" subfolder lists.
bool walks_hidden_subfolder(const QString &folder, const QString &name);
// System folders never walked (with all they contain).
bool is_excluded_folder(const QString &folder);
