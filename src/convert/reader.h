#pragma once
// What every reader in convert/ is handed: the item it reads and the context of the job that
// reads it. A reader turns its item into text for the engine, into more items for the dispatch
// (members, attachments, messages), or hands addresses to the sink; it reaches for no global.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "convert/unpack_budget.h"
#include "engine/engine_callbacks.h"

class FileReadAhead;

// One thing the job reads: a file on disk, or something taken out of a container.
struct Item {
  // Where its bytes are now: the file itself, or a file in one of our private folders.
  QString path;
  // What the user knows it as: the real path, or the container's logical path, "!/" and the
  // name within it (backup.tar.gz!/docs/report.docx!/word/document.xml).
  QString logical_path;
  // The extension the dispatch goes by; empty means "from path" (an attachment saved under a
  // private name keeps the extension of its own file name here).
  QString kind_hint;
  // Size in bytes as found, before any conversion (set by process_file).
  int64_t size = 0;
  // Containers around this item (0 for a file on disk).
  int depth = 0;
  // False for files chosen directly or found in a chosen folder; true for anything taken out
  // of a container. Only the former are counted.
  bool inside_archive = false;
  // The address sink's context for this item's addresses (the job's or the file's set).
  void *addresses = nullptr;
};

// What a job shares with the readers it drives. Filled by the job; every worker has its own
// copy (its own work folder), the shared parts are safe to use from any worker.
struct JobContext {
  // Stop request: nonzero ends the job. Readers check it between pieces of work.
  const std::atomic<int> *stop = nullptr;
  // Status sink: one whole line a call, from any worker.
  std::function<void(const QString &)> status;
  // Address sink: the callback every address goes to, with the item's `addresses` context.
  email_callback add = nullptr;
  // What unpacking and decompression may still write during this job.
  UnpackBudget *budget = nullptr;
  // This worker's private folder for converted single files, once made; empty otherwise.
  QString work_folder;
  // Where the worker's folder is made on first use, when it has none yet: most files need no
  // folder, and one made and removed for nothing costs the file system most of a millisecond.
  QString work_folder_parent;
  // Threads a large plain file may be scanned on beside the worker reading it (the job's other
  // workers' share of the cores).
  int scan_helpers = 0;
  // Containers nest at most this deep; deeper ones are reported and left packed.
  int max_depth = 16;
  // Walks a folder a container was unpacked into, dispatching each file in it as a member of
  // container (logical path container!/relative name, depth + 1, inside_archive true).
  std::function<void(const QString &folder, const Item &container)> walk_members;
  // True when that walk hands every file directly in folder to the dispatch as it is (no mail
  // store there, not a folder the walk leaves out): such members may be read from memory
  // instead of being unpacked. Unset: every member is unpacked and walked.
  std::function<bool(const QString &folder)> walks_folder_plainly;
  // Called for every item before it is read; may give it an address sink context of its own.
  std::function<void(Item &item)> begin_item;
  // Counts a file for the summary (files chosen directly or found in a chosen folder).
  std::function<void()> count_file;
  // Called with bytes read so far while a large file is scanned (the progress line).
  std::function<void(const Item &item, uint64_t bytes_read)> progress;
  // Files of the worker's current row already read whole, or null.
  const FileReadAhead *read_ahead = nullptr;
  // Status lines name items by their logical paths (else by where their bytes are).
  bool status_by_logical_path = false;
  // A "Processing file" line for each item.
  bool file_lines = true;

  bool stopping() const { return stop && stop->load(std::memory_order_relaxed) != 0; }
  // The worker's folder, made now (mkdtemp, below work_folder_parent) when it is yet to be made;
  // empty when there is none.
  const QString &usable_work_folder();
  void say(const QString &line) const {
    if (status) status(line);
  }
};

// What a reader did with its item.
enum class ReadResult {
  passed,     // not this reader's (or it failed): the later rows of the table are tried
  converted,  // item.path now names a converted file; the later rows are tried on it
  done,       // the item has been read completely
};

using reader_entry = ReadResult (*)(Item &item, JobContext &job);

// Reads one item through the dispatch table: by extension, by first bytes where the extension
// says nothing, else as text. Also the entry for members and attachments.
void dispatch_item(Item &item, JobContext &job);

// The extension the dispatch goes by: the kind hint, else the path's.
QString item_kind(const Item &item);

// A member or attachment taken out of container into a private file at path: dispatched with
// the container's depth + 1 and logical path container!/name.
void dispatch_member(const QString &path, const QString &name, const Item &container, JobContext &job);
