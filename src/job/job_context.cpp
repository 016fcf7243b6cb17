#include "job/job_context.h"

#include <string_view>
#include <utility>

#include "engine/engine_callbacks.h"

std::atomic<int> stop_flag{0};
ExtractThread *current_job = nullptr;

namespace {
thread_local ExtractThread *running_job = nullptr;

void prefetch_address(const char *address, size_t length, void *context) {
  if (address && context) static_cast<const AddressSet *>(context)->prefetch(std::string_view(address, length));
}

// The engine tells add_address's set what is coming, so its lookups overlap.
const bool prefetch_registered = [] {
  set_email_prefetch(add_address, prefetch_address);
  return true;
}();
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
