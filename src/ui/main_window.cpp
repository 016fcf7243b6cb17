/*
 * Builds the main window and keeps its list of input paths. The constructor creates the widgets,
 * puts a string list model behind the list view, ties buttons and menu entries to shared slots and
 * fits the mail entries to the client found. Paths come in through addPaths or through a drop
 * caught by the event filter; both compare native forms and write the whole list back to the
 * model, which the start command reads. Closing or destroying the window first ends a running job,
 * whose queued signals still use the widgets.
 */
#include "main_window.h"

#include "app/my_env.h"
#include "app/run_flags.h"
#include "main_window_ui.h"
#include "platform/windows_version.h"
#include "sources/mail_store_locations.h"
#include "window_title.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QUrl>

namespace {

// The demonstration entries name files that are never opened.
#if defined(Q_OS_WIN)
const char *const demo_folder = "C:\\tmp\\Test\\";
#else
const char *const demo_folder = "/tmp/Test/";
#endif

}  // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : MovingMainWindow(parent, flags), ui(new MainWindowUi) {
  ui->setupUi(this);
  connectCommands();

  model = new QStringListModel(this);
  ui->listView->setModel(model);
  ui->listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Drags over a list arrive at its viewport, so both are watched.
  ui->listView->installEventFilter(this);
  ui->listView->viewport()->installEventFilter(this);
  // retranslateUi leaves a placeholder text in this label, which would otherwise show until the
  // first status update.
  ui->statusLbl->clear();
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

  connect(ui->actWeb, &QAction::triggered, &my_env, &MyEnv::website);
  connect(ui->actEmail, &QAction::triggered, &my_env, &MyEnv::contactUs);
  connect(ui->actionAbout, &QAction::triggered, &my_env, &MyEnv::about);
  connect(ui->menuAdd, &QAction::triggered, this, &MainWindow::addClick);
  connect(ui->menuClip, &QAction::triggered, this, &MainWindow::clipClick);
  connect(ui->menuClearSelected, &QAction::triggered, this, &MainWindow::rmClick);
  connect(ui->menuClearAll, &QAction::triggered, this, &MainWindow::clearClick);
  connect(ui->menuMail, &QAction::triggered, this, &MainWindow::addMailClick);
  connect(ui->menuOutlook, &QAction::triggered, this, &MainWindow::addOutlookClick);
  connect(ui->menuFolder, &QAction::triggered, this, &MainWindow::addFolderClick);
  connect(ui->menuBrowse, &QAction::triggered, this, &MainWindow::browseClick);
  connect(ui->menuView, &QAction::triggered, this, &MainWindow::viewClick);
  connect(ui->menuSourcesReport, &QAction::triggered, this, &MainWindow::sourcesReportClick);
  connect(ui->menuExtract, &QAction::triggered, this, &MainWindow::startClick);
  connect(ui->warnBtn, &QPushButton::clicked, this, &MainWindow::appleMailWarnClick);
  connect(ui->stopBtn, &QPushButton::clicked, this, &MainWindow::stopClick);

  setWindowTitle(main_window_title());

  ui->warnBtn->hide();
  ui->viewBtn->hide();
  ui->menuView->setVisible(false);
  // Stays disabled until slot_my_thread_done has a finished job's sources to save.
  ui->menuSourcesReport->setEnabled(false);
  ui->stopBtn->hide();
  auto *add_any = new QShortcut(QKeySequence(QStringLiteral("Ctrl+I")), this);
  add_any->setContext(Qt::ApplicationShortcut);
  connect(add_any, &QShortcut::activated, this, &MainWindow::addAnyClick);

  setUpMailClientEntries();

  // setupUi fixes minimum and maximum height at 406, so raising both gives 416 and the height
  // still cannot be changed by dragging. If a 21-pixel menu bar sits inside the window, 406 would
  // leave 385 pixels, while the status label ends at 394; 416 leaves 395.
  setMinimumHeight(minimumHeight() + 10);
  setMaximumHeight(maximumHeight() + 10);

  QPalette palette = ui->fileEdit->palette();
  palette.setColor(QPalette::Text, QColor(255, 0, 255));
  ui->fileEdit->setPalette(palette);

  // Comes last because it needs the model and looks at the button text that setUpMailClientEntries
  // has just set.
  if (demo_mode) fillDemonstrationList();
}

MainWindow::~MainWindow() {
  // Must precede the delete: it delivers the job's pending signals, and their slots reach the
  // widgets through ui. After a normal close there is no job left and it returns at once.
  finishRunningJob();
  delete ui;
}

// The buttons' own connections, made with the widgets.
void MainWindow::connectCommands() {
  connect(ui->folderBtn, &QPushButton::clicked, this, &MainWindow::addFolderClick);
  connect(ui->addBtn, &QPushButton::clicked, this, &MainWindow::addClick);
  connect(ui->addMail, &QPushButton::clicked, this, &MainWindow::addMailClick);
  connect(ui->outlookBtn, &QPushButton::clicked, this, &MainWindow::addOutlookClick);
  connect(ui->rmBtn, &QPushButton::clicked, this, &MainWindow::rmClick);
  connect(ui->browseBtn, &QPushButton::clicked, this, &MainWindow::browseClick);
  connect(ui->startBtn, &QPushButton::clicked, this, &MainWindow::startClick);
  connect(ui->viewBtn, &QPushButton::clicked, this, &MainWindow::viewClick);
  connect(ui->clearBtn, &QPushButton::clicked, this, &MainWindow::clearClick);
  connect(ui->clipBtn, &QPushButton::clicked, this, &MainWindow::clipClick);
}

void MainWindow::setUpMailClientEntries() {
  const bool outlook_for_mac = QFileInfo::exists(outlook2011_folder()) || has_outlook15_profiles();
  ui->menuOutlook->setVisible(outlook_for_mac);
  ui->outlookBtn->setVisible(outlook_for_mac);

  const QString client = installed_mail_client();
  const bool found = !client.isEmpty();  // "KMail" is a client too, though a short name
  ui->addMail->setVisible(found);
  ui->menuMail->setVisible(found);
  // Replaces the Apple Mail wording from retranslateUi, so calling that method again later would
  // bring the old texts back.
  ui->addMail->setToolTip(QStringLiteral("Extract emails from ") + client);
  ui->addMail->setText(client);
  ui->menuMail->setText(client);
  // Both conditions are needed for winmail.png; every other case, including no client at all,
  // takes live.png.
  const bool vista_mail = windows_version_code() == 60 && client == QLatin1String(windows_mail_name);
  const QIcon icon(vista_mail ? QStringLiteral(":/images/winmail.png") : QStringLiteral(":/images/live.png"));
  ui->addMail->setIcon(icon);
  ui->menuMail->setIcon(icon);

  // Directly left of the Add button, 4 pixels apart; it covers the folder button when shown.
  const QRect add = ui->addBtn->geometry();
  // With the Add button at x = 454, the right edge falls at 450 whatever the width. The height
  // becomes that of the Add button, 30 instead of the 26 given in setupUi.
  ui->addMail->setGeometry(add.left() - 4 - mail_button_width, add.top(), mail_button_width, add.height());
}

void MainWindow::fillDemonstrationList() {
  if (ui->addMail->text().isEmpty()) ui->addMail->setText(QString::fromLatin1(windows_live_mail_name));
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  QStringList names;
  // Stops before 'z', giving 25 names from "a" to "y", each made of folder, today's date and
  // letter.
  for (char letter = 'a'; letter < 'z'; ++letter)
    names.append(QStringLiteral("%1%2%3.txt").arg(QLatin1String(demo_folder), today, QChar(letter)));
  addPaths(names);
  ui->fileEdit->setText(QStringLiteral("t.txt"));
}

void MainWindow::addPath(const QString &path) { addPaths({path}); }

void MainWindow::addPaths(const QStringList &paths) {
  // Works on a copy, because setStringList resets the model and with it the selection in the view;
  // a call that adds nothing leaves both alone.
  QStringList list = model->stringList();
  bool added = false;
  for (const QString &path : paths) {
    const QString native = QDir::toNativeSeparators(path);
    // The test runs after the conversion and against the growing list, so a path repeated within
    // one call, or differing only in its separators on Windows, is added once.
    if (native.isEmpty() || list.contains(native)) continue;
    list.append(native);
    added = true;
  }
  if (added) model->setStringList(list);
}

void MainWindow::deleteTempFiles() {
  for (const QString &file : std::as_const(tempFiles)) QFile::remove(file);
  // Names are forgotten even if their removal failed, so a second call does not try them again.
  tempFiles.clear();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched != ui->listView && watched != ui->listView->viewport())
    return MovingMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The list's own model takes no files; accepting here keeps the drag alive until the drop.
      auto *drag = static_cast<QDragMoveEvent *>(event);
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. Returning true
      // even without URLs keeps the event from the list's own handling.
      if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop:
      return dropOnList(event);
    default:
      return false;
  }
}

// Unlike the add commands, a drop keeps an empty path (a URL that names no local file), once.
bool MainWindow::dropOnList(QEvent *event) {
  const QList<QUrl> urls = static_cast<QDropEvent *>(event)->mimeData()->urls();
  if (urls.isEmpty()) return true;
  QStringList list = model->stringList();
  for (const QUrl &url : urls) {
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    if (!list.contains(path)) list.append(path);
  }
  model->setStringList(list);
  return true;
}

void MainWindow::closeEvent(QCloseEvent *event) {
  // Waits for the worker thread, so the temporary files go only after it has ended. The window
  // does not respond during that wait.
  finishRunningJob();
  deleteTempFiles();
  MovingMainWindow::closeEvent(event);
}

void MainWindow::addMailClick() {
  // These entries are client names, not paths; startClick passes its copy of the list to
  // replace_mail_client_names before the job gets it.
  for (const QString &name : mail_clients_to_add()) addPath(name);
}

// Reached from the Apple Mail note and the Outlook for Mac entries; this build has nothing to do there.
void MainWindow::appleMailWarnClick() {}
void MainWindow::addOutlookClick() {}
