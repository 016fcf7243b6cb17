// The job itself: visit the inputs, collect the addresses, send the summary, write the output.
#include <stdlib.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/content_signatures.h"
#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"
#include "convert/reader_table.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "job/job_limits.h"
#include "job/ordered_workers.h"
#include "job/output_file.h"
#include "job/private_folders.h"
#include "platform/file_read_ahead.h"
#include "sources/mail_store_locations.h"
#include "util/qt_files.h"
#include "util/text_format.h"


JobContext ExtractThread::make_job_context(UnpackBudget &budget, std::atomic<int> &files) {
  JobContext job;
  job.stop = stop_request;
  // Workers report at once: one line at a time reaches the window, whole.
  job.status = [this](const QString &line) {
    const std::lock_guard<std::mutex> hold(status_lock);
    emit sig_status_update(line);
  };
  job.add = collect_sources ? add_address_with_source : add_address;
  if (collect_sources)
    job.begin_item = [](Item &item) {
      auto *outer = static_cast<ItemSink *>(item.addresses);
      if (outer && outer->tally) item.addresses = outer->tally->begin_item(item.logical_path);
    };
  job.budget = &budget;
  job.work_folder = work_folder_path();
  job.max_depth = max_archive_depth;
  job.scan_helpers = std::max(1, workers) - 1;
  job.count_file = [&files] { files.fetch_add(1, std::memory_order_relaxed); };
  job.status_by_logical_path = status_by_logical_path;
  job.file_lines = file_lines;
  job.progress = [this, job](const Item &item, uint64_t bytes_read) {
    const QString line = scan_progress_text(shown_path(item, job), item.size, bytes_read);
    if (line.isEmpty()) return;
    const std::lock_guard<std::mutex> hold(status_lock);
    emit sig_status_update(line);
  };
  return job;
}

namespace {

constexpr size_t kFilesPerBatch = 64;
// Batches a worker may run ahead of the oldest one not yet merged. Results are merged in the
// walk's order, so a document that takes long holds back the merge of every later batch: with
// only a few allowed ahead, the other workers soon wait for it (a quarter of a second core on a
// tree of documents). Each waiting result is one batch's address set.
constexpr size_t kBatchesAheadPerWorker = 32;

// A file the walk found or the user chose, read by one worker into a set of its own.
struct ScanTask {
  Item item;
  bool chosen = false;  // chosen directly: its fragments of longer addresses are dropped
};

struct ScanResult {
  AddressSet addresses;
  std::unique_ptr<SourceTally> sources;  // instead of addresses when sources are kept
};

// Why an input is not read, or empty when it is a file or folder. The placeholder for
// Outlook's profiles stands for folders added at the end and is not an input itself.
QString unreadable_input_text(const QString &path) {
  if (path == QLatin1String(outlook15_name)) return {};
  struct stat st {};
  if (stat(QFile::encodeName(path).constData(), &st) != 0)
    return QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return QStringLiteral("Cannot read %1: neither a file nor a folder").arg(path);
  return {};
}

// Adds the kept addresses of from to into, in from's order. When into is empty and from drops
// nothing, into takes from whole instead of a copy: one large file then needs its addresses in
// memory once, not twice.
void add_kept(AddressSet &into, AddressSet &from) {
  if (into.isEmpty() && from.all_kept()) {
    into = std::move(from);
    return;
  }
  for (const AddressSet::Entry entry : from)
    if (entry.keep) into.insert(entry.key, true);
}

// One context per worker, each with a work folder of its own, so converted files of one worker
// (or of a worker of another job in the same process) never overwrite another's.
std::vector<std::unique_ptr<JobContext>> worker_contexts(const JobContext &shared, int workers) {
  std::vector<std::unique_ptr<JobContext>> contexts;
  for (int i = 0; i < workers; ++i) {
    auto job = std::make_unique<JobContext>(shared);
    job->work_folder_parent = shared.work_folder;
    job->work_folder.clear();  // made below the job's on first use
    JobContext *self = job.get();
    job->walk_members = [self](const QString &folder, const Item &container) {
      walk_container_folder(folder, container, *self);
    };
    job->walks_folder_plainly = walks_folder_plainly;
    contexts.push_back(std::move(job));
  }
  return contexts;
}

// Reads the batch's files that no reader takes by name at once, when there are several: such
// files are mostly small texts, whose own open, read and close would cost more than scanning
// them. ahead is made on first use. What was read, or null.
const FileReadAhead *read_small_files_ahead(const std::vector<ScanTask> &batch, std::unique_ptr<FileReadAhead> &ahead) {
  std::vector<std::string> paths;
  paths.reserve(batch.size());
  for (const ScanTask &task : batch)
    if (!reader_takes_file_name(task.item.path)) paths.push_back(read_ahead_name(task.item.path));
  if (paths.size() < 2) return nullptr;
  if (!ahead) ahead = std::make_unique<FileReadAhead>(kContentHeadSize);
  return ahead->read(paths) ? ahead.get() : nullptr;
}

}  // namespace

void ExtractThread::scan_inputs(AddressSet &job_set, JobSources &sources, const JobContext &shared) {
  const bool tally = collect_sources;
  const int worker_count = std::max(1, workers);
  std::vector<std::unique_ptr<JobContext>> contexts = worker_contexts(shared, worker_count);
  // Without sources, the files of a batch put their addresses straight into one set for the
  // batch, in the walk's order, and the job's set takes in one set per batch: a set for each
  // file would cost allocations and a merge for each, from one thread into another.
  auto scan_batch = [&contexts, tally](std::vector<ScanTask> &batch, int worker) {
    JobContext &job = *contexts[size_t(worker)];
    std::vector<ScanResult> results;
    if (!tally) results.emplace_back();
    // A file chosen directly drops the pieces of longer addresses unless what was read in the
    // end (a converted document's text, say) is text-like: known only once it is read.
    auto drops_embedded = [](const ScanTask &task) {
      return task.chosen && !is_text_like_file(task.item.path.toUtf8().constData());
    };
    for (ScanTask &task : batch) {
      if (job.stopping()) break;
      if (tally) {
        ScanResult &result = results.emplace_back();
        result.sources = std::make_unique<SourceTally>();
        task.item.addresses = result.sources->root();
        process_file(task.item, job);
        if (drops_embedded(task)) drop_embedded_addresses(result.sources->addresses);
        continue;
      }
      AddressSet &batch_set = results.front().addresses;
      if (!task.chosen) {
        task.item.addresses = &batch_set;
        process_file(task.item, job);
        continue;
      }
      AddressSet own;
      task.item.addresses = &own;
      process_file(task.item, job);
      if (drops_embedded(task)) drop_embedded_addresses(own);
      add_kept(batch_set, own);
    }
    return results;
  };
  auto merge = [&job_set, &sources](ScanResult &result) {
    if (result.sources)
      sources.merge(job_set, *result.sources);
    else
      add_kept(job_set, result.addresses);
  };
  // Workers take files a batch at a time: handing over each small file on its own would cost
  // more in waking threads than reading it does, and a batch's small files are read at once.
  const size_t batch_files = kFilesPerBatch;
  std::vector<std::unique_ptr<FileReadAhead>> read_ahead(static_cast<size_t>(worker_count));
  OrderedWorkers<std::vector<ScanTask>, std::vector<ScanResult>> pool(
      worker_count, size_t(worker_count) * kBatchesAheadPerWorker,
      [&scan_batch, &contexts, &read_ahead](std::vector<ScanTask> &batch, int worker) {
        JobContext &job = *contexts[size_t(worker)];
        job.read_ahead = read_small_files_ahead(batch, read_ahead[size_t(worker)]);
        std::vector<ScanResult> results = scan_batch(batch, worker);
        job.read_ahead = nullptr;
        return results;
      },
      [&merge](std::vector<ScanResult> &results) {
        for (ScanResult &result : results) merge(result);
      });
  std::vector<ScanTask> batch;
  auto hand_over = [&pool, &batch] {
    if (batch.empty()) return;
    pool.submit(std::move(batch));
    batch.clear();
  };
  // A document, archive or mailbox takes milliseconds where a small text file takes
  // microseconds: it ends its batch, so at the end of a job no worker still has a row of them
  // queued while another has nothing left.
  auto add = [&batch, &hand_over, batch_files](ScanTask task) {
    const bool costly = batch_files > 1 && reader_takes_file_name(task.item.path);
    batch.push_back(std::move(task));
    if (costly || batch.size() >= batch_files) hand_over();
  };

  JobContext walker = shared;
  // With one worker the batch runs where the walk does: what the walk says about a later folder
  // comes after the lines of the files found before it, as when each file ran on its own.
  if (worker_count == 1)
    walker.status = [&hand_over, &shared](const QString &line) {
      hand_over();
      shared.say(line);
    };
  // One for the whole job: a folder reached from two inputs, or twice through links, is walked once.
  FolderWalk walk(walker, [&add](Item &item) { add({std::move(item), false}); });
  for (qsizetype i = 0; i < inputs.size(); ++i) {
    if (walker.stopping()) break;
    QString &entry = inputs[i];
    if (const QString problem = unreadable_input_text(entry); !problem.isEmpty()) {
      walker.say(problem);
      continue;
    }
    if (QFileInfo(entry).isDir()) {
      walk.walk(entry, chosen_folder_origin(entry, nullptr));
      continue;
    }
    Item item;
    item.path = entry;
    add({item, true});
  }
  hand_over();
  pool.finish();
  for (const std::unique_ptr<JobContext> &job : contexts)
    if (!job->work_folder.isEmpty()) remove_folder_tree(job->work_folder);
}

void ExtractThread::run_job() {
  output_ok.store(false, std::memory_order_release);
  processed_files = 0;

  OutputFile out(output_path);
  last_found.reset();
  const bool opened = output_descriptor >= 0 ? out.open_descriptor(output_descriptor) : out.open();
  if (!opened) {
    // Starting the job has checked the file just before; say so when it went away since.
    emit sig_status_update(output_write_error_text(output_path, out.error()));
    return;
  }
  // Left by a copy of the program that ended without cleaning up; never one a running job holds.
  remove_abandoned_extraction_folders(temp_folder_path());

  AddressSet job_set;
  job_set.reserve(job_set_reservation);
  UnpackBudget budget(unpack_budget_limit > 0
                          ? unpack_budget_limit
                          : default_unpack_budget(QFile::encodeName(temp_folder_path()).constData()));
  std::atomic<int> files{0};
  const double start = seconds_now();
  JobSources sources;
  scan_inputs(job_set, sources, make_job_context(budget, files));
  processed_files = files.load();

  const double end = seconds_now();
  emit sig_status_update(QStringLiteral("%1 addresses found in %2 files. Time used: %3 seconds")
                             .arg(job_set.size())
                             .arg(processed_files)
                             .arg(QString::number(end - start, 'f', 1)));

  QString reason;
  const bool ok = write_address_list(out, job_set, &reason);
  output_ok.store(ok, std::memory_order_release);
  // After the summary, so the window's status line ends on the failure rather than on a count.
  if (!ok) emit sig_status_update(output_write_error_text(output_path, reason));
  if (collect_sources) last_found = std::make_shared<const FoundSources>(FoundSources{std::move(job_set), std::move(sources)});
}
