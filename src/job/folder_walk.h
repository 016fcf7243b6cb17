#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <unordered_set>

#include "convert/reader.h"

// What a walk does with each file's item; the item is the visitor's to keep (or move from).
using file_visitor = std::function<void(Item &item)>;

// What the walks of one job remember. Every folder is walked once a job: one reached again
// through a link (a loop back to an ancestor, or links that meet again further down) is not
// entered again. Used by one thread at a time.
class FolderWalk {
 public:
  // Each file found goes to visit; without one, to process_file.
  explicit FolderWalk(JobContext &job, file_visitor visit = {});
  FolderWalk(const FolderWalk &) = delete;
  FolderWalk &operator=(const FolderWalk &) = delete;

  // Walks a folder depth first, files before subfolders, handing each file's item on; folder is
  // rewritten to native form. origin stands for the folder itself: each file becomes
  // an item like it, its logical path origin's logical path, "/" and the file's path below the
  // folder. Names that are not valid UTF-8 are read through a link in the work folder (which
  // stays until the work folder goes at the end of the job); paths too long for the system
  // are reported and left.
  void walk(QString &folder, const Item &origin);
  // A folder chosen by the user (or a test): items are counted files with their real paths.
  void walk(QString &folder, void *addresses);

 private:
  struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId &) const = default;
  };
  struct FolderIdHash {
    size_t operator()(const FolderId &id) const;
  };

  // shown is the folder's path as the user knows it; folder may be a link standing for it.
  void walk_folder(const QString &folder, const QString &shown, const Item &origin);
  // A path made of folder and a name as it is on disk: folder/name, or a link to it.
  QString path_for(const QString &folder, const QByteArray &name, const QString &shown_name);

  JobContext &job;
  file_visitor visit;
  std::unordered_set<FolderId, FolderIdHash> walked;
  int name_links = 0;
};

// One walk of its own (tests, single folders).
void walkFolder(QString &folder, const Item &origin, JobContext &job);
void walkFolder(QString &folder, const Item &origin, JobContext &job, const file_visitor &visit);
void walkFolder(QString &folder, void *addresses, JobContext &job);
// The origin of a folder chosen by the user: its own path as logical path, nothing around it.
Item chosen_folder_origin(const QString &folder, void *addresses);
// Walks the folder a container was unpacked into: every file is a member of container.
void walk_container_folder(const QString &folder, const Item &container, JobContext &job);
// True when a walk hands every file directly in folder to the dispatch as it is: the folder is
// no mail store (whose files go by a filter or a kind of their own) and not one walks leave out.
bool walks_folder_plainly(const QString &folder);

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
