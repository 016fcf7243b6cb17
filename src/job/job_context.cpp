#include "job/job_context.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "convert/file_dispatch.h"
#include "engine/engine_callbacks.h"

std::atomic<int> stop_flag{0};
ExtractThread *current_job = nullptr;

namespace {

void prefetch_in_set(uint64_t hash, int stage, void *context) {
  const auto *set = static_cast<const AddressSet *>(context);
  if (!set) return;
  if (stage == 0)
    set->prefetch_slot(hash);
  else
    set->prefetch_record(hash);
}

bool set_holds(const char *address, size_t length, uint64_t hash, void *context) {
  return context && static_cast<const AddressSet *>(context)->holds(std::string_view(address, length), hash);
}

int add_hashed(const char *address, size_t length, uint64_t hash, void *context) {
  if (!address || !context) return 0;
  return static_cast<AddressSet *>(context)->add(std::string_view(address, length), hash) ? 1 : 0;
}

// A large file is coming: room for an address in every 2 KiB of it (a letter's worth), up to two
// million, so the set does not grow and place its keys anew step after step. Room costs address
// space only, until keys fill it.
void expect_in_set(uint64_t bytes, void *context) {
  if (context) static_cast<AddressSet *>(context)->reserve(size_t(std::min<uint64_t>(bytes / 2048, 1u << 21)));
}

// add_address's fast lane: the engine hashes each address once, asks the set whether it is
// already there, and loads the set's memory ahead of time.
const email_receiver set_receiver{prefetch_in_set, set_holds, add_hashed, expect_in_set};
const bool receiver_registered = [] {
  set_email_receiver(add_address, &set_receiver);
  return true;
}();
}  // namespace

QString scan_progress_text(const QString &shown_path, int64_t size, uint64_t bytes_read) {
  constexpr uint64_t first_position = 0x100000;
  constexpr int64_t smallest_file = 0x1E00000;  // 30 MiB: smaller files get no progress line
  if (bytes_read < first_position || size < smallest_file) return {};
  const double percent = double(bytes_read) * 100.0 / double(size);
  return QStringLiteral("Processing file: %1  (%2% of %3)")
      .arg(elide_path(shown_path), QString::number(percent, 'f', 1), size_text(size));
}

int default_worker_count() { return std::max(1, QThread::idealThreadCount()); }

ExtractThread::ExtractThread(QStringList inputs_, QString output_path_)
    : QThread(nullptr), inputs(std::move(inputs_)), output_path(std::move(output_path_)) {}

void ExtractThread::run() { run_job(); }

int add_address(const char *address, void *context) {
  if (!address || !context) return 0;
  return static_cast<AddressSet *>(context)->add(address) ? 1 : 0;
}

