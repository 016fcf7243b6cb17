/*
 * Creates the main window's actions, widgets and menus in code and gives them their texts. Small
 * helpers build icons, fonts, actions, buttons and labels; setupUi uses them to place everything
 * at fixed pixel positions, then fills the menus and finishes with retranslateUi, which sets the
 * wording and shortcuts. Every object has a Qt parent leading up to the window, which therefore
 * destroys them, while the struct merely holds pointers. Nothing is connected here: MainWindow
 * does that after setupUi, and also hides, moves or relabels some of the widgets.
 */
#include "main_window_ui.h"

#include "ui_resources.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

QIcon resource_icon(const char *path) {
  QIcon icon;
  // Only the normal, off state gets an image; Qt derives the others from it, such as the greyed
  // look of a disabled button. An empty size means the image's own size.
  icon.addFile(QString::fromLatin1(path), QSize(), QIcon::Normal, QIcon::Off);
  return icon;
}

QFont tahoma(int points, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma")});
  font.setPointSize(points);
  // The weight is on QFont's numeric scale, where 400 is normal and 700 is bold. If Tahoma is not
  // installed, Qt picks a substitute, so text widths can differ between systems.
  font.setWeight(QFont::Weight(weight));
  return font;
}

QAction *make_action(QMainWindow *window, const char *name, const char *icon) {
  // The parent gives ownership only. The action appears, and its shortcut works, once setupUi has
  // added it to a menu; its text comes from retranslateUi.
  auto *action = new QAction(window);
  action->setObjectName(QString::fromLatin1(name));
  action->setIcon(resource_icon(icon));
  return action;
}

QPushButton *make_button(QWidget *parent, const char *name, const QRect &place) {
  auto *button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // Positions are relative to the parent and no layout adjusts them, so a longer caption does not
  // widen the button.
  button->setGeometry(place);
  button->setMouseTracking(true);
  return button;
}

// A small flat button that shows only its 24 x 24 icon.
QPushButton *make_icon_button(QWidget *parent, const char *name, const QRect &place, const char *icon) {
  QPushButton *button = make_button(parent, name, place);
  button->setFlat(true);
  button->setCheckable(false);
  button->setIcon(resource_icon(icon));
  button->setIconSize(QSize(24, 24));
  return button;
}

QLabel *make_label(QWidget *parent, const char *name, const QRect &place) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

// The context string is part of the lookup key and must match the one in the translation files;
// where no translation is found, the English text itself is returned.
QString tr_main(const char *text) { return QCoreApplication::translate("MainWindowClass", text); }

}  // namespace

void MainWindowUi::setupUi(QMainWindow *window) {
  // Must run before the first icon is made, since the images are read from the ":/images" resource
  // paths.
  init_ui_resources();
  window->setObjectName(QStringLiteral("MainWindowClass"));
  window->resize(608, 406);
  // Equal minimum and maximum sizes keep the window from being resized, which the fixed positions
  // below depend on.
  window->setMinimumSize(QSize(608, 406));
  window->setMaximumSize(QSize(608, 406));
  window->setMouseTracking(true);
  // Drops are taken by the list alone, not by the rest of the window.
  window->setAcceptDrops(false);
  window->setStatusTip(QString());

  actWeb = make_action(window, "actWeb", ":/images/web.png");
  actEmail = make_action(window, "actEmail", ":/images/email.png");
  actionAbout = make_action(window, "actionAbout", ":/images/about.png");
  // On macOS this role moves the entry into the application menu; elsewhere it stays in the Help
  // menu.
  actionAbout->setMenuRole(QAction::AboutRole);
  menuAdd = make_action(window, "menuAdd", ":/images/add.png");
  menuClearSelected = make_action(window, "menuClearSelected", ":/images/remove.png");
  menuMail = make_action(window, "menuMail", ":/images/macmail.png");
  menuClip = make_action(window, "menuClip", ":/images/clipboard.png");
  menuBrowse = make_action(window, "menuBrowse", ":/images/save.png");
  menuClearAll = make_action(window, "menuClearAll", ":/images/clear.png");
  menuView = make_action(window, "menuView", ":/images/view.png");
  menuSourcesReport = make_action(window, "menuSourcesReport", ":/images/view.png");
  menuExtract = make_action(window, "menuExtract", ":/images/arrow.png");
  menuFolder = make_action(window, "menuFolder", ":/images/folder.png");
  menuOutlook = make_action(window, "menuOutlook", ":/images/outlook.png");

  centralWidget = new QWidget(window);
  centralWidget->setObjectName(QStringLiteral("centralWidget"));
  centralWidget->setMouseTracking(true);

  listView = new QListView(centralWidget);
  listView->setObjectName(QStringLiteral("listView"));
  listView->setGeometry(QRect(20, 43, 568, 223));
  // No layout manages centralWidget, so the rectangle above decides the size; policy and stretch
  // would count only if a layout were added.
  QSizePolicy list_policy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  list_policy.setHorizontalStretch(1);
  list_policy.setVerticalStretch(1);
  listView->setSizePolicy(list_policy);
  listView->setMouseTracking(true);
  listView->setAcceptDrops(true);
  // The list takes drops but never starts a drag. MainWindow's event filter handles the drops
  // before the view sees them.
  listView->setDragDropMode(QAbstractItemView::DropOnly);

  // The icon buttons of the top row are 30 wide and start every 35 pixels: 419, 454, 489, 524 and
  // 559. Creation order differs from this, and it sets both the default Tab order and which of two
  // overlapping widgets lies on top.
  folderBtn = make_icon_button(centralWidget, "folderBtn", QRect(419, 6, 30, 30), ":/images/folder.png");
  addBtn = make_icon_button(centralWidget, "addBtn", QRect(454, 6, 30, 30), ":/images/add.png");
  rmBtn = make_button(centralWidget, "rmBtn", QRect(524, 6, 30, 30));
  rmBtn->setFlat(true);
  rmBtn->setIcon(resource_icon(":/images/remove.png"));
  rmBtn->setIconSize(QSize(24, 24));

  label1 = make_label(centralWidget, "label1", QRect(20, 12, 333, 16));
  label1->setMouseTracking(true);

  fileEdit = new QLineEdit(centralWidget);
  fileEdit->setObjectName(QStringLiteral("fileEdit"));
  // Ends at x = 479, just before the Browse button at 480. Both are centred on y = 316: 305 + 11
  // here, 302 + 14 there.
  fileEdit->setGeometry(QRect(20, 305, 459, 22));
  fileEdit->setFont(tahoma(10, 700));

  label2 = make_label(centralWidget, "label2", QRect(20, 288, 360, 16));
  label2->setMouseTracking(true);

  warnBtn = make_button(centralWidget, "warnBtn", QRect(140, 270, 311, 21));
  warnBtn->setEnabled(true);
  warnBtn->setFlat(true);
  warnBtn->setCheckable(false);
  warnBtn->setIcon(resource_icon(":/images/applemail.png"));

  browseBtn = make_button(centralWidget, "browseBtn", QRect(480, 302, 111, 28));
  browseBtn->setIcon(resource_icon(":/images/save.png"));
  browseBtn->setIconSize(QSize(24, 24));

  startBtn = make_button(centralWidget, "startBtn", QRect(18, 345, 206, 28));
  startBtn->setFont(tahoma(10, 700));
  startBtn->setIcon(resource_icon(":/images/arrow.png"));
  startBtn->setIconSize(QSize(24, 24));

  // Shares its top left corner with viewBtn, so only one of the two may be visible. MainWindow
  // hides both at first; setControlsEnabled hides viewBtn when a job starts, and viewBtn can
  // return only after this one is hidden again.
  stopBtn = make_button(centralWidget, "stopBtn", QRect(231, 345, 98, 28));
  stopBtn->setFont(tahoma(12, 700));
  stopBtn->setIcon(resource_icon(":/images/stop.png"));
  stopBtn->setIconSize(QSize(24, 24));

  // Reaches x = 650 in a window 608 wide, so a long status is cut off at the window's edge instead
  // of wrapping.
  statusLbl = make_label(centralWidget, "statusLbl", QRect(20, 378, 630, 16));
  statusLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLbl->setWordWrap(false);

  viewBtn = make_button(centralWidget, "viewBtn", QRect(231, 345, 193, 28));
  viewBtn->setFont(tahoma(10, 700));
  viewBtn->setIcon(resource_icon(":/images/view.png"));
  viewBtn->setIconSize(QSize(24, 24));

  // A starting position only: it ends at 457 and would run 3 pixels into addBtn at 454.
  // setUpMailClientEntries moves it clear, and being created after folderBtn it lies above that
  // button.
  addMail = make_button(centralWidget, "addMail", QRect(351, 6, 106, 26));
  addMail->setFont(tahoma(10, 400));
  addMail->setIconSize(QSize(24, 24));

  clearBtn = make_button(centralWidget, "clearBtn", QRect(559, 6, 30, 30));
  clearBtn->setFlat(true);
  clearBtn->setIcon(resource_icon(":/images/clear.png"));
  clearBtn->setIconSize(QSize(24, 24));

  clipBtn = make_icon_button(centralWidget, "clipBtn", QRect(489, 6, 30, 30), ":/images/clipboard.png");
  // Lies over the right end of label1, which reaches x = 353; MainWindow hides it when no Outlook
  // for Mac data is found.
  outlookBtn = make_icon_button(centralWidget, "outlookBtn", QRect(322, 6, 30, 30), ":/images/outlook.png");

  // From here the window's own layout sizes centralWidget, so the positions of its children count
  // from below a menu bar shown inside the window.
  window->setCentralWidget(centralWidget);

  menuBar = new QMenuBar(window);
  menuBar->setObjectName(QStringLiteral("menuBar"));
  menuBar->setGeometry(QRect(0, 0, 608, 21));
  menuFile = new QMenu(menuBar);
  menuFile->setObjectName(QStringLiteral("menuFile"));
  menuHelp = new QMenu(menuBar);
  menuHelp->setObjectName(QStringLiteral("menuHelp"));
  window->setMenuBar(menuBar);

  menuBar->addAction(menuFile->menuAction());
  menuBar->addAction(menuHelp->menuAction());
  // The order of these calls is the order of the entries on screen.
  menuFile->addAction(menuAdd);
  menuFile->addAction(menuFolder);
  menuFile->addAction(menuClearSelected);
  menuFile->addAction(menuClearAll);
  menuFile->addSeparator();
  menuFile->addAction(menuClip);
  menuFile->addAction(menuMail);
  menuFile->addAction(menuOutlook);
  menuFile->addSeparator();
  menuFile->addAction(menuExtract);
  menuFile->addAction(menuView);
  menuFile->addAction(menuSourcesReport);
  menuFile->addSeparator();
  menuFile->addAction(menuBrowse);
  menuHelp->addAction(actEmail);
  menuHelp->addAction(actWeb);
  menuHelp->addAction(actionAbout);

  // Has to come last, as it writes to the widgets, actions and menus through pointers that are set
  // only above.
  retranslateUi(window);
}

void MainWindowUi::retranslateUi(QMainWindow *) {
  // In action, menu and button texts the ampersand marks the following letter as the access key
  // and is not shown.
  actWeb->setText(tr_main("&Website"));
  actEmail->setText(tr_main("&Email Us"));
  actionAbout->setText(tr_main("&About"));
  menuAdd->setText(tr_main("&Add Files"));
  // The first plus joins, the second is the key itself. On macOS Qt reads Ctrl as the Command key.
  // A new shortcut must differ from the others here and from Ctrl+I, which MainWindow registers
  // itself: when two match, Qt treats the key as ambiguous and triggers neither.
  menuAdd->setShortcut(QKeySequence(tr_main("Ctrl++")));
  menuClearSelected->setText(tr_main("&Clear selected files"));
  menuClearSelected->setShortcut(QKeySequence(tr_main("Ctrl+-")));
  menuMail->setText(tr_main("Add Apple Mail folder"));
  menuMail->setIconText(tr_main("Add Apple Mail folder"));
  menuMail->setToolTip(tr_main("Add Apple Mail folder"));
  menuMail->setShortcut(QKeySequence(tr_main("Ctrl+M")));
  menuClip->setText(tr_main("Extract from Clip&board"));
  menuClip->setShortcut(QKeySequence(tr_main("Ctrl+B")));
  menuBrowse->setText(tr_main("&Output filename"));
  menuBrowse->setShortcut(QKeySequence(tr_main("Ctrl+S")));
  menuClearAll->setText(tr_main("Clear all files"));
  menuClearAll->setShortcut(QKeySequence(tr_main("Ctrl+R")));
  menuView->setText(tr_main("&View extracted email addresses"));
  menuView->setShortcut(QKeySequence(tr_main("Ctrl+W")));
  menuSourcesReport->setText(tr_main("Save Sources Report\u2026"));
  menuExtract->setText(tr_main("Start email &extracting"));
  menuExtract->setShortcut(QKeySequence(tr_main("Ctrl+E")));
  menuFolder->setText(tr_main("Add a folder"));
  menuFolder->setShortcut(QKeySequence(tr_main("Ctrl+D")));
  menuOutlook->setText(tr_main("Add Outlook for Mac folder"));
  menuOutlook->setShortcut(QKeySequence(tr_main("Ctrl+O")));

  listView->setToolTip(
      tr_main("Drag & drop files/folders to this box. Or, click the Add button to select files."));
  folderBtn->setToolTip(tr_main("Add a folder"));
  // A button showing just an icon has no caption for a screen reader to speak, so the accessible
  // name supplies one.
  folderBtn->setAccessibleName(tr_main("Add a folder"));
  folderBtn->setText(QString());
  addBtn->setToolTip(tr_main("Add files"));
  addBtn->setAccessibleName(tr_main("Add"));
  addBtn->setText(QString());
  rmBtn->setToolTip(tr_main("Remove files"));
  rmBtn->setAccessibleName(tr_main("Remove"));
  rmBtn->setText(QString());
  // The label has no buddy widget, so its ampersand is shown as typed; with a buddy it would
  // become an access key marker.
  label1->setText(tr_main("Drag & Drop files and folders onto the box below:"));
  fileEdit->setToolTip(tr_main("The output filename"));
  label2->setText(tr_main("Output filename:"));
  warnBtn->setToolTip(QString());
  warnBtn->setAccessibleName(QString());
  warnBtn->setText(tr_main("Important Note about accessing Apple Mail folders"));
  browseBtn->setToolTip(tr_main("Specify the output filename"));
  browseBtn->setAccessibleName(tr_main("Browse"));
  browseBtn->setText(tr_main("Browse"));
  startBtn->setAccessibleName(tr_main("Extract"));
  startBtn->setText(tr_main("Extract Email Addresses"));
  stopBtn->setAccessibleName(tr_main("Stop"));
  stopBtn->setText(tr_main("Stop"));
  // A placeholder that the MainWindow constructor clears; running this method again would bring it
  // back over a real status.
  statusLbl->setText(tr_main("statusLbl"));
  viewBtn->setAccessibleName(tr_main("View"));
  viewBtn->setText(tr_main("View Email Addresses"));
  addMail->setToolTip(tr_main("Extract email addresses from Apple Mail"));
  addMail->setAccessibleName(tr_main("Add Apple Mail folder"));
  // A default caption: MainWindow puts the name of the installed mail client here, or hides the
  // button if there is none.
  addMail->setText(tr_main("Apple Mail"));
  clearBtn->setToolTip(tr_main("Clear all files"));
  clearBtn->setAccessibleName(tr_main("Clear"));
  clearBtn->setText(QString());
  clipBtn->setToolTip(tr_main("Extract from Clipboard"));
  clipBtn->setAccessibleName(tr_main("Clipboard"));
  clipBtn->setText(QString());
  outlookBtn->setToolTip(tr_main("Microsoft Outlook for Mac"));
  outlookBtn->setAccessibleName(tr_main("Outlook for Mac"));
  outlookBtn->setText(QString());
  menuFile->setTitle(tr_main("&File"));
  // The leading space belongs to the source text, so a translation is found only under the string
  // with that space.
  menuHelp->setTitle(tr_main(" &Help"));
}
