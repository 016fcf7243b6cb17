#pragma once
// State one extraction job shares with the code it drives.
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <cstdint>

#include "convert/reader.h"
#include "job/address_set.h"
#include "job/address_sources.h"

// 0 = run, 1 = stop requested. Written by the UI thread, polled by the job.
extern std::atomic<int> stop_flag;

// One worker per processor core.
int default_worker_count();

class ExtractThread : public QThread {
  Q_OBJECT
 public:
  ExtractThread(QStringList inputs, QString output_path);

  QStringList inputs;
  QString output_path;
  // Files counted for the summary, once the job has run.
  int processed_files = 0;
  // The stop request this job obeys: the process-wide stop_flag unless given its own.
  const std::atomic<int> *stop_request = &stop_flag;
  // Bytes unpacking may write; 0: the smaller of 8 GiB and what leaves 10% of the disk free.
  int64_t unpack_budget_limit = 0;
  // Status lines name files inside containers by logical path (the command-line tool's choice).
  bool status_by_logical_path = false;
  // A "Processing file" line for each file; off where nobody shows them (a quiet command line):
  // for many small files, making the line costs more than a tenth of reading the file.
  bool file_lines = true;
  // Files converted and scanned at once; the output is the same for any number.
  int workers = default_worker_count();
  // Keep where each address came from, for sources_report().
  bool collect_sources = false;

  // The whole job on the calling thread; run() calls it. Front ends without an
  // event loop (and tests) call it directly.
  void run_job();
  // True once the output file has been written completely and closed.
  bool output_written() const { return output_ok.load(std::memory_order_acquire); }
  // When an open descriptor (standard output, say) is to receive the output instead of output_path.
  int output_descriptor = -1;
  // What the last run found with its sources (collect_sources set), or null.
  std::shared_ptr<const FoundSources> found_sources() const { return last_found; }

 signals:
  void sig_status_update(QString txt);

 protected:
  void run() override;

 private:
  std::shared_ptr<const FoundSources> last_found;
  // What every worker's context shares; each worker adds its own work folder and walk.
  JobContext make_job_context(UnpackBudget &budget, std::atomic<int> &files);
  // Collects the addresses of every input into job_set, on workers, in the inputs' order.
  void scan_inputs(AddressSet &job_set, JobSources &sources, const JobContext &shared);
  std::mutex status_lock;
  // Read by the thread that started the job once it has ended; atomic so that holds without
  // relying on how that thread learned of the end.
  std::atomic<bool> output_ok{false};
};

// Found-address callback; context is an AddressSet*. 1 when the address is new (or was dropped).
int add_address(const char *address, void *context);

// Clears the keep flag of every entry that occurs inside a longer entry of the same set.
void drop_embedded_addresses(AddressSet &set);

// The running job, or null. Written only before a job starts and after it has finished.
extern ExtractThread *current_job;

// The progress line for a large file being scanned, or empty when none is due: only files of
// 30 MiB or more (as found), from the first mebibyte on.
QString scan_progress_text(const QString &shown_path, int64_t size, uint64_t bytes_read);
