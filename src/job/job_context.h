#pragma once
// State one extraction job shares with the code it drives.
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>

#include "job/address_set.h"

class ExtractThread : public QThread {
  Q_OBJECT
 public:
  ExtractThread(QStringList inputs, QString output_path);

  QStringList inputs;
  QString output_path;
  int processed_files = 0;
  QString current_file_path;
  int64_t current_file_size = 0;

  // The whole job on the calling thread; run() calls it. Front ends without an
  // event loop (and tests) call it directly.
  void run_job();
  // True once the output file has been written completely and closed.
  bool output_written() const { return output_ok; }

 signals:
  void sig_status_update(QString txt);

 protected:
  void run() override;

 private:
  bool output_ok = false;
};

// Found-address callback; context is an AddressSet*. 1 when the address is new (or was dropped).
int add_address(const char *address, void *context);

// Clears the keep flag of every entry that occurs inside a longer entry of the same set.
void drop_embedded_addresses(AddressSet &set);

// 0 = run, 1 = stop requested. Written by the UI thread, polled by the job.
extern std::atomic<int> stop_flag;
// The running job, or null. Written only before a job starts and after it has finished.
extern ExtractThread *current_job;

// The status line for an output file that could not be (completely) written.
QString output_write_error_text(const QString &path, const QString &reason);

// The job whose run_job is executing on the calling thread, or null. process_file
// counts files and sends its status lines through it.
ExtractThread *job_on_this_thread();

// Makes job the calling thread's job for the lifetime of this object.
class JobOnThisThread {
 public:
  explicit JobOnThisThread(ExtractThread *job);
  ~JobOnThisThread();
  JobOnThisThread(const JobOnThisThread &) = delete;
  JobOnThisThread &operator=(const JobOnThisThread &) = delete;

 private:
  ExtractThread *previous;
};
