#pragma once
// The main window's widgets, actions and menus, built in one place with their fixed
// object names, places, texts, icons and fonts.
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

struct MainWindowUi {
  QAction *actWeb;
  QAction *actEmail;
  QAction *actionAbout;
  QAction *menuAdd;
  QAction *menuClearSelected;
  QAction *menuMail;
  QAction *menuClip;
  QAction *menuBrowse;
  QAction *menuClearAll;
  QAction *menuView;
  QAction *menuSourcesReport;
  QAction *menuExtract;
  QAction *menuFolder;
  QAction *menuOutlook;
  QWidget *centralWidget;
  QListView *listView;
  QPushButton *folderBtn;
  QPushButton *addBtn;
  QPushButton *rmBtn;
  QLabel *label1;
  QLineEdit *fileEdit;
  QLabel *label2;
  QPushButton *warnBtn;
  QPushButton *browseBtn;
  QPushButton *startBtn;
  QPushButton *stopBtn;
  QLabel *statusLbl;
  QPushButton *viewBtn;
  QPushButton *addMail;
  QPushButton *clearBtn;
  QPushButton *clipBtn;
  QPushButton *outlookBtn;
  QMenuBar *menuBar;
  QMenu *menuFile;
  QMenu *menuHelp;

  // Creates everything as children of the window and fixes the window at 608 x 406.
  void setupUi(QMainWindow *window);
  // Every user-visible text, looked up for translation under "MainWindowClass".
  void retranslateUi(QMainWindow *window);
};
