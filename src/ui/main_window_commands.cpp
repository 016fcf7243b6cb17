// What the main window does when the user acts: the list, the output file, starting and stopping a job.
#include "app/logging.h"
#include "app/my_env.h"
#include "convert/file_dispatch.h"
#include "job/job_context.h"
#include "job/output_file.h"
#include "job/private_folders.h"
#include "main_window.h"
#include "main_window_ui.h"
#include "sources/mail_store_locations.h"
#include "user_prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The completed output path: trimmed, native, ".txt" when the file name has no suffix, and on the
// desktop when no folder is named.
QString complete_output_path(const QString &typed, const QString &desktop) {
  QString path = QDir::toNativeSeparators(typed.trimmed());
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) path += QStringLiteral(".txt");
  if (!path.contains(QDir::separator())) path = desktop + QDir::separator() + path;
  return path;
}

// Makes sure the job can write its output: a file there (or a link to one) is replaced by a new,
// empty file. Anything else is never removed: a device or pipe is left as it is (not even
// opened, which could end a reader's input) for the job to write through, a folder refused.
// False when the output cannot be written.
bool prepare_output(const QString &path) {
  if (!output_may_be_replaced(path)) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return stat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && access(native.constData(), W_OK) == 0;
  }
  OutputFile output(path);
  return output.open() && output.close();
}

}  // namespace

QString MainWindow::homeFolder() const { return home_folder(); }

QString MainWindow::desktopFolder() const {
  const QString desktop = homeFolder() + QDir::separator() + QStringLiteral("Desktop");
  return QFileInfo(desktop).isDir() ? desktop : homeFolder();
}

void MainWindow::addClick() {
  addPaths(user_prompts().open_file_names(this, QStringLiteral("Add files")));
}

void MainWindow::addFolderClick() {
  const QString start = qEnvironmentVariable("HOME");
  const QString folder = user_prompts().existing_folder(nullptr, QStringLiteral("Open Directory"), start);
  if (!folder.isEmpty() && QFileInfo::exists(folder)) addPath(folder);
}

void MainWindow::addAnyClick() {
  const std::optional<QString> typed =
      user_prompts().text(this, QStringLiteral("Add..."), QStringLiteral("Enter the pathname here:"));
  if (typed && !typed->isEmpty() && QFileInfo::exists(*typed)) addPath(*typed);
}

void MainWindow::rmClick() {
  QList<int> rows;
  for (const QModelIndex &index : ui->listView->selectionModel()->selectedIndexes()) rows.append(index.row());
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Highest first, so each removal leaves the rows still to go where they were.
  for (int row : rows) model->removeRows(row, 1);
}

void MainWindow::clearClick() {
  model->removeRows(0, model->rowCount());
  deleteTempFiles();
  ui->fileEdit->clear();
}

void MainWindow::browseClick() {
  const QString name = user_prompts().save_file_name(this, QStringLiteral("Save as..."), desktopFolder(),
                                                     QStringLiteral("Text files (*.txt);;All Files (*)"));
  if (!name.isEmpty()) ui->fileEdit->setText(QDir::toNativeSeparators(name));
}

void MainWindow::startClick() {
  if (current_job) return;

  QStringList inputs = model->stringList();
  if (inputs.isEmpty()) {
    user_prompts().information(this, QStringLiteral("No files"),
                               QStringLiteral("Please click the Add button to select files"));
    return;
  }

  if (ui->fileEdit->text().trimmed().isEmpty()) browseClick();
  if (ui->fileEdit->text().trimmed().isEmpty()) return;

  const QString output = complete_output_path(ui->fileEdit->text(), desktopFolder());
  ui->fileEdit->setText(output);

  replace_mail_client_names(inputs);

  if (output_is_an_input(output, inputs)) {
    user_prompts().information(
        this, QStringLiteral("Wrong output filename"),
        QStringLiteral("Cannot overwrite the source file.\nPlease specify a different filename."));
    return;
  }

  if (!prepare_output(output)) {
    user_prompts().information(this, QStringLiteral("Cannot write to file"),
                               QStringLiteral("Please click the Browse button, and save to a different folder."));
    return;
  }

  stop_flag = 0;
  setControlsEnabled(false);
  reset_work_folder();

  auto *job = new ExtractThread(inputs, output);
  job->collect_sources = true;
  ui->menuSourcesReport->setEnabled(false);
  lastSources.reset();
  current_job = job;
  connect(job, &ExtractThread::sig_status_update, this, &MainWindow::slot_status_update);
  connect(job, &QThread::finished, this, &MainWindow::slot_my_thread_done);
  connect(job, &QThread::finished, &my_env, &MyEnv::slot_del_thread);
  job->start();
}

void MainWindow::stopClick() { stop_flag = 1; }

void MainWindow::sourcesReportClick() {
  if (!lastSources) return;
  const QString name = user_prompts().save_file_name(this, QStringLiteral("Save Sources Report"), desktopFolder(),
                                                     QStringLiteral("CSV files (*.csv);;All Files (*)"));
  if (name.isEmpty()) return;
  QString error;
  if (!lastSources->write_report(name, &error))
    user_prompts().information(this, QStringLiteral("Cannot write to file"), error);
}

void MainWindow::slot_status_update(QString text) {
  ui->statusLbl->setText(text);
  addressCount = 0;
  const qsizetype at = text.indexOf(QStringLiteral(" addresses "));
  if (at >= 1) addressCount = text.left(at).trimmed().toInt();
}

void MainWindow::slot_my_thread_done() {
  qt_debuglog(QStringLiteral("MainWindow::slot_my_thread_done"));
  if (current_job) lastSources = current_job->found_sources();
  ui->menuSourcesReport->setEnabled(lastSources != nullptr);
  current_job = nullptr;
  setControlsEnabled(true);
  const bool result = addressCount > 0 && QFileInfo::exists(ui->fileEdit->text().trimmed());
  ui->viewBtn->setVisible(result);
  ui->menuView->setVisible(result);
  release_private_work_folder();
}

void MainWindow::setControlsEnabled(bool enabled) {
  if (!enabled) ui->viewBtn->hide();
  ui->startBtn->setEnabled(enabled);
  ui->stopBtn->setVisible(!enabled);
  for (QWidget *control : {static_cast<QWidget *>(ui->fileEdit), static_cast<QWidget *>(ui->browseBtn),
                           static_cast<QWidget *>(ui->addMail), static_cast<QWidget *>(ui->addBtn),
                           static_cast<QWidget *>(ui->rmBtn), static_cast<QWidget *>(ui->clearBtn),
                           static_cast<QWidget *>(ui->listView)})
    control->setEnabled(enabled);
}

void MainWindow::finishRunningJob() {
  ExtractThread *job = current_job;
  if (!job) return;
  stop_flag = 1;
  job->wait();
  // The job's last status lines, its end and its deletion are queued for the event loop, which
  // ends with this window: hand them over now.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  QCoreApplication::sendPostedEvents(&my_env, QEvent::MetaCall);
  if (current_job == job) current_job = nullptr;
}
