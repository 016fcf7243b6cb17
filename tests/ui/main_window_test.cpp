/*
 * Checks how the main window looks when it is built and how entries get into its list. The fixture
 * builds the window in an empty faked home; mail clients and demo mode take effect during
 * construction, so a test that changes them has to call build() again before it looks. Drops are
 * sent as made-up events to the list's viewport, and opened links are caught by a handler object.
 * The moc include at the end is needed because a class with Q_OBJECT is defined in this source
 * file.
 */
#include "app/run_flags.h"
#include "app/startup.h"
#include "fake_system.h"
#include "named_child.h"
#include "support/test_support.h"
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay invokable
  // and take a single QUrl.
  Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
};

// Every test gets its own empty home and no mail client, so the window is built the same way each time.
class MainWindowTest : public testing::Test {
 protected:
  template <class T>
  T *child(const char *name) {
    return named_child<T>(window.get(), name);
  }
  QAction *action(const char *name) { return child<QAction>(name); }
  QWidget *widget(const char *name) { return child<QWidget>(name); }
  QListView *list() { return child<QListView>("listView"); }
  QStringList entries() { return qobject_cast<QStringListModel *>(list()->model())->stringList(); }

  // The new window is complete before the old one is destroyed. Any widget or action pointer taken
  // before the call is dangling after it.
  void build() { window = std::make_unique<MainWindow>(); }
  void SetUp() override { build(); }
  // The flag is global: left on, it would fill the list of the next test's window with
  // demonstration entries.
  void TearDown() override { demo_mode = false; }

  // Declared before the window, so the faked system outlives it.
  FakeSystem sys;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FixedSizeTitleAndNoMaximiseButton) {
  EXPECT_EQ(window->objectName(), "MainWindowClass");
  EXPECT_EQ(window->size(), QSize(608, 416));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  EXPECT_EQ(window->minimumSize(), QSize(608, 416));
  EXPECT_EQ(window->maximumSize(), QSize(608, 416));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  // The window itself takes no drops; only the list does, as a later test checks.
  EXPECT_FALSE(window->acceptDrops());
#if defined(Q_OS_LINUX)
  EXPECT_EQ(window->windowTitle(), "Corvane 16 for Linux");
#endif
}

TEST_F(MainWindowTest, WidgetsPlacesAndTexts) {
  struct Case {
    const char *name;
    QRect place;
    const char *text;  // null: not a text widget
    const char *tip;
    const char *accessible;
  };
  // The places are relative to the central widget. stopBtn and viewBtn start at the same point
  // because only one of them is shown at a time.
  const Case cases[] = {
      {"listView", {20, 43, 568, 223}, nullptr,
       "Drag & drop files/folders to this box. Or, click the Add button to select files.", ""},
      {"folderBtn", {419, 6, 30, 30}, "", "Add a folder", "Add a folder"},
      {"addBtn", {454, 6, 30, 30}, "", "Add files", "Add"},
      {"rmBtn", {524, 6, 30, 30}, "", "Remove files", "Remove"},
      {"label1", {20, 12, 333, 16}, "Drag & Drop files and folders onto the box below:", "", ""},
      {"fileEdit", {20, 305, 459, 22}, "", "The output filename", ""},
      {"label2", {20, 288, 360, 16}, "Output filename:", "", ""},
      {"warnBtn", {140, 270, 311, 21}, "Important Note about accessing Apple Mail folders", "", ""},
      {"browseBtn", {480, 302, 111, 28}, "Browse", "Specify the output filename", "Browse"},
      {"startBtn", {18, 345, 206, 28}, "Extract Email Addresses", "", "Extract"},
      {"stopBtn", {231, 345, 98, 28}, "Stop", "", "Stop"},
      {"statusLbl", {20, 378, 630, 16}, "", "", ""},
      {"viewBtn", {231, 345, 193, 28}, "View Email Addresses", "", "View"},
      {"clearBtn", {559, 6, 30, 30}, "", "Clear all files", "Clear"},
      {"clipBtn", {489, 6, 30, 30}, "", "Extract from Clipboard", "Clipboard"},
      {"outlookBtn", {322, 6, 30, 30}, "", "Microsoft Outlook for Mac", "Outlook for Mac"},
  };
  QWidget *central = widget("centralWidget");
  ASSERT_EQ(window->centralWidget(), central);
  for (const Case &c : cases) {
    QWidget *w = widget(c.name);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), central) << c.name;
    EXPECT_EQ(w->geometry(), c.place) << c.name;
    EXPECT_EQ(w->toolTip(), c.tip) << c.name;
    EXPECT_EQ(w->accessibleName(), c.accessible) << c.name;
    // strcmp() gives 0 for equal names, so this skips just the output box and the status line.
    if (strcmp(c.name, "fileEdit") && strcmp(c.name, "statusLbl")) {
      EXPECT_TRUE(w->hasMouseTracking()) << c.name;
    }
    // The casts pick the right text check for each kind of widget. The list view fits none of
    // them, so its null text is never compared.
    if (auto *button = qobject_cast<QPushButton *>(w)) {
      EXPECT_EQ(button->text(), c.text) << c.name;
      // A button without text shows only its icon, and those are the ones drawn flat.
      if (button->text().isEmpty()) {
        EXPECT_TRUE(button->isFlat()) << c.name;
      }
      if (w != widget("warnBtn")) {
        EXPECT_EQ(button->iconSize(), QSize(24, 24)) << c.name;
      }
      EXPECT_FALSE(button->icon().isNull()) << c.name;
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
      EXPECT_EQ(label->text(), c.text) << c.name;
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      EXPECT_EQ(edit->text(), c.text) << c.name;
    }
  }
  EXPECT_EQ(child<QMenuBar>("menuBar"), window->menuBar());
  // Entries can be dropped onto the list but not dragged out of it.
  EXPECT_EQ(list()->dragDropMode(), QAbstractItemView::DropOnly);
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(list()->acceptDrops());
}

TEST_F(MainWindowTest, FontsAndTheMagentaOutputBox) {
  struct Case {
    const char *name;
    int points;
    int weight;
  };
  // A weight of 700 is bold and 400 is normal.
  for (const Case &c : {Case{"fileEdit", 10, 700}, Case{"startBtn", 10, 700}, Case{"viewBtn", 10, 700},
                        Case{"stopBtn", 12, 700}, Case{"addMail", 10, 400}}) {
    const QFont font = widget(c.name)->font();
    // families() gives the names that were asked for, so the check holds on machines without that
    // font.
    EXPECT_EQ(font.families().value(0), "Tahoma") << c.name;
    EXPECT_EQ(font.pointSize(), c.points) << c.name;
    EXPECT_EQ(font.weight(), c.weight) << c.name;
  }
  const QPalette palette = widget("fileEdit")->palette();
  // Each state of a widget has its own colour. The box is disabled while a job runs, so the
  // Disabled group has to be set too or the text would change colour then.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    EXPECT_EQ(palette.color(group, QPalette::Text), QColor(255, 0, 255)) << group;
}

TEST_F(MainWindowTest, HiddenAtConstruction) {
  // The window is never shown here, so isVisible() would be false for every widget. isHidden()
  // tells which ones were hidden on purpose.
  for (const char *name : {"warnBtn", "viewBtn", "stopBtn", "addMail", "outlookBtn"})
    EXPECT_TRUE(widget(name)->isHidden()) << name;
  for (const char *name : {"listView", "folderBtn", "addBtn", "rmBtn", "clipBtn", "clearBtn", "fileEdit",
                           "browseBtn", "startBtn", "statusLbl", "label1", "label2"})
    EXPECT_FALSE(widget(name)->isHidden()) << name;
  // An action's visibility is its own setting and does not depend on the window being shown.
  for (const char *name : {"menuView", "menuMail", "menuOutlook"}) EXPECT_FALSE(action(name)->isVisible()) << name;
  EXPECT_TRUE(action("menuExtract")->isVisible());
}

TEST_F(MainWindowTest, ActionsShortcutsAndMenus) {
  struct Case {
    const char *name;
    const char *text;
    const char *shortcut;
  };
  // menuMail is not in this table, since its text depends on the mail client that was found. Its
  // fixed properties are checked further down.
  const Case cases[] = {
      {"actWeb", "&Website", ""},
      {"actEmail", "&Email Us", ""},
      {"actionAbout", "&About", ""},
      {"menuAdd", "&Add Files", "Ctrl++"},
      {"menuClearSelected", "&Clear selected files", "Ctrl+-"},
      {"menuClip", "Extract from Clip&board", "Ctrl+B"},
      {"menuBrowse", "&Output filename", "Ctrl+S"},
      {"menuClearAll", "Clear all files", "Ctrl+R"},
      {"menuView", "&View extracted email addresses", "Ctrl+W"},
      {"menuExtract", "Start email &extracting", "Ctrl+E"},
      {"menuFolder", "Add a folder", "Ctrl+D"},
      {"menuOutlook", "Add Outlook for Mac folder", "Ctrl+O"},
  };
  for (const Case &c : cases) {
    QAction *a = action(c.name);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), c.text) << c.name;
    // An empty text gives an empty key sequence, so this also checks that the Help actions have no
    // shortcut.
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
    EXPECT_FALSE(a->icon().isNull()) << c.name;
  }
  // In "Ctrl++" the plus sign is both separator and key, so the parsed result is checked once more
  // against the key codes.
  EXPECT_EQ(action("menuAdd")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
  EXPECT_EQ(action("menuClearSelected")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  EXPECT_EQ(action("menuMail")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  EXPECT_EQ(action("menuMail")->iconText(), "Add Apple Mail folder");
  EXPECT_EQ(action("menuMail")->toolTip(), "Add Apple Mail folder");
  // On macOS this role moves the entry into the application menu.
  EXPECT_EQ(action("actionAbout")->menuRole(), QAction::AboutRole);

  // Separators have no name to compare, so a bar stands for them and the grouping is checked
  // together with the order.
  auto names = [](QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions()) out.append(a->isSeparator() ? "|" : a->objectName());
    return out;
  };
  QMenu *file = child<QMenu>("menuFile");
  QMenu *help = child<QMenu>("menuHelp");
  EXPECT_EQ(file->title(), "&File");
  EXPECT_EQ(help->title(), " &Help");
  EXPECT_EQ(names(file), QStringList({"menuAdd", "menuFolder", "menuClearSelected", "menuClearAll", "|", "menuClip",
                                      "menuMail", "menuOutlook", "|", "menuExtract", "menuView", "menuSourcesReport", "|", "menuBrowse"}));
  EXPECT_EQ(names(help), QStringList({"actEmail", "actWeb", "actionAbout"}));
  const QList<QAction *> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0], file->menuAction());
  EXPECT_EQ(bar[1], help->menuAction());

  // Exactly one is expected: Qt treats the same key on two shortcuts as ambiguous and would
  // activate neither.
  int add_any = 0;
  for (QShortcut *shortcut : window->findChildren<QShortcut *>()) {
    if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_I)) {
      ++add_any;
      EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
    }
  }
  EXPECT_EQ(add_any, 1);
}

TEST_F(MainWindowTest, HelpLinksGoToTheDesktop) {
  UrlCatcher catcher;
  // While these handlers are set, Qt hands the links to the catcher instead of starting a browser
  // or mail program.
  for (const char *scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  action("actWeb")->trigger();
  action("actEmail")->trigger();
  // The handlers are global and the catcher is local, so they must be removed before it goes out
  // of scope.
  for (const char *scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_TRUE(catcher.opened[0].scheme().startsWith("http"));
  EXPECT_EQ(catcher.opened[1].scheme(), "mailto");
}

// Drags and drops as the list's viewport receives them: the drop only arrives at the widget
// that accepted the drag's entry.
class DropTest : public MainWindowTest {
 protected:
  // A drag's entry and its moves differ only in the event type, so one event class serves for
  // both. The event is ignored first, so that true can only mean that the receiver accepted it.
  bool drag(QEvent::Type type, const QMimeData &data) {
    QDragMoveEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
    event.ignore();
    QApplication::sendEvent(list()->viewport(), &event);
    return event.isAccepted();
  }

  // The entry has to come before the drop, and the same data object must live until both events
  // have been delivered.
  void drop(const QList<QUrl> &urls) {
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    drag(QEvent::DragEnter, data);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list()->viewport(), &event);
  }
};

TEST_F(DropTest, FilesAndFoldersAreListedOnce) {
  // The file is not created, so dropped paths are listed without a check that they exist.
  const QString file = sys.path("dropped/report.pdf");
  const QString folder = sys.make_folder("dropped/folder");
  drop({QUrl::fromLocalFile(file)});
  // The file comes again from the earlier drop and twice within this one, so repetitions are
  // dropped both across drops and inside one.
  drop({QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file)});
  EXPECT_EQ(entries(), QStringList({QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder)}));
}

TEST_F(DropTest, ForwardSlashesBecomeNative) {
  drop({QUrl("file:///tmp/some/where/a.txt")});
  EXPECT_EQ(entries(), QStringList({QDir::toNativeSeparators("/tmp/some/where/a.txt")}));
}

TEST_F(DropTest, UrlThatIsNoLocalFileGivesOneEmptyEntry) {
  // A web address has no local path, which makes its entry an empty string. The second drop brings
  // another such address, and the equal empty entry is not added again.
  drop({QUrl("https://example.org/page.html")});
  drop({QUrl("https://example.org/other.html"), QUrl::fromLocalFile("/tmp/b.txt")});
  EXPECT_EQ(entries(), QStringList({"", QDir::toNativeSeparators("/tmp/b.txt")}));
}

TEST_F(DropTest, FileDragsAreAcceptedOverTheWholeList) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  EXPECT_TRUE(drag(QEvent::DragEnter, files));
  EXPECT_TRUE(drag(QEvent::DragMove, files));
  // Data without any URL is refused already on entry.
  QMimeData text;
  text.setText("not a file");
  EXPECT_FALSE(drag(QEvent::DragEnter, text));
}

TEST_F(MainWindowTest, DemonstrationList) {
  // The window fills its list while it is being built, so the flag has to be set before build().
  demo_mode = true;
  build();
  const QStringList list = entries();
  // The entries end in the letters a to y, which makes 25.
  ASSERT_EQ(list.size(), 25);
  const QString today = QDate::currentDate().toString("yyyyMMdd");
#if defined(Q_OS_WIN)
  const QString folder = "C:\\tmp\\Test\\";
#else
  const QString folder = "/tmp/Test/";
#endif
  EXPECT_EQ(list.first(), folder + today + "a.txt");
  EXPECT_EQ(list.last(), folder + today + "y.txt");
  EXPECT_EQ(child<QLineEdit>("fileEdit")->text(), "t.txt");
  // The button gets its text in demo mode even though no client was found and it stays hidden.
  EXPECT_EQ(child<QPushButton>("addMail")->text(), "Windows Live Mail");
  EXPECT_TRUE(widget("addMail")->isHidden());
  EXPECT_FALSE(QFileInfo::exists(list.first()));
}

// Files handed over on the command line join the list as dropped ones do: native, each once,
// after the demonstration entries when the first argument asks for them.
TEST_F(MainWindowTest, StartPathsAreListedOnce) {
  demo_mode = true;
  build();
  const QString file = sys.path("given/report.pdf");
  const QString folder = sys.make_folder("given/folder");
  // The argument array only points into these byte arrays, so they are kept in variables until it
  // has been read. The slash at the end of the folder must be gone in the list.
  const QByteArray file_arg = QFile::encodeName(file), folder_arg = QFile::encodeName(folder + "/");
  // As in main(), the first argument is the program's name. The file is passed twice.
  const char *const args[] = {"corvane", "-demo", file_arg.constData(), folder_arg.constData(), file_arg.constData()};
  window->addPaths(read_start_paths(5, args));
  const QStringList list = entries();
  // 25 demonstration entries, the file once and the folder: 27.
  ASSERT_EQ(list.size(), 27);
  EXPECT_EQ(list.mid(25), QStringList({QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder)}));
}

TEST_F(MainWindowTest, NoMailClient) {
  auto *mail = child<QPushButton>("addMail");
  EXPECT_TRUE(mail->isHidden());
  EXPECT_FALSE(action("menuMail")->isVisible());
  EXPECT_EQ(mail->text(), "");
  // The button's right edge stays at 450 whatever its width, so x is 450 less the width: 450 - 130
  // = 320.
  EXPECT_EQ(mail->geometry(), QRect(320, 6, 130, 30));
  EXPECT_FALSE(widget("folderBtn")->isHidden());
  // click() works on a hidden button as long as it is enabled, so the command has to cope with
  // finding no client.
  child<QPushButton>("addMail")->click();
  EXPECT_TRUE(entries().isEmpty());
}

TEST_F(MainWindowTest, WindowsLiveMailEntries) {
  // The blanks around the path must not keep the store from being found.
  sys.set_shell_local_app_data(" " + sys.make_folder("lad") + " ");
  sys.make_folder("lad/Microsoft/Windows Live Mail");
  build();
  auto *mail = child<QPushButton>("addMail");
  EXPECT_FALSE(mail->isHidden());
  EXPECT_TRUE(action("menuMail")->isVisible());
  EXPECT_EQ(mail->text(), "Windows Live Mail");
  EXPECT_EQ(mail->toolTip(), "Extract emails from Windows Live Mail");
  EXPECT_EQ(action("menuMail")->text(), "Windows Live Mail");
  // The menu entry's text follows the client, but its tool tip stays as it was set up.
  EXPECT_EQ(action("menuMail")->toolTip(), "Add Apple Mail folder");
  EXPECT_EQ(mail->geometry(), QRect(304, 6, 146, 30));  // right edge 4 pixels left of the Add button

  // Add mail, by button and by menu: the name is listed once.
  mail->click();
  action("menuMail")->trigger();
  EXPECT_EQ(entries(), QStringList({"Windows Live Mail"}));
}

TEST_F(MainWindowTest, LinuxMailClientsFoundUnderTheHome) {
  // SetUp() has already built a window for the empty home, so build() must follow these two lines.
  sys.known_home = test_support::fixture("linux_mail/home");
  sys.known_spool = test_support::fixture("linux_mail/spool/tester");
  build();
  auto *mail = child<QPushButton>("addMail");
  EXPECT_FALSE(mail->isHidden());
  EXPECT_TRUE(action("menuMail")->isVisible());
  EXPECT_EQ(mail->text(), "Mozilla Thunderbird");
  // 450 - 160 = 290, with the width that goes with this client.
  EXPECT_EQ(mail->geometry(), QRect(290, 6, 160, 30));
  // Add mail lists every client found, each once.
  mail->click();
  mail->click();
  EXPECT_EQ(entries(), QStringList({"Mozilla Thunderbird", "Evolution", "KMail", "Local mail"}));
}

TEST_F(MainWindowTest, KMailAloneShowsTheButton) {
  // The folders alone are enough, with no message in them, while a Maildir directly in the home
  // folder needs a message to count.
  sys.make_folder("home/.local/share/local-mail/inbox/cur");
  build();
  auto *mail = child<QPushButton>("addMail");
  EXPECT_FALSE(mail->isHidden());
  EXPECT_EQ(mail->text(), "KMail");
  mail->click();
  EXPECT_EQ(entries(), QStringList({"KMail"}));
}

TEST_F(MainWindowTest, WindowsMailOnVistaHasItsOwnIcon) {
  // Two QIcon objects cannot be compared, so both are drawn at the same size and their images are
  // compared.
  auto icon_image = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
  sys.set_shell_local_app_data(sys.make_folder("lad"));
  sys.make_folder("lad/Microsoft/Windows Mail/Local Folders");
  // 6.0 is Windows Vista and 6.1 is Windows 7. The store is the same for both, so only the version
  // can change the icon.
  for (int minor : {0, 1}) {
    sys.report_version(6, minor);
    build();
    auto *mail = child<QPushButton>("addMail");
    EXPECT_EQ(mail->text(), "Windows Mail");
    EXPECT_EQ(mail->geometry(), QRect(332, 6, 118, 30));
    const char *expected = minor == 0 ? ":/images/winmail.png" : ":/images/live.png";
    EXPECT_EQ(icon_image(mail->icon()), icon_image(QIcon(expected))) << minor;
    EXPECT_EQ(icon_image(action("menuMail")->icon()), icon_image(QIcon(expected))) << minor;
  }
}

TEST_F(MainWindowTest, OutlookForMacEntries) {
  // This folder alone brings up the button and the menu entry, both hidden in the empty home.
  sys.make_folder("home/Documents/Microsoft User Data/Office 2011 Identities");
  build();
  EXPECT_FALSE(widget("outlookBtn")->isHidden());
  EXPECT_TRUE(action("menuOutlook")->isVisible());
}

}  // namespace

#include "main_window_test.moc"
