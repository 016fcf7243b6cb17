/*
 * Reads an Outlook data file through libpff and hands its items on one by one. read_pst compares
 * the file's length with its header, opens it and gives the root folder to FileWalk, which goes
 * down the folder tree depth first on a stack of its own instead of by recursion. A folder's items
 * are read when it is entered, before its subfolders. The walk and read_pst_message share one
 * PstReading, whose count of damaged parts shows which items failed. Damage is reported and the
 * walk goes on; the result is done even on failure, so no later row is tried.
 */
#include "convert/file_dispatch.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <vector>

#include "convert/pff_values.h"
#include "convert/pst_header.h"
#include "convert/pst_message.h"
#include "convert/readers.h"
#include "util/qt_files.h"
#include "util/text_format.h"

namespace {

constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kTopOfFolders = 0x35E0;  // the message store's entry identifier of the mail folders' top
constexpr size_t kLongestFolderName = 4096;
// Folders nest no deeper in practice; a file that claims more is not followed further.
constexpr size_t kDeepestFolder = 300;

QString grouped(qint64 number) {
  char buf[32];
  return QString::fromLatin1(format_grouped_count(number, buf, sizeof buf));
}

// Looks in the folder's first record set only. simplified() turns line breaks and runs of blanks
// into single spaces, which keeps the name on one status line. Empty on failure; enter() then puts
// "(no name)" in its place.
QString folder_name(libpff_item_t *folder) {
  libpff_record_set_t *set = nullptr;
  if (pff().item_get_record_set_by_index(folder, 0, &set, nullptr) != 1 || !set) return {};
  libpff_record_entry_t *entry = find_entry(set, kDisplayName);
  uint32_t value_type = 0;
  if (!entry || pff().record_entry_get_value_type(entry, &value_type, nullptr) != 1) return {};
  return QString::fromUtf8(entry_text(entry, value_type, kLongestFolderName)).simplified();
}

uint32_t identifier_of(libpff_item_t *item) {
  uint32_t identifier = 0;
  pff().item_get_identifier(item, &identifier, nullptr);
  return identifier;
}

// The folder the user sees as the top of the file ("Top of Personal Folders"): its name is left
// out of paths, as Outlook leaves it out. 0 when the file does not say.
uint32_t top_folder_identifier(libpff_file_t *file) {
  libpff_item_t *raw = nullptr;
  if (pff().file_get_message_store(file, &raw, nullptr) != 1 || !raw) return 0;
  // Wrapped at once, so that the early returns below release the store.
  const PffItem store(raw);
  libpff_record_set_t *set = nullptr;
  if (pff().item_get_record_set_by_index(store.get(), 0, &set, nullptr) != 1 || !set) return 0;
  libpff_record_entry_t *entry = find_entry(set, kTopOfFolders);
  if (!entry) return 0;
  // An entry identifier: 4 flag bytes, 16 bytes of provider, then the folder's own number.
  const std::optional<std::string> bytes = entry_bytes(entry, 64);
  // 4 + 16 + 4 bytes make 24; an entry of any other length counts as not saying.
  if (!bytes || bytes->size() != 24) return 0;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes->data()) + 20;
  // Lowest byte first: 22 80 00 00 (hex) gives 0x8022.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A folder with subfolders still to read. next is the index of the one to read next, so the walk
// can go down into a child and later resume here.
struct FolderVisit {
  PffItem folder;
  QString path;  // within the file, "Inbox/Projects"; empty for the top
  int sub_folders = 0;
  int next = 0;
};

class FileWalk {
 public:
  FileWalk(libpff_file_t *file, PstReading &reading) : file_(file), reading_(reading) {}

  void run(PffItem root) {
    // Must be known before the first enter(), which compares folders with it.
    top_ = top_folder_identifier(file_);
    enter(std::move(root), QString(), true);
    while (!stack_.empty() && !reading_.job.stopping()) {
      FolderVisit &visit = stack_.back();
      if (visit.next >= visit.sub_folders) {
        stack_.pop_back();
        continue;
      }
      // Advanced before the read, so a subfolder that fails is passed over instead of being tried
      // again without end.
      const int index = visit.next++;
      libpff_item_t *raw = nullptr;
      if (pff().folder_get_sub_folder(visit.folder.get(), index, &raw, nullptr) != 1 || !raw) {
        damage(QStringLiteral("subfolder %1 of %2 in folder %3 could not be read")
                   .arg(grouped(index + 1), grouped(visit.sub_folders), shown(visit.path)));
        continue;
      }
      // Copied because enter() may grow stack_, which moves its elements and leaves visit and its
      // path dangling. Don't use visit after that call.
      const QString parent = visit.path;
      enter(PffItem(raw), parent, false);
    }
  }

  int damage_count() const { return damages_; }

 private:
  static QString shown(const QString &path) { return path.isEmpty() ? QStringLiteral("(top)") : path; }

  void damage(const QString &where) {
    ++damages_;
    reading_.job.say(QStringLiteral("Outlook data file damaged: %1: %2")
                         .arg(elide_path(reading_.file.logical_path), where));
  }

  // Takes ownership of folder: it is pushed when it has subfolders to visit and freed on return
  // otherwise. A folder "Projects" under "Inbox" gets the path "Inbox/Projects"; the root and the
  // top folder add nothing, so their children start the path.
  void enter(PffItem folder, const QString &parent, bool is_root) {
    QString path = parent;
    if (!is_root && identifier_of(folder.get()) != top_) {
      QString name = folder_name(folder.get());
      if (name.isEmpty()) name = QStringLiteral("(no name)");
      path = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
    }
    // A name added above is never empty, so a path equal to the parent's means that the folder was
    // left out of it.
    read_messages(folder.get(), path, !is_root && path != parent);
    int sub_folders = 0;
    if (pff().folder_get_number_of_sub_folders(folder.get(), &sub_folders, nullptr) != 1) {
      damage(QStringLiteral("the subfolders of folder %1 could not be read").arg(shown(path)));
      return;
    }
    if (sub_folders <= 0) return;
    // Tested before the push, so the stack never holds more than 300 folders. The items of this
    // folder have been read by now; only what lies below it is dropped.
    if (stack_.size() >= kDeepestFolder) {
      damage(QStringLiteral("folders nested deeper than %1 levels below %2 were not read")
                 .arg(kDeepestFolder)
                 .arg(shown(path)));
      return;
    }
    stack_.push_back({std::move(folder), path, sub_folders, 0});
  }

  void read_messages(libpff_item_t *folder, const QString &path, bool named) {
    int count = 0;
    if (pff().folder_get_number_of_sub_messages(folder, &count, nullptr) != 1) {
      damage(QStringLiteral("the items of folder %1 could not be read").arg(shown(path)));
      return;
    }
    // The unnamed top folders get a line only when they hold items themselves.
    if (named || count > 0)
      reading_.job.say(QStringLiteral("Processing folder: %1 (%2 items)").arg(shown(path), grouped(count)));
    // For mail.pst and the folder Inbox/Projects this gives "mail.pst!/Inbox/Projects/"; for the
    // top just "mail.pst!/".
    const QString parent = reading_.file.logical_path + QStringLiteral("!/") +
                           (path.isEmpty() ? QString() : path + QLatin1Char('/'));
    int unreadable = 0, first_unreadable = 0;
    for (int i = 0; i < count && !reading_.job.stopping(); ++i) {
      libpff_item_t *raw = nullptr;
      // read_pst_message reports trouble by raising this counter, so comparing it before and after
      // shows whether this item was affected.
      const int damaged_before = reading_.damaged_parts;
      if (pff().folder_get_sub_message(folder, i, &raw, nullptr) != 1 || !raw) {
        ++reading_.damaged_parts;
      } else {
        const PffItem message(raw);
        read_pst_message(message.get(), parent, reading_.file.depth, reading_);
      }
      // An item counts once however many of its parts are damaged. The old value of unreadable is
      // tested, so the first hit alone sets the position, counted from 1: with indexes 2 and 6
      // damaged, unreadable is 2 and first_unreadable 3.
      if (reading_.damaged_parts != damaged_before && unreadable++ == 0) first_unreadable = i + 1;
    }
    // One line for the folder, not one for each item, so a badly damaged file does not flood the
    // status.
    if (unreadable > 0)
      damage(QStringLiteral("%1 of %2 items in folder %3 could not be read in full (the first is item %4)")
                 .arg(grouped(unreadable), grouped(count), shown(path), grouped(first_unreadable)));
  }

  libpff_file_t *file_;
  PstReading &reading_;
  uint32_t top_ = 0;
  std::vector<FolderVisit> stack_;
  int damages_ = 0;
};

// A file shorter than its header says was cut (a copy that stopped, a full disk): the library
// reads what is left, often without complaint, so the cut is reported here.
void report_cut_file(const Item &item, JobContext &job) {
  QFile file(item.path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray head = file.read(kPstHeaderSize);
  const std::optional<PstHeader> header =
      read_pst_header({reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())});
  // Only a shorter file is reported; one longer than stated passes. Without a header that can be
  // read there is nothing to compare.
  if (header && uint64_t(file.size()) < header->stated_size)
    job.say(QStringLiteral("Outlook data file cut short: %1: %2 of %3 bytes are there")
                .arg(elide_path(item.logical_path), grouped(file.size()), grouped(qint64(header->stated_size))));
}

// A private folder for this file's attachments inside the worker's work folder.
QString make_attachment_folder(JobContext &job) {
  // This call also makes the worker's folder on first use, so it has to come before work_folder is
  // read below.
  if (job.usable_work_folder().isEmpty()) return {};
  // mkdtemp overwrites the X's in place, hence a buffer of our own that can be written to.
  QByteArray pattern = QFile::encodeName(job.work_folder + QStringLiteral("/pst-XXXXXX"));
  if (!mkdtemp(pattern.data())) return {};
  return QFile::decodeName(pattern);
}

}  // namespace

ReadResult read_pst(Item &item, JobContext &job) {
  // Comes before the module check, so a cut is reported even when libpff is not there.
  report_cut_file(item, job);
  // Without its module no Outlook data file can be read.
  if (!libpff_calls()) return ReadResult::done;
  libpff_file_t *raw_file = nullptr;
  if (pff().file_initialize(&raw_file, nullptr) != 1) return ReadResult::done;
  if (pff().file_open(raw_file, QFile::encodeName(item.path).constData(), LIBPFF_OPEN_READ, nullptr) != 1) {
    // Freed by hand, since PffFile takes the handle over only after a successful open.
    pff().file_free(&raw_file, nullptr);
    job.say(QStringLiteral("Not an Outlook data file, or too damaged to open: %1").arg(elide_path(item.logical_path)));
    return ReadResult::done;
  }
  // Declared before walk and so destroyed after it: folders still on the stack after a stop are
  // released while the file is open.
  const PffFile file(raw_file);
  libpff_item_t *raw_root = nullptr;
  if (pff().file_get_root_folder(file.get(), &raw_root, nullptr) != 1 || !raw_root) {
    job.say(QStringLiteral("Outlook data file damaged: %1: no folder could be read").arg(elide_path(item.logical_path)));
    return ReadResult::done;
  }
  PstReading reading{job, item, make_attachment_folder(job)};
  FileWalk walk(file.get(), reading);
  walk.run(PffItem(raw_root));
  // A stop only ends the loop in run(), so the attachments are removed in that case too.
  if (!reading.attachment_folder.isEmpty()) remove_folder_tree(reading.attachment_folder);
  return ReadResult::done;
}
