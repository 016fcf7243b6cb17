#pragma once
// Unpacking archive entries without letting any of them reach outside the folder.
#include <QString>

#include "convert/unpack_budget.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

struct archive;

// Creates folder (and missing parents) for us alone and opens it. A folder already
// there is used only if it is ours and private, never through a link. The descriptor, or -1.
int open_private_folder(const QString &folder);

struct ExtractBounds {
  // Unpacking stops when this passes; empty for no bound.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Every byte written is taken from it first; null for no bound.
  UnpackBudget *budget = nullptr;
  // A nonzero stop request ends unpacking within one block.
  const std::atomic<int> *stop = nullptr;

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

// Writes every regular file and folder entry of reader below folder_fd, as private
// files (0600) and folders (0700); an existing file of the same name is replaced. Names
// are written as UTF-8 (entry_name_as_utf8) and kept inside the folder by leaving out the
// parts that lead elsewhere (contained_entry_parts). Links, devices and other special
// entries and paths too long for the system are skipped; an entry that fails to unpack
// is skipped and its partial file removed. folder_path is folder_fd's path, used to
// measure full path lengths. Every byte written is taken from the unpack budget first;
// when it runs out the current file is cut there and unpacking stops.
ExtractEnd extract_entries(archive *reader, int folder_fd, const QString &folder_path, const ExtractBounds &bounds = {});

// Writes the contents of every regular file entry, one after another, into fd (taken
// from the unpack budget, cut where it runs out). A damaged entry keeps what was read.
ExtractEnd write_entry_contents(archive *reader, int fd, const ExtractBounds &bounds = {});
