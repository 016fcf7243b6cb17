/*
 * Hands the web and mail links to the desktop, shows the About box over main_window, and disposes
 * of finished job threads.
 */
#include "my_env.h"

#include "app/run_flags.h"
#include "ui/main_window.h"
#include "ui/product_info.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

MyEnv my_env;

namespace {

const char *const website_url = "https://www.corvane.com/";
const char *const support_url = "mailto:support@corvane.com";

}  // namespace

void MyEnv::website() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(website_url))); }

void MyEnv::contactUs() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(support_url))); }

void MyEnv::about() {
  const QString name = QString::fromLatin1(product_name);
  QMessageBox::about(main_window, tr("About %1").arg(name),
                     tr("%1 %2\n\nHarvests e-mail addresses from your own files.")
                         .arg(name, QString::fromLatin1(product_version)));
}

void MyEnv::slot_del_thread() {
  // The cast yields null both for a direct call, which has no sender, and for a sender that is not
  // a QThread.
  auto *thread = qobject_cast<QThread *>(sender());
  if (!thread) return;
  // finished is sent just before the thread's last steps; wait for them before deleting it.
  thread->wait();
  // Deleting a QThread that is still running aborts the program.
  delete thread;
}
