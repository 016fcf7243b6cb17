/*
 * Drives the clipboard button of a real MainWindow and checks the list entries, the files on disk
 * and the message boxes that follow. ClipTest points TMPDIR at its own folder before the window is
 * built, so the files land where clip_files can count them. Tests put text on the clipboard,
 * click, then read the list model, whose entries go through fromNativeSeparators before they are
 * used as paths. The last test calls write_clip_file directly, without the button.
 */
#include "fake_system.h"
#include "prompt_recorder.h"
#include "support/test_support.h"
#include "ui/clipboard_extract.h"
#include "ui/main_window.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using test_support::read_file;
using test_support::write_file;

namespace {

// Clip files go to a private temporary folder (TMPDIR) that the test can list.
class ClipTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    // A null result means the variable was not set, which TearDown tells apart from set but empty.
    saved_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    window = std::make_unique<MainWindow>();
  }
  void TearDown() override {
    window.reset();
    QGuiApplication::clipboard()->clear();
    if (saved_tmpdir.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", saved_tmpdir);
  }

  QStringListModel *model() {
    return qobject_cast<QStringListModel *>(window->findChild<QListView *>("listView")->model());
  }
  QStringList entries() { return model()->stringList(); }
  // QDir::System adds links whose target is missing, which QDir::Files alone would leave out.
  QStringList clip_files() { return QDir(temp.path()).entryList({"Clip_*"}, QDir::Files | QDir::System); }
  void clip(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    // click() runs directly connected slots before it returns, so callers can check the outcome at
    // once.
    window->findChild<QPushButton *>("clipBtn")->click();
  }

  QTemporaryDir temp;
  QByteArray saved_tmpdir;
  // Built before SetUp runs, so its registry, version and folder answers are in place when the
  // window is made.
  FakeSystem sys;
  PromptRecorder prompts;
  std::unique_ptr<MainWindow> window;
};

TEST_F(ClipTest, AddressesGoIntoAPrivateClipFileThatJoinsTheList) {
  // The two spellings differ only in case and end as one lower-case line.
  clip("From Anna.Keller@harbourview.org, cc anna.keller@harbourview.org");
  ASSERT_EQ(entries().size(), 1);
  const QString path = QDir::fromNativeSeparators(entries()[0]);
  const QRegularExpression name(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(QDir::tempPath()) + R"(/Clip_\d{9}_\d+\.txt)"));
  EXPECT_TRUE(name.match(path).hasMatch()) << path.toStdString();
  EXPECT_EQ(read_file(path), "anna.keller@harbourview.org\r\n");
  // Masks out the owner's read and write bits; any bit left, such as group read, fails the check.
  EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFileDevice::Permissions());
  EXPECT_TRUE(prompts.boxes.isEmpty());

  // The next clip, even within the same millisecond, gets a higher number.
  clip("bruno.lind@harbourview.org");
  ASSERT_EQ(entries().size(), 2);
  // Takes the part after the last underscore up to the dot, so Clip_123456789_7.txt gives 7.
  const auto number = [](const QString &entry) { return entry.section('_', -1).section('.', 0, 0).toInt(); };
  EXPECT_EQ(number(entries()[1]), number(entries()[0]) + 1);
  EXPECT_EQ(read_file(QDir::fromNativeSeparators(entries()[1])), "bruno.lind@harbourview.org\r\n");
}

TEST_F(ClipTest, NoAddressOnTheClipboard) {
  const QString cases[] = {
      "",
      "a@b.c",
      "no addresses in this text at all",
      "mailer-daemon@harbourview.org",
      QString("see") + QChar(0) + "anna.keller@harbourview.org",
  };
  for (const QString &text : cases) {
    prompts.boxes.clear();
    clip(text);
    ASSERT_EQ(prompts.boxes.size(), 1) << text.toStdString();
    EXPECT_EQ(prompts.boxes[0].parent, window.get());
    EXPECT_EQ(prompts.boxes[0].title, "Clipboard");
    EXPECT_EQ(prompts.boxes[0].text, "No email addresses found in the clipboard");
  }
  prompts.boxes.clear();
  QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
  window->findChild<QPushButton *>("clipBtn")->click();
  EXPECT_EQ(prompts.boxes.size(), 1);
  EXPECT_TRUE(entries().isEmpty());
  EXPECT_TRUE(clip_files().isEmpty());
}

TEST_F(ClipTest, ScanStopsAtTheFirstZeroCharacter) {
  clip(QString("bruno.lind@harbourview.org") + QChar(0) + " anna.keller@harbourview.org");
  ASSERT_EQ(entries().size(), 1);
  EXPECT_EQ(read_file(QDir::fromNativeSeparators(entries()[0])), "bruno.lind@harbourview.org\r\n");
}

TEST_F(ClipTest, ClipFilesLiveUntilClearOrClose) {
  clip("anna.keller@harbourview.org");
  clip("bruno.lind@harbourview.org");
  ASSERT_EQ(clip_files().size(), 2);

  // Removing an entry leaves its file.
  auto *list = window->findChild<QListView *>("listView");
  list->selectionModel()->select(model()->index(0), QItemSelectionModel::Select);
  window->findChild<QPushButton *>("rmBtn")->click();
  EXPECT_EQ(entries().size(), 1);
  EXPECT_EQ(clip_files().size(), 2);

  // Both files go, also the one whose entry was removed above, so clearing cannot rely on the list
  // alone.
  window->findChild<QPushButton *>("clearBtn")->click();
  EXPECT_TRUE(entries().isEmpty());
  EXPECT_TRUE(clip_files().isEmpty());

  clip("clara.moss@harbourview.org");
  ASSERT_EQ(clip_files().size(), 1);
  // The window object still exists after this call, so closing alone must delete the file.
  window->close();
  EXPECT_TRUE(clip_files().isEmpty());
}

TEST_F(ClipTest, ClipFileNeverWritesThroughALink) {
  const QString victim = sys.path("victim.txt");
  ASSERT_TRUE(write_file(victim, "keep me"));
  const QString name = temp.filePath("Clip_000000000_1.txt");
  ASSERT_TRUE(QFile::link(victim, name));
  const AddressSet addresses{{"anna.keller@harbourview.org", true}};
  ASSERT_TRUE(write_clip_file(name, addresses));
  // The link itself must give way to a regular file, while its target keeps its bytes.
  EXPECT_FALSE(QFileInfo(name).isSymLink());
  EXPECT_EQ(read_file(name), "anna.keller@harbourview.org\r\n");
  EXPECT_EQ(read_file(victim), "keep me");

  // A missing parent folder is not created; the write reports failure instead.
  EXPECT_FALSE(write_clip_file(temp.filePath("missing/Clip_1_1.txt"), addresses));
}

}  // namespace
