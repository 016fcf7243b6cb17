#pragma once
#include <memory>

#include "job/address_sources.h"
// The program's one top-level window: the input list, its buttons and menus, the output box.
#include "moving_windows.h"

#include <QStringList>

class QStringListModel;
class Dialog;
struct MainWindowUi;

class MainWindow : public MovingMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
  ~MainWindow() override;

  // Appends the path in native form unless it is empty or already listed (exact text).
  void addPath(const QString &path);
  // The same for several paths, storing the list once.
  void addPaths(const QStringList &paths);
  // Deletes the temporary files this window made; failures are ignored.
  void deleteTempFiles();
  // The user's home folder, and its Desktop folder when there is one (else the home folder), native form.
  QString homeFolder() const;
  QString desktopFolder() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private slots:
  void appleMailWarnClick();
  void browseClick();
  void viewClick();
  void addClick();
  void addFolderClick();
  void clipClick();
  void addMailClick();
  void addOutlookClick();
  void rmClick();
  void clearClick();
  void startClick();
  void stopClick();
  void slot_status_update(QString text);
  void slot_my_thread_done();
  void sourcesReportClick();
  void addAnyClick();

 private:
  void connectCommands();
  void setUpMailClientEntries();
  void fillDemonstrationList();
  bool dropOnList(QEvent *event);
  // Start, Stop and the controls that may not change while a job runs.
  void setControlsEnabled(bool enabled);
  // Asks a running job to stop and waits for its thread, so nothing outlives the window.
  void finishRunningJob();

  MainWindowUi *ui;
  QStringListModel *model = nullptr;
  QStringList tempFiles;
  Dialog *viewer = nullptr;
  int addressCount = 0;
  // What the last job found, with where each address came from, for its sources report.
  std::shared_ptr<const FoundSources> lastSources;
};
