// Store kinds by folder path, excluded folders, and the order of the walk.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "app/run_flags.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "support/test_support.h"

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

}  // namespace
