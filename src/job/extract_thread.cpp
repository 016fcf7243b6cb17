// The job itself: visit the inputs, collect the addresses, send the summary, write the output.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "job/job_limits.h"
#include "job/output_file.h"
#include "job/private_folders.h"
#include "sources/mail_store_locations.h"
#include "util/qt_files.h"
#include "util/text_format.h"

namespace {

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

}  // namespace

JobContext ExtractThread::make_job_context(UnpackBudget &budget, std::atomic<int> &files) {
  JobContext job;
  job.stop = stop_request;
  job.status = [this](const QString &line) { emit sig_status_update(line); };
  job.add = add_address;
  job.budget = &budget;
  job.work_folder = work_folder_path();
  job.max_depth = max_archive_depth;
  job.count_file = [&files] { files.fetch_add(1, std::memory_order_relaxed); };
  job.status_by_logical_path = status_by_logical_path;
  return job;
}

void ExtractThread::run_job() {
  output_ok = false;
  processed_files = 0;

  OutputFile out(output_path);
  if (!out.open()) {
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
  // The lambdas inside refer to the context by address: it must not move once made.
  JobContext job = make_job_context(budget, files);
  job.walk_members = [&job](const QString &folder, const Item &container) {
    walk_container_folder(folder, container, job);
  };
  job.progress = [this, &job](const Item &item, uint64_t bytes_read) {
    const QString line = scan_progress_text(shown_path(item, job), item.size, bytes_read);
    if (!line.isEmpty()) emit sig_status_update(line);
  };
  const double start = seconds_now();

  // One for the whole job: a folder reached from two inputs, or twice through links, is walked once.
  FolderWalk walk(job);
  for (qsizetype i = 0; i < inputs.size(); ++i) {
    if (job.stopping()) break;
    QString &entry = inputs[i];
    if (const QString problem = unreadable_input_text(entry); !problem.isEmpty()) {
      job.say(problem);
      continue;
    }
    if (QFileInfo(entry).isDir()) {
      walk.walk(entry, &job_set);
      continue;
    }
    AddressSet file_set;
    Item item;
    item.path = entry;
    item.addresses = &file_set;
    process_file(item, job);
    entry = item.path;
    if (!is_text_like_file(entry.toUtf8().constData())) drop_embedded_addresses(file_set);
    for (const AddressSet::Entry entry : file_set)
      if (entry.keep) job_set.insert(entry.key, true);
  }
  processed_files = files.load();

  const double end = seconds_now();
  emit sig_status_update(QStringLiteral("%1 addresses found in %2 files. Time used: %3 seconds")
                             .arg(job_set.size())
                             .arg(processed_files)
                             .arg(QString::number(end - start, 'f', 1)));

  bool ok = true;
  if (!job_set.isEmpty()) {
    QByteArray chunk = "Email\r\n";
    for (const AddressSet::Entry entry : job_set) {
      chunk.append(entry.key.data(), qsizetype(entry.key.size()));
      chunk += "\r\n";
      if (chunk.size() >= (1 << 16)) {
        ok = ok && out.write(chunk);
        chunk.clear();
      }
    }
    ok = ok && out.write(chunk);
  }
  ok = out.close() && ok;
  output_ok = ok;
  // After the summary, so the window's status line ends on the failure rather than on a count.
  if (!ok) emit sig_status_update(output_write_error_text(output_path, out.error()));
}
