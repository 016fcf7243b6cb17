#include "convert/unar_unpack.h"

#include "convert/unpack_budget.h"
#include "platform/process_runner.h"
#include "platform/program_module.h"
#include "util/sanitized_build.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What one file or folder is charged against the budget beside its bytes, as our own
// unpacking charges it: a disk block.
constexpr int64_t kEntryDiskCost = 4096;

// Calls visit(entry) for everything below folder (not the folder itself), children before
// their folder, never through a link and never onto another file system.
template <typename Visit>
void walk_tree(const QString &folder, Visit visit) {
  QByteArray root = QFile::encodeName(folder);
  char *roots[] = {root.data(), nullptr};
  FTS *tree = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
  if (!tree) return;
  while (FTSENT *entry = fts_read(tree)) {
    if (entry->fts_level == 0 || entry->fts_info == FTS_D) continue;  // folders once, after their content
    visit(entry);
  }
  fts_close(tree);
}

// Bytes and entries in the tree, as the budget counts them.
int64_t tree_cost(const QString &folder) {
  int64_t cost = 0;
  walk_tree(folder, [&](FTSENT *entry) {
    cost += kEntryDiskCost;
    if (entry->fts_statp && S_ISREG(entry->fts_statp->st_mode)) cost += entry->fts_statp->st_size;
  });
  return cost;
}

QString executable(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Absolute and clean: a path that cannot be read as an option.
QString absolute(const QString &path) { return QDir::cleanPath(QDir().absoluteFilePath(path)); }

// Our own programs built with AddressSanitizer or ThreadSanitizer cannot start under an
// address-space bound: their shadow memory alone reserves terabytes. Such a build (the tests')
// runs them bounded in time and file size only.
constexpr bool kBuiltWithSanitizerShadow = kSanitizedBuild;

// Runs an unpacking program that writes into the folder into, under the bounds described for
// unpack_with_unar (with an address-space bound of memory_bytes), and cleans what it wrote.
HelperUnpackOutcome run_unpacking_program(const QStringList &command, const QString &into, int time_bound_ms,
                                          const std::function<bool()> &stopping, UnpackBudget *budget,
                                          uint64_t memory_bytes = kHelperMemoryBound) {
  HelperUnpackOutcome outcome;
  // No single file may pass what the budget has left (a write past it fails); without a budget
  // nothing bounds the files.
  HelperBounds bounds;
  bounds.memory_bytes = memory_bytes;
  bounds.output_bytes = budget ? static_cast<uint64_t>(std::max<int64_t>(budget->remaining(), 1)) : 0;

  int64_t charged = 0;
  auto outgrown = [&]() {
    if (!budget) return false;
    const int64_t cost = tree_cost(into);
    if (cost <= charged) return false;
    if (!budget->take(cost - charged)) return true;
    charged = cost;
    return false;
  };
  // Measuring walks the tree; with many files it is done less often.
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_measure = Clock::now();
  auto give_up = [&]() {
    if (stopping && stopping()) return true;
    const Clock::time_point start = Clock::now();
    if (start < next_measure) return false;
    outcome.cut = outgrown();
    const Clock::duration took = Clock::now() - start;
    next_measure = Clock::now() + std::max<Clock::duration>(std::chrono::milliseconds(20), 2 * took);
    return outcome.cut;
  };
  const HelperRun run = spawn_and_wait(command, false, true, time_bound_ms, bounds, give_up);
  outcome.ran = run.started();
  keep_only_private_plain_files(into);
  if (!outcome.cut) outcome.cut = outgrown();
  outcome.complete = run.end == HelperEnd::finished && run.exit_status == 0 && !outcome.cut;
  return outcome;
}

}  // namespace

HelperUnpackOutcome unpack_with_unar(const QString &source, const QString &folder, int time_bound_ms,
                                     const std::function<bool()> &stopping, UnpackBudget *budget) {
  const QString unar = executable("unar");
  if (unar.isEmpty() || source.isEmpty() || folder.isEmpty()) return {};
  // Absolute paths: neither can be read as an option, and "--" ends the options anyway.
  // -D: straight into the folder; -nr: archives inside are ours to dispatch; -k skip: no
  // AppleDouble files for Mac resource forks; -f: the folder is fresh, nothing to ask about.
  const QStringList command{unar,
                            QStringLiteral("-q"),
                            QStringLiteral("-f"),
                            QStringLiteral("-D"),
                            QStringLiteral("-nr"),
                            QStringLiteral("-k"),
                            QStringLiteral("skip"),
                            QStringLiteral("-o"),
                            absolute(folder),
                            QStringLiteral("--"),
                            absolute(source)};
  return run_unpacking_program(command, absolute(folder), time_bound_ms, stopping, budget);
}

HelperUnpackOutcome unpack_with_rar_helper(const QString &source, const QString &folder, int time_bound_ms,
                                           const std::function<bool()> &stopping, UnpackBudget *budget) {
  const QString helper = program_helper_path(kRarHelperName);
  if (helper.isEmpty() || source.isEmpty() || folder.isEmpty()) return {};
  const QStringList command{helper, absolute(folder), absolute(source)};
  return run_unpacking_program(command, absolute(folder), time_bound_ms, stopping, budget,
                               kBuiltWithSanitizerShadow ? 0 : kHelperMemoryBound);
}

void keep_only_private_plain_files(const QString &folder) {
  walk_tree(folder, [](FTSENT *entry) {
    const struct stat *info = entry->fts_statp;
    const bool folder_entry = entry->fts_info == FTS_DP;
    const bool plain_file = entry->fts_info == FTS_F && info && S_ISREG(info->st_mode) && info->st_nlink == 1;
    if (folder_entry) {
      // Opened without following anything, so a folder swapped for a link is not changed.
      const int fd = open(entry->fts_accpath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        fchmod(fd, 0700);
        close(fd);
      }
    } else if (plain_file) {
      const int fd = open(entry->fts_accpath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        fchmod(fd, 0600);
        close(fd);
      }
    } else {
      unlink(entry->fts_accpath);  // links, devices, pipes, sockets, second names of a file
    }
  });
}

void merge_unpacked_trees(const QString &source, const QString &destination) {
  const QByteArray from_root = QFile::encodeName(QDir::cleanPath(source));
  const QByteArray to_root = QFile::encodeName(QDir::cleanPath(destination));
  walk_tree(source, [&](FTSENT *entry) {
    if (entry->fts_info != FTS_F || !entry->fts_statp || !S_ISREG(entry->fts_statp->st_mode)) return;
    const QByteArray relative = QByteArray(entry->fts_path).mid(from_root.size());
    const QByteArray target = to_root + relative;
    // Missing folders on the way are made private; an existing one is used only as a folder.
    for (qsizetype slash = relative.indexOf('/', 1); slash > 0; slash = relative.indexOf('/', slash + 1))
      mkdir((to_root + relative.left(slash)).constData(), 0700);
    struct stat there {};
    if (lstat(target.constData(), &there) == 0 &&
        (!S_ISREG(there.st_mode) || there.st_size >= entry->fts_statp->st_size))
      return;
    rename(entry->fts_accpath, target.constData());
  });
}
