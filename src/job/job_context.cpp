#include "job/job_context.h"

#include <utility>

std::atomic<int> stop_flag{0};
ExtractThread *current_job = nullptr;

namespace {
thread_local ExtractThread *running_job = nullptr;
}

ExtractThread *job_on_this_thread() { return running_job; }

JobOnThisThread::JobOnThisThread(ExtractThread *job) : previous(running_job) { running_job = job; }

JobOnThisThread::~JobOnThisThread() { running_job = previous; }

ExtractThread::ExtractThread(QStringList inputs_, QString output_path_)
    : QThread(nullptr), inputs(std::move(inputs_)), output_path(std::move(output_path_)) {}

void ExtractThread::run() { run_job(); }

int add_address(const char *address, void *context) {
  if (!address || !context) return 0;
  return static_cast<AddressSet *>(context)->add(address) ? 1 : 0;
}

QString output_write_error_text(const QString &path, const QString &reason) {
  return QStringLiteral("Cannot write to file %1: %2").arg(path, reason);
}
