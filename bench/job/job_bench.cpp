// Runs whole extraction jobs in one run, so the figures can be read side by side:
//  - a generated tree of many small text files, one worker against every core, beside
//    `grep -r -o -i -E` with the same address pattern;
//  - a tree of real documents (PDF, Office, OpenDocument, mail, archives), one worker against
//    every core;
//  - for both trees, the machine's own ceiling: as many independent one-worker jobs as there
//    are cores, side by side, each over its share of the tree's folders (no work shared, so
//    what every core gives on this machine at this moment); the runs of the three take turns,
//    so a busy moment of a shared machine falls on all of them alike;
//  - for the same rounds, each core's own speed: zlib inflating prose in memory, on a thread
//    held to that core, first alone and then on every core at once (on a shared or
//    virtual machine one core may give much less than another, which bounds what several
//    workers can reach whatever the program does);
//  - one large prose file, the whole corvane-extract process (one worker and every core)
//    against `cat` of the same file
//    and `rg -o -i -a` with the same pattern (when ripgrep is installed).
//
// Usage: bench_job [--dir DIR] [--small N] [--documents DIR] [--copies C] [--single-mib M]
//                  [--runs R] [--keep] [--only small|documents|single]
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "convert/file_dispatch.h"
#include "job/private_folders.h"
#include "engine/address_matcher.h"
#include "job/job_context.h"

namespace {

struct Options {
  QString dir;
  int small_files = 20000;
  QString documents;  // default: the test fixtures' documents and, when present, the shared corpus
  int copies = 10;
  int single_mib = 200;
  int runs = 3;
  bool keep = false;
  QString only;  // "small", "documents" or "single": that part alone; empty: all three
  QString unknown;  // an argument not understood: nothing is run
  bool wants(const char *part) const { return only.isEmpty() || only == QLatin1String(part); }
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

qint64 make_single_file(const QString &path, int mib, QRandomGenerator &rng) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  qint64 total = 0;
  for (int m = 0; m < mib; ++m) total += f.write(prose(rng, 1 << 20));
  return total;
}

// copies folders each holding every document file found under the sources; the file count.
int make_documents_tree(const QString &root, const QStringList &sources, int copies, qint64 &bytes) {
  QFileInfoList documents;
  for (const QString &source : sources) {
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) documents << QFileInfo(it.next());
  }
  int files = 0;
  for (int c = 0; c < copies; ++c) {
    const QString folder = QStringLiteral("%1/copy%2").arg(root).arg(c);
    QDir().mkpath(folder);
    int n = 0;
    for (const QFileInfo &document : documents) {
      QFile::copy(document.filePath(), QStringLiteral("%1/%2-%3").arg(folder).arg(n++).arg(document.fileName()));
      bytes += document.size();
      ++files;
    }
  }
  return files;
}

// Reads every file once so both contenders start from the page cache.
void warm(const QString &root) {
  QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f -exec cat {} + > /dev/null"), root});
}

struct Timed {
  double seconds = 1e9;
  double cpu = 0;    // processor time of every thread, in this process or the program run
  qint64 count = 0;  // addresses the job wrote, or match lines grep printed
};

// Processor time used so far by this process and by the programs it has run and waited for
// (a job's helper tools, or the contender run).
double cpu_seconds() {
  timespec own{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return double(own.tv_sec) + double(own.tv_nsec) / 1e9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

Timed best_of(int runs, const std::function<Timed()> &once) {
  Timed best;
  for (int i = 0; i < runs; ++i) {
    const Timed t = once();
    if (t.seconds < best.seconds) best = t;
  }
  return best;
}

qint64 addresses_written(const QString &output) {
  QFile out(output);
  return out.open(QIODevice::ReadOnly) ? qMax<qint64>(0, out.readAll().count('\n') - 1) : 0;
}

Timed run_job_over(const QString &input, const QString &output, int workers) {
  stop_flag.store(0);
  reset_work_folder();
  ExtractThread job({input}, output);
  job.workers = workers;
  job.file_lines = false;  // as `corvane-extract -q` runs it
  const double cpu = cpu_seconds();
  QElapsedTimer timer;
  timer.start();
  job.run_job();
  Timed t;
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  t.cpu = cpu_seconds() - cpu;
  t.count = addresses_written(output);
  return t;
}

// The tree's top folders dealt out to `shares` groups in turn.
std::vector<QStringList> split_tree(const QString &root, int shares) {
  std::vector<QStringList> groups(shares);
  const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  for (qsizetype i = 0; i < names.size(); ++i) groups[i % shares] << root + QLatin1Char('/') + names[i];
  return groups;
}

// One one-worker job per group, all at once, each in a thread of its own; count is the sum
// of what the jobs wrote (an address in two shares counts twice).
Timed run_jobs_side_by_side(const std::vector<QStringList> &groups, const QString &output) {
  stop_flag.store(0);
  reset_work_folder();
  std::vector<std::unique_ptr<ExtractThread>> jobs;
  for (size_t i = 0; i < groups.size(); ++i) {
    jobs.push_back(std::make_unique<ExtractThread>(groups[i], output + QStringLiteral(".share%1").arg(i)));
    jobs.back()->workers = 1;
    jobs.back()->file_lines = false;
  }
  const double cpu = cpu_seconds();
  QElapsedTimer timer;
  timer.start();
  std::vector<std::thread> threads;
  for (auto &job : jobs) threads.emplace_back([&job] { job->run_job(); });
  for (auto &thread : threads) thread.join();
  Timed t;
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  t.cpu = cpu_seconds() - cpu;
  for (size_t i = 0; i < groups.size(); ++i) t.count += addresses_written(output + QStringLiteral(".share%1").arg(i));
  return t;
}

// Each core's speed, as the rate at which zlib inflates deflated prose (what reading PDFs and
// Office files does much of) on a thread held to that core: best of a few passes, in bytes
// given out per second. Where a thread cannot be held to a core the rates are 0.
struct CoreSpeeds {
  std::vector<double> alone;     // one core at a time, the others idle
  std::vector<double> together;  // every core at once
};

double inflate_rate_on(int core, const QByteArray &deflated) {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return 0;
#else
  (void)core;
  return 0;
#endif
  double best = 1e9;
  qsizetype bytes = 0;
  for (int pass = 0; pass < 4; ++pass) {
    QElapsedTimer timer;
    timer.start();
    bytes = qUncompress(deflated).size();
    best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
  }
  return double(bytes) / best;
}

CoreSpeeds core_speeds(int cores, const QByteArray &deflated) {
  CoreSpeeds speeds;
  speeds.alone.resize(size_t(cores));
  speeds.together.resize(size_t(cores));
  for (int c = 0; c < cores; ++c) std::thread([&, c] { speeds.alone[size_t(c)] = inflate_rate_on(c, deflated); }).join();
  std::vector<std::thread> threads;
  for (int c = 0; c < cores; ++c) threads.emplace_back([&, c] { speeds.together[size_t(c)] = inflate_rate_on(c, deflated); });
  for (std::thread &thread : threads) thread.join();
  return speeds;
}

// Per core, the better of what was and what is now measured.
void keep_faster(CoreSpeeds &kept, const CoreSpeeds &now) {
  if (kept.alone.empty()) {
    kept = now;
    return;
  }
  for (size_t c = 0; c < kept.alone.size(); ++c) {
    kept.alone[c] = std::max(kept.alone[c], now.alone[c]);
    kept.together[c] = std::max(kept.together[c], now.together[c]);
  }
}

// What every core at once gives against the fastest core alone: the most several workers can
// reach over one worker on this machine for work that shares nothing.
double ceiling(const CoreSpeeds &speeds) {
  const double fastest = speeds.alone.empty() ? 0 : *std::max_element(speeds.alone.begin(), speeds.alone.end());
  if (fastest <= 0) return 0;
  return std::accumulate(speeds.together.begin(), speeds.together.end(), 0.0) / fastest;
}

struct Scaling {
  Timed one, many, side_by_side;
  CoreSpeeds cores;
};

// One worker, every core, and the independent jobs, taking turns run by run.
Scaling scaling_over(const QString &root, const QString &output, int cores, int runs, const QByteArray &deflated) {
  const std::vector<QStringList> groups = split_tree(root, cores);
  Scaling best;
  for (int i = 0; i < runs; ++i) {
    keep_faster(best.cores, core_speeds(cores, deflated));
    for (auto [timed, once] : {std::pair{&best.one, std::function<Timed()>([&] { return run_job_over(root, output, 1); })},
                               std::pair{&best.many, std::function<Timed()>([&] { return run_job_over(root, output, cores); })},
                               std::pair{&best.side_by_side, std::function<Timed()>([&] { return run_jobs_side_by_side(groups, output); })}}) {
      const Timed t = once();
      if (t.seconds < timed->seconds) *timed = t;
    }
  }
  return best;
}

Timed run_grep_over(const QString &input) {
  QProcess grep;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  grep.setProcessEnvironment(env);
  const double cpu = cpu_seconds();
  QElapsedTimer timer;
  timer.start();
  grep.start(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-o"), QStringLiteral("-i"), QStringLiteral("-E"),
                                      grep_pattern(), input});
  Timed t;
  while (grep.waitForReadyRead(-1)) t.count += grep.readAllStandardOutput().count('\n');
  grep.waitForFinished(-1);
  t.count += grep.readAllStandardOutput().count('\n');
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  t.cpu = cpu_seconds() - cpu;
  return t;
}

// The wall time of a whole program, its standard output into the file out (never /dev/null,
// which some tools notice and stop at the first match).
Timed run_program(const QStringList &arguments, const QString &out) {
  QProcess program;
  program.setStandardOutputFile(out);
  program.setStandardErrorFile(QProcess::nullDevice());
  const double cpu = cpu_seconds();
  QElapsedTimer timer;
  timer.start();
  program.start(arguments.first(), arguments.mid(1));
  Timed t;
  if (!program.waitForStarted(-1)) return t;
  program.waitForFinished(-1);
  t.seconds = double(timer.nsecsElapsed()) / 1e9;
  t.cpu = cpu_seconds() - cpu;
  QFile written(out);
  if (written.open(QIODevice::ReadOnly)) t.count = written.readAll().count('\n');
  return t;
}

bool have_program(const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

Options parse(const QStringList &args) {
  Options o;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString &a = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == QLatin1String("--dir")) o.dir = value, ++i;
    else if (a == QLatin1String("--small")) o.small_files = value.toInt(), ++i;
    else if (a == QLatin1String("--documents")) o.documents = value, ++i;
    else if (a == QLatin1String("--copies")) o.copies = std::max(1, value.toInt()), ++i;
    else if (a == QLatin1String("--single-mib")) o.single_mib = std::max(1, value.toInt()), ++i;
    else if (a == QLatin1String("--runs")) o.runs = std::max(1, value.toInt()), ++i;
    else if (a == QLatin1String("--keep")) o.keep = true;
    else if (a == QLatin1String("--only")) o.only = value, ++i;
    else if (o.unknown.isEmpty()) o.unknown = a;
  }
  if (!o.only.isEmpty() && !o.wants("small") && !o.wants("documents") && !o.wants("single") && o.unknown.isEmpty())
    o.unknown = QStringLiteral("--only ") + o.only;
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const Options o = parse(app.arguments());
  if (!o.unknown.isEmpty()) {
    std::fprintf(stderr, "bench_job: not understood: %s\nusage: bench_job [--dir DIR] [--small N] [--documents DIR] "
                 "[--copies C] [--single-mib M] [--runs R] [--keep] [--only small|documents|single]\n", qPrintable(o.unknown));
    return 2;
  }
  // A folder of its own only when none is given: an unused one would be left behind by --keep.
  std::unique_ptr<QTemporaryDir> scratch;
  if (o.dir.isEmpty()) {
    scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bench_job-XXXXXX"));
    scratch->setAutoRemove(!o.keep);
  }
  const QString root = scratch ? scratch->path() : o.dir;
  const QString small = root + QStringLiteral("/small"), documents = root + QStringLiteral("/documents");
  const QString single = root + QStringLiteral("/single/prose.txt");
  const QString output = root + QStringLiteral("/out.txt"), piped = root + QStringLiteral("/piped.txt");

  QStringList sources{o.documents};
  if (o.documents.isEmpty()) {
    sources = {QStringLiteral(CORVANE_FIXTURE_DIR "/containers/documents"), QStringLiteral(CORVANE_FIXTURE_DIR "/job/kinds")};
    const QString corpus = QStringLiteral(CORVANE_SOURCE_DIR "/../shared/corpus/real");
    if (QFileInfo(corpus).isDir()) sources << corpus;
  }

  QRandomGenerator rng(20240601);
  std::printf("generating %d small files, %d copies of the documents and a %d MiB file under %s ...\n",
              o.wants("small") ? o.small_files : 0, o.wants("documents") ? o.copies : 0,
              o.wants("single") ? o.single_mib : 0, qPrintable(root));
  std::fflush(stdout);
  const qint64 small_bytes = o.wants("small") ? make_small_tree(small, o.small_files, rng) : 0;
  qint64 document_bytes = 0;
  const int document_files = o.wants("documents") ? make_documents_tree(documents, sources, o.copies, document_bytes) : 0;
  const qint64 single_bytes = o.wants("single") ? make_single_file(single, o.single_mib, rng) : 0;
  for (const QString &tree : {small, documents, single})
    if (QFileInfo::exists(tree)) warm(tree);
  // What was just written goes to disk now, not while the contenders are timed: the system's
  // write-back would take a core from them for seconds.
  sync();

  // The converters' own log lines would drown the figures.
  std::fflush(stderr);
  const int cores = default_worker_count();
  const double mb = 1e6;
  std::printf("\nbest of %d runs, page cache warm; %d cores; grep is `LC_ALL=C grep -r -o -i -E`, rg is `rg -o -i -a`,\n"
              "both with the job's address pattern; cpu s: processor time of all threads and programs run\n",
              o.runs, cores);
  std::printf("%-36s %18s %10s %8s %12s %10s\n", "input", "contender", "seconds", "cpu s", "files/s", "MB/s");
  auto row = [&](const QByteArray &input, const QByteArray &who, const Timed &t, int files, qint64 bytes, const char *found) {
    std::printf("%-36s %18s %10.3f %8.3f %12.0f %10.1f   (%lld %s)\n", input.constData(), who.constData(), t.seconds,
                t.cpu, files / t.seconds, double(bytes) / mb / t.seconds, static_cast<long long>(t.count), found);
    std::fflush(stdout);
  };
  const QByteArray many = QStringLiteral("job -j%1").arg(cores).toUtf8();
  const QByteArray side_by_side = QStringLiteral("%1 jobs -j1 apart").arg(cores).toUtf8();
  QByteArray summary;
  auto scaling_rows = [&](const QByteArray &name, const Scaling &scaling, int files, qint64 bytes) {
    row(name, "job -j1", scaling.one, files, bytes, "distinct addresses");
    row(name, many, scaling.many, files, bytes, "distinct addresses");
    row(name, side_by_side, scaling.side_by_side, files, bytes, "addresses, summed");
  };
  // Each core's inflate rate in MB/s, alone and all at once, and the ceiling they make.
  auto core_text = [&](const CoreSpeeds &speeds) {
    QStringList alone, together;
    for (size_t c = 0; c < speeds.alone.size(); ++c) {
      alone << QString::number(speeds.alone[c] / 1e6, 'f', 0);
      together << QString::number(speeds.together[c] / 1e6, 'f', 0);
    }
    if (ceiling(speeds) <= 0) return QStringLiteral("cores: not measured here (a thread cannot be held to a core)\n");
    return QStringLiteral("cores, zlib inflating in memory in MB/s: alone %1, all at once %2; all at once against the fastest "
                          "alone %3x (the most %4 workers can give over one)\n")
        .arg(alone.join(QStringLiteral(" / ")), together.join(QStringLiteral(" / ")))
        .arg(ceiling(speeds), 0, 'f', 2)
        .arg(cores);
  };
  QRandomGenerator probe_rng(7);
  const QByteArray deflated_prose = qCompress(prose(probe_rng, 4 << 20));

  if (o.wants("small")) {
    const QByteArray name = QStringLiteral("%1 small files (%2 MB)").arg(o.small_files).arg(double(small_bytes) / mb, 0, 'f', 1).toUtf8();
    const Scaling scaling = scaling_over(small, output, cores, o.runs, deflated_prose);
    scaling_rows(name, scaling, o.small_files, small_bytes);
    const Timed grep = best_of(o.runs, [&] { return run_grep_over(small); });
    row(name, "grep", grep, o.small_files, small_bytes, "matches");
    summary += QStringLiteral("small files: job -j%1 against -j1 %2x; %3 independent jobs against -j1 (what the machine gives) %4x\n"
                              "one worker: %5 small files/s; against grep %6x (above 1: the job is faster)\n")
                   .arg(cores).arg(scaling.one.seconds / scaling.many.seconds, 0, 'f', 2)
                   .arg(cores).arg(scaling.one.seconds / scaling.side_by_side.seconds, 0, 'f', 2)
                   .arg(o.small_files / scaling.one.seconds, 0, 'f', 0).arg(grep.seconds / scaling.one.seconds, 0, 'f', 2)
                   .toUtf8() +
               core_text(scaling.cores).toUtf8();
  }
  if (o.wants("documents")) {
    const QByteArray name = QStringLiteral("%1 documents (%2 MB)").arg(document_files).arg(double(document_bytes) / mb, 0, 'f', 1).toUtf8();
    const Scaling scaling = scaling_over(documents, output, cores, o.runs, deflated_prose);
    scaling_rows(name, scaling, document_files, document_bytes);
    summary += QStringLiteral("documents: job -j%1 against -j1 %2x; %3 independent jobs against -j1 (what the machine gives) %4x\n")
                   .arg(cores).arg(scaling.one.seconds / scaling.many.seconds, 0, 'f', 2)
                   .arg(cores).arg(scaling.one.seconds / scaling.side_by_side.seconds, 0, 'f', 2)
                   .toUtf8() +
               core_text(scaling.cores).toUtf8();
  }
  if (o.wants("single")) {
    const QByteArray name = QStringLiteral("one %1 MiB prose file").arg(o.single_mib).toUtf8();
    const QString extract = QCoreApplication::applicationDirPath() + QStringLiteral("/corvane-extract");
    auto whole_process = [&](int workers) {
      return best_of(o.runs, [&] {
        Timed t = run_program({extract, QStringLiteral("-q"), QStringLiteral("-j"), QString::number(workers),
                               QStringLiteral("-o"), output, single},
                              piped);
        QFile out(output);
        if (out.open(QIODevice::ReadOnly)) t.count = qMax<qint64>(0, out.readAll().count('\n') - 1);
        return t;
      });
    };
    const Timed whole = whole_process(1);
    const Timed whole_many = whole_process(cores);
    const Timed cat = best_of(o.runs, [&] { return run_program({QStringLiteral("cat"), single}, QProcess::nullDevice()); });
    const bool have_rg = have_program(QStringLiteral("rg"));
    const Timed rg = have_rg ? best_of(o.runs, [&] {
      return run_program({QStringLiteral("rg"), QStringLiteral("-o"), QStringLiteral("-i"), QStringLiteral("-a"),
                          QString::fromLatin1(address_pattern), single},
                         piped);
    })
                             : Timed{};
    row(name, "corvane-extract -j1", whole, 1, single_bytes, "distinct addresses");
    row(name, QStringLiteral("corvane-extract -j%1").arg(cores).toUtf8(), whole_many, 1, single_bytes, "distinct addresses");
    row(name, "cat", cat, 1, single_bytes, "lines");
    if (have_rg)
      row(name, "rg", rg, 1, single_bytes, "matches");
    else
      std::printf("%-36s %18s   not installed (apt install ripgrep)\n", name.constData(), "rg");
    for (const auto &[workers, t] : {std::pair{1, whole}, std::pair{cores, whole_many}}) {
      summary += QStringLiteral("one large file, whole process, -j%1: %2x the time of cat").arg(workers).arg(t.seconds / cat.seconds, 0, 'f', 2).toUtf8();
      if (have_rg) summary += QStringLiteral(", %1x faster than rg").arg(rg.seconds / t.seconds, 0, 'f', 2).toUtf8();
      summary += '\n';
    }
  }
  std::printf("\n%s", summary.constData());
  return 0;
}
