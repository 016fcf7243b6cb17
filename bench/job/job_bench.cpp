// Runs whole extraction jobs over a generated tree of many small files and over a few large
// files, and runs `grep -r -o -i -E` with the same address pattern over the same trees in the
// same run, so the figures can be read side by side.
//
// Usage: bench_job [--dir DIR] [--small N] [--large K] [--large-mib M] [--runs R] [--keep]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "convert/file_dispatch.h"
#include "job/private_folders.h"
#include "engine/address_matcher.h"
#include "job/job_context.h"

namespace {

struct Options {
  QString dir;
  int small_files = 20000;
  int large_files = 3;
  int large_mib = 128;
  int runs = 3;
  bool keep = false;
};

// The address pattern in the form grep -E takes: plain groups instead of (?:...) and \w
// spelled out inside brackets. Run with LC_ALL=C, so it matches bytes as the engine does.
QString grep_pattern() {
  QString p = QString::fromLatin1(address_pattern);
  p.replace(QStringLiteral("(?:"), QStringLiteral("("));
  p.replace(QStringLiteral("\\w"), QStringLiteral("[:alnum:]_"));
  return p;
}

const char *const words[] = {"the",    "report", "meeting", "project", "budget", "and",   "of",    "for",
                             "review", "please", "team",    "with",    "next",   "week",  "about", "draft",
                             "notes",  "client", "invoice", "order",   "to",     "from",  "shared", "folder"};

// Prose with an address about every 2 KB, each address drawn from a pool so many repeat.
QByteArray prose(QRandomGenerator &rng, qsizetype bytes) {
  QByteArray out;
  out.reserve(bytes + 128);
  qsizetype next_address = rng.bounded(2048);
  while (out.size() < bytes) {
    if (out.size() >= next_address) {
      out += "person" + QByteArray::number(rng.bounded(50000)) + "@company" + QByteArray::number(rng.bounded(500)) + ".org ";
      next_address = out.size() + 1024 + rng.bounded(2048);
    }
    out += words[rng.bounded(int(std::size(words)))];
    out += rng.bounded(12) == 0 ? ".\n" : " ";
  }
  out.truncate(bytes);
  return out;
}

bool write_file(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

qint64 make_small_tree(const QString &root, int count, QRandomGenerator &rng) {
  qint64 total = 0;
  const int per_folder = 100;
  for (int i = 0; i < count; ++i) {
    const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / (per_folder * 20)).arg(i / per_folder);
    if (i % per_folder == 0) QDir().mkpath(folder);
    const QByteArray text = prose(rng, 200 + rng.bounded(3800));
    write_file(QStringLiteral("%1/f%2.txt").arg(folder).arg(i), text);
    total += text.size();
  }
  return total;
}

qint64 make_large_files(const QString &root, int count, int mib, QRandomGenerator &rng) {
  QDir().mkpath(root);
  qint64 total = 0;
  for (int i = 0; i < count; ++i) {
    QFile f(QStringLiteral("%1/large%2.log").arg(root).arg(i));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return total;
    for (int m = 0; m < mib; ++m) total += f.write(prose(rng, 1 << 20));
  }
  return total;
}

// Reads every file once so both contenders start from the page cache.
void warm(const QString &root) {
  QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f -exec cat {} + > /dev/null"), root});
}

struct Timed {
  double seconds = 1e9;
  qint64 count = 0;  // addresses the job wrote, or match lines grep printed
};

Timed best_of(int runs, const std::function<Timed()> &once) {
  Timed best;
  for (int i = 0; i < runs; ++i) {
    const Timed t = once();
    if (t.seconds < best.seconds) best = t;
  }
  return best;
}

Timed run_job_over(const QString &input, const QString &output, int workers) {
  stop_flag.store(0);
  reset_work_folder();
  ExtractThread job({input}, output);
  job.workers = workers;
  QElapsedTimer timer;
  timer.start();
  job.run_job();
  Timed t;
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  QFile out(output);
  if (out.open(QIODevice::ReadOnly)) t.count = qMax<qint64>(0, out.readAll().count('\n') - 1);
  return t;
}

Timed run_grep_over(const QString &input) {
  QProcess grep;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  grep.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  grep.start(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-o"), QStringLiteral("-i"), QStringLiteral("-E"),
                                      grep_pattern(), input});
  Timed t;
  while (grep.waitForReadyRead(-1)) t.count += grep.readAllStandardOutput().count('\n');
  grep.waitForFinished(-1);
  t.count += grep.readAllStandardOutput().count('\n');
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  return t;
}

Options parse(const QStringList &args) {
  Options o;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString &a = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == QLatin1String("--dir")) o.dir = value, ++i;
    else if (a == QLatin1String("--small")) o.small_files = value.toInt(), ++i;
    else if (a == QLatin1String("--large")) o.large_files = value.toInt(), ++i;
    else if (a == QLatin1String("--large-mib")) o.large_mib = value.toInt(), ++i;
    else if (a == QLatin1String("--runs")) o.runs = std::max(1, value.toInt()), ++i;
    else if (a == QLatin1String("--keep")) o.keep = true;
  }
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const Options o = parse(app.arguments());
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench_job-XXXXXX"));
  scratch.setAutoRemove(!o.keep);
  const QString root = o.dir.isEmpty() ? scratch.path() : o.dir;
  const QString small = root + QStringLiteral("/small"), large = root + QStringLiteral("/large");
  const QString output = root + QStringLiteral("/out.txt");

  QRandomGenerator rng(20240601);
  std::printf("generating %d small files and %d files of %d MiB under %s ...\n", o.small_files, o.large_files, o.large_mib,
              qPrintable(root));
  std::fflush(stdout);
  const qint64 small_bytes = make_small_tree(small, o.small_files, rng);
  const qint64 large_bytes = make_large_files(large, o.large_files, o.large_mib, rng);
  warm(small);
  warm(large);

  // The converters' own log lines would drown the figures.
  std::fflush(stderr);
  const int cores = default_worker_count();
  const Timed job_small = best_of(o.runs, [&] { return run_job_over(small, output, 1); });
  const Timed jobs_small = best_of(o.runs, [&] { return run_job_over(small, output, cores); });
  const Timed grep_small = best_of(o.runs, [&] { return run_grep_over(small); });
  const Timed job_large = best_of(o.runs, [&] { return run_job_over(large, output, 1); });
  const Timed jobs_large = best_of(o.runs, [&] { return run_job_over(large, output, cores); });
  const Timed grep_large = best_of(o.runs, [&] { return run_grep_over(large); });

  const double mb = 1e6;
  std::printf("\nbest of %d runs, page cache warm; grep is `LC_ALL=C grep -r -o -i -E` with the same pattern\n", o.runs);
  std::printf("%-34s %12s %12s %12s %14s\n", "tree", "contender", "seconds", "files/s", "MB/s");
  auto row = [&](const char *tree, const char *who, const Timed &t, int files, qint64 bytes, const char *found) {
    std::printf("%-34s %12s %12.3f %12.0f %14.1f   (%lld %s)\n", tree, who, t.seconds, files / t.seconds,
                double(bytes) / mb / t.seconds, static_cast<long long>(t.count), found);
  };
  const QByteArray small_name = QStringLiteral("%1 small files (%2 MB)").arg(o.small_files).arg(double(small_bytes) / mb, 0, 'f', 1).toUtf8();
  const QByteArray large_name = QStringLiteral("%1 x %2 MiB files").arg(o.large_files).arg(o.large_mib).toUtf8();
  const QByteArray many = QStringLiteral("job -j%1").arg(cores).toUtf8();
  row(small_name.constData(), "job -j1", job_small, o.small_files, small_bytes, "distinct addresses");
  row(small_name.constData(), many.constData(), jobs_small, o.small_files, small_bytes, "distinct addresses");
  row(small_name.constData(), "grep", grep_small, o.small_files, small_bytes, "matches");
  row(large_name.constData(), "job -j1", job_large, o.large_files, large_bytes, "distinct addresses");
  row(large_name.constData(), many.constData(), jobs_large, o.large_files, large_bytes, "distinct addresses");
  row(large_name.constData(), "grep", grep_large, o.large_files, large_bytes, "matches");
  std::printf("job -j1 / grep: small files %.2fx, large files %.2fx (above 1: the job is faster)\n",
              grep_small.seconds / job_small.seconds, grep_large.seconds / job_large.seconds);
  std::printf("job -j%d / job -j1: small files %.2fx, large files %.2fx\n", cores, job_small.seconds / jobs_small.seconds,
              job_large.seconds / jobs_large.seconds);
  return 0;
}
