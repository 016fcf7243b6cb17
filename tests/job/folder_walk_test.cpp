// Store kinds by folder path, excluded folders, the order of the walk, folders reached more
// than once, names that are not UTF-8 and paths longer than the system takes.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "app/run_flags.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "support/test_support.h"
#include "util/qt_files.h"

namespace {

TEST(FolderWalk, StoreKindsDecideWhichFilesAreTaken) {
  const struct {
    const char *folder;
    const char *file;
    bool taken;
  } cases[] = {
      {"/h/Library/Mail", "1.emlx", true},
      {"/h/Library/Mail/V2/INBOX.mbox", "1.EMLX", true},
      {"/h/Library/Mail/V2/INBOX.mbox", "1.eml", false},
      {"/h/library/mail", "note.txt", false},  // ends-with ignores case
      {"/h/library/mail/V2", "note.txt", true},  // contains does not
      {"/h/Documents/Microsoft User Data/Office 2011 Identities/Main", "a.olk14MsgSource", true},
      {"/h/Documents/Microsoft User Data", "a.txt", false},
      {"/h/Library/Group Containers/UBF8T346G9.Office/Outlook/Outlook 15 Profiles/Main", "x.olk15Message", true},
      {"/h/library/group containers/g/outlook/outlook 15 profiles/p", "x.olk15MsgSource", true},
      {"/h/Library/Group Containers/g/Outlook/Outlook 15 Profiles/p", "x.txt", false},
      {"/l/microsoft.windowscommunicationsapps_8wekyb3d8bbwe", "m.eml", true},
      {"/l/microsoft.windowscommunicationsapps_8wekyb3d8bbwe", "m.txt", false},
      {"/l/Microsoft/windows live mail", "m.eml", true},
      {"/l/Microsoft/windows live mail/Inbox", "m.txt", true},  // contains is case-sensitive
      {"/l/Microsoft/Windows Live Mail/Inbox", "m.txt", false},
      {"/l/Microsoft/Windows Mail/Local Folders", "m.eml", true},
      {"/l/Microsoft/Windows Mail/Local Folders", "m.txt", false},
      // Two kinds with suffix tests: the listing keeps emlx, the other kind's test refuses it.
      {"/h/Library/Mail/microsoft.windowscommunicationsapps", "1.emlx", false},
      {"/h/Library/Mail/microsoft.windowscommunicationsapps", "1.eml", false},
      {"/h/Documents", "anything.bin", true},
      {"/h/Documents", "noextension", true},
  };
  for (const auto &c : cases) {
    const StoreKinds kinds = store_kinds_of(QString::fromUtf8(c.folder));
    const QString file = QString::fromUtf8(c.file);
    bool listed = false;
    for (const QString &filter : store_name_filters(kinds))
      listed = listed || QDir::match(filter, file);  // wildcards ignore case
    EXPECT_EQ(listed && store_accepts_suffix(kinds, file), c.taken) << c.folder << " / " << c.file;
  }
}

TEST(FolderWalk, ExcludedFolders) {
  const struct {
    const char *folder;
    bool excluded;
  } cases[] = {
      {"/h/Library/Application Support", true},
      {"/h/Library/Application Support/App/sub", true},
      {"/h/x/Application Support/MobileSync/Backup", true},
      {"/h/Library/Logs", false},  // walked; its subfolders are not
      {"/h/Library/Logs/old", true},
      {"/h/library/logs/old", false},
      {"/h/Library", false},
  };
  for (const auto &c : cases) EXPECT_EQ(is_excluded_folder(QString::fromUtf8(c.folder)), c.excluded) << c.folder;
}

TEST(FolderWalk, FilesBeforeSubfoldersAndEachSubtreeFinishedFirst) {
  job_test::Scratch scratch;
  const QString root = scratch.path(QStringLiteral("root"));
  for (const char *name : {"f1.txt", "f2.txt", "s1/g1.txt", "s1/deeper/h1.txt", "s2/g2.txt"})
    scratch.write(QStringLiteral("root/") + QString::fromLatin1(name), "x");
  // One worker: the walk's order shows in the status lines only when files are read one by one.
  const auto r = job_test::run_job({root}, scratch.path(QStringLiteral("out.txt")), {}, false,
                                   [](ExtractThread &job) { job.workers = 1; });
  QStringList order;
  for (const QString &line : r.status.filter(QStringLiteral("Processing file: ")))
    order << line.section(QLatin1String("root/"), 1).section(QLatin1String("  ("), 0, 0);
  ASSERT_EQ(order.size(), 5) << r.status.join('\n').toStdString();
  // No sorting: only the structure of the order is fixed.
  EXPECT_TRUE(QStringList(order.mid(0, 2)).contains(QStringLiteral("f1.txt")));
  EXPECT_TRUE(QStringList(order.mid(0, 2)).contains(QStringLiteral("f2.txt")));
  const qsizetype g1 = order.indexOf(QStringLiteral("s1/g1.txt")), h1 = order.indexOf(QStringLiteral("s1/deeper/h1.txt")),
                  g2 = order.indexOf(QStringLiteral("s2/g2.txt"));
  EXPECT_EQ(h1, g1 + 1);
  EXPECT_TRUE(g2 < g1 || g2 > h1);
}

TEST(FolderWalk, DebugLogLinesAndNativePathInPlace) {
  job_test::Scratch scratch;
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(scratch.path()));
  scratch.write(QStringLiteral("w/a.txt"), "x");
  dbg_mode = true;
  QString empty;
  job_test::DirectJob direct;
  walkFolder(empty, nullptr, direct.job);
  QString folder = scratch.path(QStringLiteral("w"));
  walkFolder(folder, nullptr, direct.job);
  dbg_mode = false;
  qputenv("HOME", old_home);

  EXPECT_EQ(folder, QDir::toNativeSeparators(scratch.path(QStringLiteral("w"))));
  const QString log = QString::fromUtf8(test_support::read_file(scratch.path(QStringLiteral("debug.log"))));
  EXPECT_TRUE(log.contains(QStringLiteral("[DIR] \n")) || log.contains(QStringLiteral("[DIR] \r\n"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[DIR] ") + folder)) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[FILE] ") + folder + QStringLiteral("/a.txt"))) << log.toStdString();
}

// A file written by raw name below an open folder.
void write_at(int folder_fd, const QByteArray &name, const QByteArray &bytes) {
  const int fd = openat(folder_fd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << name.toStdString();
  ASSERT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  close(fd);
}

TEST(FolderWalk, LinksThatMeetAgainAreWalkedOnce) {
  job_test::Scratch scratch;
  // 30 levels, each with two links to the next: 2^30 paths lead to the last level.
  const QString root = scratch.path(QStringLiteral("diamond"));
  for (int level = 0; level <= 30; ++level) QDir().mkpath(root + QStringLiteral("/L%1").arg(level));
  for (int level = 0; level < 30; ++level)
    for (const char *link : {"a", "b"})
      ASSERT_EQ(symlink(QStringLiteral("../L%1").arg(level + 1).toUtf8().constData(),
                        QFile::encodeName(root + QStringLiteral("/L%1/%2").arg(level).arg(QLatin1String(link))).constData()),
                0);
  scratch.write(QStringLiteral("diamond/L30/end.txt"), "nina.berg@harbourview.org\n");

  // Should the walk follow every path, it is stopped rather than left to run for hours.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done.load()) stop_flag.store(1);
  });
  // Two inputs that share the tree: still once.
  const auto r = job_test::run_job({root + QStringLiteral("/L0"), root + QStringLiteral("/L1")},
                                   scratch.path(QStringLiteral("out.txt")));
  done.store(true);
  watchdog.join();
  stop_flag.store(0);
  EXPECT_EQ(r.status.filter(QStringLiteral("Processing file: ")).size(), 1) << r.status.join('\n').toStdString();
  EXPECT_TRUE(r.addresses().contains(QStringLiteral("nina.berg@harbourview.org")));
}

TEST(FolderWalk, NamesThatAreNotUtf8AreRead) {
  job_test::Scratch scratch;
  const QString root = scratch.path(QStringLiteral("names"));
  QDir().mkpath(root);
  const int root_fd = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(root_fd, 0);
  write_at(root_fd, "caf\xe9.txt", "olga.pohl@harbourview.org\n");
  // Two names that look alike once written as text.
  write_at(root_fd, "caf\xe8.txt", "otto.pohl@harbourview.org\n");
  ASSERT_EQ(mkdirat(root_fd, "f\xf6ld", 0700), 0);
  write_at(root_fd, "f\xf6ld/inner.txt", "paul.sand@harbourview.org\n");
  // The kind still goes by the name: decompressed, then read.
  ASSERT_TRUE(test_support::write_file(scratch.path(QStringLiteral("resume.txt")), "quinn.vogt@harbourview.org\n"));
  ASSERT_EQ(test_support::run_tool(QStringLiteral("gzip"), {QStringLiteral("-n"), scratch.path(QStringLiteral("resume.txt"))}), 0);
  ASSERT_EQ(renameat(AT_FDCWD, QFile::encodeName(scratch.path(QStringLiteral("resume.txt.gz"))).constData(), root_fd,
                     "r\xe9sum\xe9.txt.gz"),
            0);
  close(root_fd);

  const auto r = job_test::run_job({root}, scratch.path(QStringLiteral("out.txt")));
  EXPECT_EQ(r.addresses(), (QSet<QString>{QStringLiteral("olga.pohl@harbourview.org"), QStringLiteral("otto.pohl@harbourview.org"),
                                           QStringLiteral("paul.sand@harbourview.org"), QStringLiteral("quinn.vogt@harbourview.org")}))
      << r.status.join('\n').toStdString();
  // Named as the user knows them, with the bytes that are not text shown as replacement characters.
  EXPECT_EQ(r.status.filter(root + QStringLiteral("/f\uFFFDld/inner.txt")).size(), 1) << r.status.join('\n').toStdString();
  remove_folder_tree(root);  // names the framework's own removal cannot see
}

TEST(FolderWalk, PathsLongerThanTheSystemTakesAreReported) {
  job_test::Scratch scratch;
  const QString root = scratch.path(QStringLiteral("deep"));
  QDir().mkpath(root);
  scratch.write(QStringLiteral("deep/shallow.txt"), "rita.lange@harbourview.org\n");
  // Folders of 200-letter names, made one below the other until well past the path limit.
  const QByteArray name(200, 'd');
  int fd = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  qsizetype length = QFile::encodeName(root).size();
  while (length < PATH_MAX + 400) {
    ASSERT_EQ(mkdirat(fd, name.constData(), 0700), 0);
    const int below = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = below;
    ASSERT_GE(fd, 0);
    length += 1 + name.size();
  }
  write_at(fd, "unreachable.txt", "sven.adler@harbourview.org\n");
  close(fd);

  const auto r = job_test::run_job({root}, scratch.path(QStringLiteral("out.txt")));
  remove_folder_tree(root + QLatin1Char('/') + QString::fromLatin1(name));
  EXPECT_EQ(r.addresses(), QSet<QString>{QStringLiteral("rita.lange@harbourview.org")});
  const QStringList said = r.status.filter(QStringLiteral("Path too long for the system, folder not read: "));
  EXPECT_EQ(said.size(), 1) << r.status.join('\n').toStdString();
}

}  // namespace
