/*
 * Works the main window's commands through its named buttons, actions and slots, and checks what
 * the user then sees: the list, the output box, the status line, the buttons and the prompts.
 * FakeSystem supplies a private home, while PromptRecorder answers the message boxes and choosers
 * and records each one. A started job runs beside the test and current_job is set meanwhile, so a
 * test waits for it to become null and then delivers the posted events before it reads the result.
 * current_job and stop_flag are globals, so each test has to leave them ready for the next.
 */
#include "fake_system.h"
#include "named_child.h"
#include "job/job_context.h"
#include "prompt_recorder.h"
#include "support/test_support.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using test_support::read_file;
using test_support::write_file;

namespace {

// The blank at the start belongs to the text, since the count stands directly before it, as in "0
// addresses found in 1 files."
const QString summary_start = QStringLiteral(" addresses found in ");

// A window in a private home without mail clients, whose boxes and choosers are answered by the test.
class CommandsTest : public testing::Test {
 protected:
  // The object is looked up by name on every call, so no pointer is kept beyond the window's life.
  template <class T>
  T *child(const char *name) {
    return named_child<T>(window.get(), name);
  }
  QPushButton *button(const char *name) { return child<QPushButton>(name); }
  QAction *action(const char *name) { return child<QAction>(name); }
  QLineEdit *fileEdit() { return child<QLineEdit>("fileEdit"); }
  QListView *list() { return child<QListView>("listView"); }
  QStringListModel *model() { return qobject_cast<QStringListModel *>(list()->model()); }
  QStringList entries() { return model()->stringList(); }
  QString status() { return child<QLabel>("statusLbl")->text(); }
  QString native(const QString &path) { return QDir::toNativeSeparators(path); }

  // The slot is called by its name, so both the name and the QString argument must match its
  // declaration. The window lives in this thread, so the slot has run by the time the call returns
  // and its effect can be checked on the next line.
  void status_update(const QString &text) {
    QMetaObject::invokeMethod(window.get(), "slot_status_update", Q_ARG(QString, text));
  }
  void job_done() { QMetaObject::invokeMethod(window.get(), "slot_my_thread_done"); }

  // Start, then let the job run and its end reach the window.
  void start_and_wait() {
    action("menuExtract")->trigger();
    // Waiting this way keeps the event loop running, which the window needs to hear of the job's
    // end. A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([] { return current_job == nullptr; }, 20000));
    // The thread's deletion is queued behind the window's handling of its end.
    QCoreApplication::sendPostedEvents();
  }

  // The window goes first, while the faked system and the recorder still exist. The flag is
  // cleared because a test that stopped a job leaves it at 1.
  void TearDown() override {
    window.reset();
    stop_flag = 0;
  }

  // The order of these three matters: the window is built last, inside the faked home and with its
  // prompts already answered, and is destroyed before the other two.
  FakeSystem sys;
  PromptRecorder prompts;
  std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
};

// Every line ends with CRLF, so the split leaves an empty last piece: "Email\r\na\r\n" gives
// "Email", "a" and "", and only "a" is returned. The content needs at least one line end, or the
// range between the first and last piece would be invalid. The set makes the check independent of
// the order of addresses.
QSet<QString> lines_after_header(const QByteArray &content) {
  QStringList lines = QString::fromUtf8(content).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.value(0), "Email");
  EXPECT_EQ(lines.last(), "");
  return QSet<QString>(lines.begin() + 1, lines.end() - 1);
}

TEST_F(CommandsTest, StartRunsTheJobAndShowsTheResult) {
  const QString folder = sys.make_folder("inputs");
  // The second file repeats an address in another letter case and lies in a subfolder, so the job
  // must look below the folder, count both files and still report only two addresses.
  ASSERT_TRUE(write_file(folder + "/a.txt", "Write to Anna.Keller@harbourview.org or bruno.lind@harbourview.org\n"));
  ASSERT_TRUE(write_file(folder + "/sub/b.txt", "again anna.keller@harbourview.org\n"));
  const QString output = sys.path("out.txt");
  window->addPath(folder);
  // The blanks have to be gone once Start has read the box, which is checked below while the job
  // runs.
  fileEdit()->setText("  " + output + " ");

  action("menuExtract")->trigger();
  // Running: Start disabled, Stop in View's place, the list and output box locked; adding stays possible.
  ASSERT_NE(current_job, nullptr);
  // No events are handled between Start and these checks, so a queued end of the job cannot change
  // the buttons in the meantime.
  EXPECT_FALSE(button("startBtn")->isEnabled());
  EXPECT_FALSE(button("stopBtn")->isHidden());
  EXPECT_TRUE(button("viewBtn")->isHidden());
  for (const char *name : {"fileEdit", "browseBtn", "addMail", "addBtn", "rmBtn", "clearBtn", "listView"})
    EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
  for (const char *name : {"folderBtn", "clipBtn", "outlookBtn"}) EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(fileEdit()->text(), native(output));

  // A second Start while the job runs does nothing.
  action("menuExtract")->trigger();
  // The second Start is dropped silently: it does not even bring up a message.
  EXPECT_TRUE(prompts.boxes.isEmpty());

  ASSERT_TRUE(QTest::qWaitFor([] { return current_job == nullptr; }, 20000));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(status().startsWith("2 addresses found in 2 files. Time used: ")) << status().toStdString();
  EXPECT_EQ(lines_after_header(read_file(output)),
            (QSet<QString>{"anna.keller@harbourview.org", "bruno.lind@harbourview.org"}));
  EXPECT_TRUE(button("startBtn")->isEnabled());
  EXPECT_TRUE(button("stopBtn")->isHidden());
  EXPECT_FALSE(button("viewBtn")->isHidden());
  EXPECT_TRUE(action("menuView")->isVisible());
  EXPECT_TRUE(list()->isEnabled());
  EXPECT_EQ(entries(), QStringList{native(folder)});
  EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(CommandsTest, SourcesReportIsOfferedAfterAJobAndWrittenFromItsData) {
  EXPECT_FALSE(action("menuSourcesReport")->isEnabled());
  EXPECT_EQ(action("menuSourcesReport")->text(), QStringLiteral("Save Sources Report\u2026"));
  const QString folder = sys.make_folder("inputs");
  // The same address twice in one file, which the report must show as 2 occurrences in 1 file.
  ASSERT_TRUE(write_file(folder + "/a.txt", "anna.keller@harbourview.org anna.keller@harbourview.org\n"));
  window->addPath(folder);
  fileEdit()->setText(sys.path("out.txt"));
  start_and_wait();
  ASSERT_TRUE(action("menuSourcesReport")->isEnabled());

  // This is the answer the recorder gives when the command asks where to save.
  prompts.save_name = sys.path("sources.csv");
  action("menuSourcesReport")->trigger();
  EXPECT_EQ(read_file(sys.path("sources.csv")), "address,occurrences,files,first_seen_in\r\n"
                                                 "anna.keller@harbourview.org,2,1," +
                                                     native(folder + "/a.txt").toUtf8() + "\r\n");
  EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(CommandsTest, JobWithoutAddressesLeavesViewHidden) {
  const QString input = sys.path("plain.txt");
  ASSERT_TRUE(write_file(input, "nothing to see here\n"));
  window->addPath(input);
  fileEdit()->setText(sys.path("out.txt"));
  start_and_wait();
  EXPECT_TRUE(status().startsWith("0" + summary_start + "1 files.")) << status().toStdString();
  // A job without results writes no "Email" header either.
  EXPECT_EQ(read_file(sys.path("out.txt")), QByteArray());
  EXPECT_TRUE(button("viewBtn")->isHidden());
  EXPECT_FALSE(action("menuView")->isVisible());
}

TEST_F(CommandsTest, OutputPathIsCompletedOnTheDesktop) {
  struct Case {
    const char *typed;
    bool desktop;
    const char *expected;  // relative to the home folder
  };
  // The name is trimmed, gets ".txt" if it has no suffix, and is placed on the desktop or, without
  // one, in the home folder. "trailing." ends in a dot with nothing behind it, which counts as no
  // suffix, so the result is "trailing..txt".
  const Case cases[] = {
      {"out", true, "Desktop/out.txt"},
      {" list.csv ", true, "Desktop/list.csv"},
      {"trailing.", true, "Desktop/trailing..txt"},
      {"out", false, "out.txt"},
  };
  for (const Case &c : cases) {
    // All cases share one home, so each has to make or remove the desktop folder for itself.
    if (c.desktop) sys.make_folder("home/Desktop");
    else QDir(sys.path("home/Desktop")).removeRecursively();
    const QString expected = native(sys.home() + '/' + c.expected);
    // The completed path is the one compared with the list, so a matching entry shows it without a job.
    model()->setStringList({expected});
    fileEdit()->setText(c.typed);
    prompts.boxes.clear();
    action("menuExtract")->trigger();
    EXPECT_EQ(fileEdit()->text(), expected) << c.typed;
    // The refusal is the proof that the completed path equals the list's entry, and it keeps a job
    // from starting.
    ASSERT_EQ(prompts.boxes.size(), 1) << c.typed;
    EXPECT_EQ(prompts.boxes[0].title, "Wrong output filename");
    EXPECT_EQ(current_job, nullptr);
  }
}

TEST_F(CommandsTest, StartRefusesWithItsMessages) {
  const QString input = sys.path("in/source.txt");
  ASSERT_TRUE(write_file(input, "anna.keller@harbourview.org\n"));
  // A link gives the input file a second name, so comparing the two paths as text would not notice
  // that they are the same file.
  ASSERT_TRUE(QFile::link(input, sys.path("in/link.txt")));
  sys.make_folder("in/folder.txt");
  struct Case {
    QStringList list;
    QString output;
    const char *title;
    const char *text;
  };
  const Case cases[] = {
      {{}, sys.path("out.txt"), "No files", "Please click the Add button to select files"},
      {{native(input)}, input, "Wrong output filename",
       "Cannot overwrite the source file.\nPlease specify a different filename."},
      // Another spelling of the same file would delete the source just the same.
      {{native(input)}, sys.path("in/link.txt"), "Wrong output filename",
       "Cannot overwrite the source file.\nPlease specify a different filename."},
      {{native(input)}, sys.path("in/../in/source.txt"), "Wrong output filename",
       "Cannot overwrite the source file.\nPlease specify a different filename."},
      {{native(input)}, sys.path("missing/out.txt"), "Cannot write to file",
       "Please click the Browse button, and save to a different folder."},
      {{native(input)}, sys.path("in/folder.txt"), "Cannot write to file",
       "Please click the Browse button, and save to a different folder."},
  };
  for (const Case &c : cases) {
    model()->setStringList(c.list);
    fileEdit()->setText(c.output);
    // The recorder goes on collecting, so it is emptied to make the count below belong to this
    // case alone.
    prompts.boxes.clear();
    button("startBtn")->click();
    ASSERT_EQ(prompts.boxes.size(), 1) << c.output.toStdString();
    EXPECT_EQ(prompts.boxes[0].parent, window.get());
    EXPECT_EQ(prompts.boxes[0].title, c.title);
    EXPECT_EQ(prompts.boxes[0].text, c.text);
    EXPECT_EQ(current_job, nullptr);
    EXPECT_TRUE(button("startBtn")->isEnabled());
    // A refused Start must leave the user's list as it was.
    EXPECT_EQ(entries(), c.list);
  }
  // After all the refusals the source still has its content, and the folder that stood at the
  // output path is still a folder.
  EXPECT_EQ(read_file(input), "anna.keller@harbourview.org\n");
  EXPECT_TRUE(QFileInfo(sys.path("in/folder.txt")).isDir());
}

TEST_F(CommandsTest, StartNeverRemovesWhatIsNotAFileAtTheOutputPath) {
  const QString input = sys.path("in/source.txt");
  ASSERT_TRUE(write_file(input, "anna.keller@harbourview.org\n"));
  const QString pipe = sys.path("pipe.out");  // with a suffix, or Start adds ".txt"
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  struct Case {
    QString output;
    mode_t kind;
    const char *status;  // how the job's summary or message begins
  };
  std::vector<Case> cases = {
      // Nobody reads the pipe: the job says so instead of waiting for ever.
      {pipe, S_IFIFO, "Cannot write to file "},
      // On a file system that tells letter cases apart, another file than the input.
      {sys.path("in/SOURCE.TXT"), S_IFREG, "1 addresses found in 1 files."},
  };
  // Making a device node needs root rights, so this case is added only then. Major 1, minor 3 is
  // the null device on Linux: it swallows the output, and the job still reports its count.
  if (geteuid() == 0) {
    const QString device = sys.path("null-device.out");
    ASSERT_EQ(mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    cases.push_back({device, S_IFCHR, "1 addresses found in 1 files."});
  }
  for (const Case &c : cases) {
    model()->setStringList({native(input)});
    fileEdit()->setText(c.output);
    prompts.boxes.clear();
    start_and_wait();
    EXPECT_TRUE(prompts.boxes.isEmpty()) << c.output.toStdString();
    EXPECT_TRUE(status().startsWith(c.status)) << c.output.toStdString() << ": " << status().toStdString();
    // lstat() looks at the entry itself and does not follow a link, so an entry replaced by a link
    // or a regular file would show.
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(c.output).constData(), &st), 0) << c.output.toStdString();
    // The mask cuts off the permission bits and leaves only the kind of entry.
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << c.output.toStdString();
  }
  EXPECT_EQ(read_file(input), "anna.keller@harbourview.org\n");
}

TEST_F(CommandsTest, BlankOutputBoxAsksForAName) {
  const QString input = sys.path("a.txt");
  ASSERT_TRUE(write_file(input, "x\n"));
  window->addPath(input);
  fileEdit()->setText("   ");
  button("startBtn")->click();  // cancelled: no message, no job
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(prompts.asked[0].parent, window.get());
  EXPECT_EQ(prompts.asked[0].title, "Save as...");
  // The recorder joins the suggested folder and the file filter with a bar.
  EXPECT_EQ(prompts.asked[0].text, window->desktopFolder() + "|Text files (*.txt);;All Files (*)");
  EXPECT_TRUE(prompts.boxes.isEmpty());
  EXPECT_EQ(current_job, nullptr);

  // The box is still blank after the cancelled try, so Start asks again. The chosen name has no
  // suffix and gets ".txt" like a typed one.
  prompts.save_name = sys.path("chosen");
  start_and_wait();
  EXPECT_EQ(fileEdit()->text(), native(sys.path("chosen.txt")));
  EXPECT_TRUE(QFileInfo::exists(sys.path("chosen.txt")));
}

TEST_F(CommandsTest, StatusLinesAndTheAddressCount) {
  const QString output = sys.path("out.txt");
  // View needs the output file as well as a count, so it exists for all the cases and is removed
  // only for the last check.
  ASSERT_TRUE(write_file(output, "Email\r\nanna.keller@harbourview.org\r\n"));
  fileEdit()->setText(" " + output + " ");
  struct Case {
    QStringList lines;  // in the order the job sends them
    bool view;
  };
  // View is offered only if the last line is a summary with a count above zero. The third and
  // fourth lines contain the word "addresses" without being a summary.
  const Case cases[] = {
      {{"3 addresses found in 2 files. Time used: 0.1 seconds"}, true},
      {{"0 addresses found in 2 files. Time used: 0.1 seconds"}, false},
      {{"Processing file: my addresses list.txt  (1 KB)"}, false},
      {{" addresses at the start"}, false},
      // A write error after the summary: the file is not the result.
      {{"3 addresses found in 2 files. Time used: 0.1 seconds", "Cannot write to file " + output + ": disk full"},
       false},
  };
  for (const Case &c : cases) {
    // All lines go to the same window, so a result remembered from an earlier line has to be
    // dropped when another one follows.
    for (const QString &line : c.lines) status_update(line);
    EXPECT_EQ(status(), c.lines.last());
    job_done();
    EXPECT_EQ(!button("viewBtn")->isHidden(), c.view) << c.lines.join('|').toStdString();
    EXPECT_EQ(action("menuView")->isVisible(), c.view);
  }
  // A count without the file: nothing to view.
  status_update("3 addresses found in 2 files. Time used: 0.1 seconds");
  QFile::remove(output);
  job_done();
  EXPECT_TRUE(button("viewBtn")->isHidden());
}

TEST_F(CommandsTest, StopAsksTheJobToStop) {
  // No job is running here. The button only raises the shared flag, which a job has to notice by
  // itself.
  stop_flag = 0;
  button("stopBtn")->click();
  EXPECT_EQ(stop_flag.load(), 1);
}

TEST_F(CommandsTest, ClosingDuringAJobStopsItAndWaits) {
  const QString folder = sys.make_folder("many");
  // Enough files to keep the job busy until the window is closed.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(write_file(folder + QStringLiteral("/f%1.txt").arg(i), "anna.keller@harbourview.org\n"));
  window->addPath(folder);
  fileEdit()->setText(sys.path("out.txt"));
  action("menuExtract")->trigger();
  ASSERT_NE(current_job, nullptr);
  window->close();
  // Nothing waits between close() and this check, so closing itself must not return before the job
  // has ended.
  EXPECT_EQ(current_job, nullptr);
  EXPECT_EQ(stop_flag.load(), 1);
  // The stopped job's summary still arrives, so its end was handled by the window and not cut off.
  EXPECT_TRUE(status().contains(summary_start)) << status().toStdString();
  EXPECT_TRUE(button("startBtn")->isEnabled());
}

TEST_F(CommandsTest, AddCommands) {
  const QString file = sys.path("files/a.txt");
  ASSERT_TRUE(write_file(file, "x"));
  const QString folder = sys.make_folder("files/sub");

  // Paths are compared as text: the exact repetition is dropped, but the spelling with ".." stays
  // although it leads to the same file.
  prompts.files = {file, folder + "/../a.txt", file};
  action("menuAdd")->trigger();
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(prompts.asked[0].parent, window.get());
  EXPECT_EQ(prompts.asked[0].title, "Add files");
  EXPECT_EQ(entries(), QStringList({native(file), native(folder + "/../a.txt")}));

  model()->setStringList({});
  prompts.folder = folder;
  button("folderBtn")->click();
  // A chosen folder that does not exist is not added.
  prompts.folder = sys.path("files/gone");
  button("folderBtn")->click();
  // Entry 0 is the request for files, so entry 1 is the first request for a folder. It has no
  // parent window, and it starts in the home folder.
  EXPECT_EQ(prompts.asked[1].parent, nullptr);
  EXPECT_EQ(prompts.asked[1].title, "Open Directory");
  EXPECT_EQ(prompts.asked[1].text, sys.home());
  EXPECT_EQ(entries(), QStringList({native(folder)}));

  model()->setStringList({});
  // Four answers in turn: an existing file, a path that leads nowhere, a cancelled box (no value)
  // and the file in capital letters. Only the first ends up in the list.
  for (const std::optional<QString> &typed :
       {std::optional<QString>(file), std::optional<QString>(sys.path("nowhere")), std::optional<QString>(),
        std::optional<QString>(file.toUpper())}) {
    prompts.typed = typed;
    QMetaObject::invokeMethod(window.get(), "addAnyClick");
  }
  EXPECT_EQ(prompts.asked.last().title, "Add...");
  EXPECT_EQ(prompts.asked.last().text, "Enter the pathname here:");
  EXPECT_EQ(entries(), QStringList({native(file)}));
}

TEST_F(CommandsTest, RemoveTakesExactlyTheSelectedRows) {
  model()->setStringList({"r0", "r1", "r2", "r3", "r4", "r5"});
  QItemSelectionModel *selection = list()->selectionModel();
  // The rows are selected out of order on purpose. Removing row 1 first would move "r3" up to row
  // 2, so a removal that uses the old numbers from the top would take the wrong entries.
  for (int row : {5, 1, 3}) selection->select(model()->index(row), QItemSelectionModel::Select);
  action("menuClearSelected")->trigger();
  EXPECT_EQ(entries(), QStringList({"r0", "r2", "r4"}));
}

TEST_F(CommandsTest, ClearEmptiesListAndOutputBox) {
  model()->setStringList({"a", "b"});
  fileEdit()->setText("out.txt");
  button("clearBtn")->click();
  EXPECT_TRUE(entries().isEmpty());
  EXPECT_TRUE(fileEdit()->text().isEmpty());
}

TEST_F(CommandsTest, DesktopFolderOnlyWhenItExists) {
  EXPECT_EQ(window->homeFolder(), native(sys.home()));
  EXPECT_EQ(window->desktopFolder(), native(sys.home()));
  // The window is the same one as before, so the folder is looked up on each call and not
  // remembered from its construction.
  sys.make_folder("home/Desktop");
  EXPECT_EQ(window->desktopFolder(), native(sys.home() + "/Desktop"));
}

// The toolkit's own box: shown over the window, answered by clicking its OK button.
TEST(CommandsMessageBox, RealInformationBoxIsModalOverTheWindow) {
  // There is no PromptRecorder here, so the toolkit's own box opens.
  FakeSystem sys;
  MainWindow window;
  QString seen_title, seen_text;
  QWidget *seen_parent = nullptr;
  QTimer answer;
  // The box runs an event loop of its own inside the click below, and this timer fires in that
  // loop. It is the only way to answer the box while the test is held up.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A tick that finds no open box does nothing, and the timer tries again 10 ms later.
    if (!box) return;
    seen_title = box->windowTitle();
    seen_text = box->text();
    seen_parent = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);
  // Returns only when the box has been closed, so the values seen by the timer are complete
  // afterwards.
  window.findChild<QPushButton *>("startBtn")->click();
  answer.stop();
  EXPECT_EQ(seen_title, "No files");
  EXPECT_EQ(seen_text, "Please click the Add button to select files");
  EXPECT_EQ(seen_parent, &window);
}

}  // namespace
