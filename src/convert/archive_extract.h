#pragma once
// Unpacking archive entries without letting any of them reach outside the folder.
#include <QString>

#include "convert/unpack_budget.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct archive;

// Creates folder (and missing parents) for us alone and opens it. A folder already
// there is used only if it is ours and private, never through a link. The descriptor, or -1.
int open_private_folder(const QString &folder);

class MembersInMemory;

struct ExtractBounds {
  // Unpacking stops when this passes; empty for no bound.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Every byte written is taken from it first; null for no bound.
  UnpackBudget *budget = nullptr;
  // A nonzero stop request ends unpacking within one block.
  const std::atomic<int> *stop = nullptr;
  // Where the entries it wants are read from memory instead of written; null: every entry is written.
  MembersInMemory *memory = nullptr;

  bool take(int64_t count) const { return !budget || budget->take(count); }
  // True when the deadline has passed or a stop was requested.
  bool ended() const {
    return (stop && stop->load(std::memory_order_relaxed) != 0) ||
           (deadline && std::chrono::steady_clock::now() >= *deadline);
  }
};

// How unpacking ended.
enum class ExtractEnd {
  complete,  // every entry read to its end
  damaged,   // an entry, a header or the archive's rest could not be read; the others were
  cut,       // the budget, the stop request or the deadline ended it
};

// How copying one entry's data ended. entry_failed: this entry is unreadable, the next may not
// be; broken: nothing more can be read; cut: the budget, the deadline or the disk ended it.
enum class EntryCopy { complete, entry_failed, broken, cut };

// One archive's entries in order, as extract_entries takes them from any archive library.
class ArchiveEntries {
 public:
  // An entry to write, one to pass over (its header was unreadable), the end, or a header past
  // which nothing more can be read.
  enum class Next { entry, skip, end, broken };
  struct Entry {
    std::string name;  // as stored; made UTF-8 and kept inside the folder by the writer
    bool is_folder = false;
    bool is_plain_file = false;  // not a link, device, fifo or second name of another entry
  };
  // Where an entry's data goes, piece by piece.
  class Data {
   public:
    virtual ~Data() = default;
    // count bytes of data, or zeros when data is null (a hole in a sparse entry), each piece
    // taken from the budget first; false when the budget, the bounds or the disk end it.
    virtual bool put(const char *data, int64_t count, const ExtractBounds &bounds) = 0;
  };
  virtual ~ArchiveEntries() = default;
  virtual Next next(Entry &entry) = 0;
  // Hands the current entry's data to out.
  virtual EntryCopy copy_data(Data &out, const ExtractBounds &bounds) = 0;
};

// Entries read from memory instead of being written and walked: a container's text members
// (the XML of an office document) cost more in creating, walking and removing their files than
// in reading them.
class MembersInMemory {
 public:
  // Larger entries are always written.
  static constexpr int64_t kLargestEntry = int64_t{4} << 20;
  virtual ~MembersInMemory() = default;
  // Whether the entry whose name has these parts (as it would be written below the folder) is
  // read from memory, going by its name alone.
  virtual bool wants(const std::vector<std::string> &parts) = 0;
  // Reads its bytes (all of them, or what came before a cut); false when it must be a file after
  // all (its first bytes say a reader of its own takes it), nothing read then.
  virtual bool read(const std::vector<std::string> &parts, const char *bytes, size_t size) = 0;
};

// Writes count bytes of data into fd (zeros when data is null, for a hole in a sparse entry) in
// pieces, each taken from the budget first, so a cut falls within one piece of the limit. False
// when the budget, the bounds or the disk end it.
bool write_entry_bytes(int fd, const char *data, int64_t count, const ExtractBounds &bounds);

// Writes every regular file and folder entry of entries below folder_fd, as private
// files (0600) and folders (0700); an existing file of the same name is replaced. Names
// are written as UTF-8 (entry_name_as_utf8) and kept inside the folder by leaving out the
// parts that lead elsewhere (contained_entry_parts). Links, devices and other special
// entries and paths too long for the system are skipped; an entry that fails to unpack
// is skipped and its partial file removed. folder_path is folder_fd's path, used to
// measure full path lengths. Every byte written is taken from the unpack budget first;
// when it runs out the current file is cut there and unpacking stops. Plain files that
// bounds.memory wants are handed to it instead of written, when they fit kLargestEntry; they are
// charged to the budget as if written.
ExtractEnd extract_entries(ArchiveEntries &entries, int folder_fd, const QString &folder_path,
                           const ExtractBounds &bounds = {});
// The same for an archive opened through libarchive.
ExtractEnd extract_entries(archive *reader, int folder_fd, const QString &folder_path, const ExtractBounds &bounds = {});

// Writes the contents of every regular file entry, one after another, into fd (taken
// from the unpack budget, cut where it runs out). A damaged entry keeps what was read.
ExtractEnd write_entry_contents(archive *reader, int fd, const ExtractBounds &bounds = {});
