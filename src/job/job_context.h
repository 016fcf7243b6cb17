#pragma once
// State one extraction job shares with the code it drives.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>

// Address -> keep flag. Only drop_embedded_addresses clears a flag.
using AddressSet = QHash<QString, bool>;

class ExtractThread : public QThread {
  Q_OBJECT
 public:
  ExtractThread(QStringList inputs, QString output_path);

  QStringList inputs;
  QString output_path;
  int processed_files = 0;
  QString current_file_path;
  int64_t current_file_size = 0;

 signals:
  void sig_status_update(QString txt);

 protected:
  void run() override;
};

// Found-address callback; context is an AddressSet*. 1 when the address is new (or was dropped).
int add_address(const char *address, void *context);

// 0 = run, 1 = stop requested. Written by the UI thread, polled by the job.
extern std::atomic<int> stop_flag;
// The running job, or null. Written only before a job starts and after it has finished.
extern ExtractThread *current_job;
