/*
 * Collects the email addresses in the clipboard's text into a temporary file and adds that file to
 * the input list. clipClick runs the steps in order: extract, name the file, write it, then record
 * the path. With no address it shows a message and creates no file; a failed write ends the click
 * before the list is touched.
 */
#include "clipboard_extract.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTime>
#include <unistd.h>

#include "engine/address_matcher.h"
#include "main_window.h"
#include "user_prompts.h"
#include "util/file_io.h"

namespace {
int clip_counter = 0;
}

AddressSet clip_addresses(const QString &text, int *count) {
  AddressSet addresses;
  const QByteArray bytes = text.toUtf8();
  // Length 0: the engine measures the text up to its first zero byte.
  *count = extract_emails_from_text(bytes.constData(), 0, add_address, &addresses);
  return addresses;
}

QString next_clip_file_name() {
  // The counter keeps two names apart even within the same millisecond.
  ++clip_counter;
  return QStringLiteral("%1/Clip_%2_%3.txt")
      .arg(QDir::tempPath(), QTime::currentTime().toString(QStringLiteral("hhmmsszzz")))
      .arg(clip_counter);
}

bool write_clip_file(const QString &path, const AddressSet &addresses) {
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, so links are tested separately.
  if (info.exists() || info.isSymLink()) QFile::remove(path);
  const int fd = create_private_file(QFile::encodeName(path).constData());
  if (fd < 0) return false;
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  QByteArray lines;
  for (const AddressSet::Entry entry : addresses) {
    if (!entry.keep) continue;
    lines.append(entry.key.data(), qsizetype(entry.key.size()));
    lines += "\r\n";
  }
  // write() may only fill a buffer, so success also needs the flush.
  const bool ok = file.write(lines) == lines.size() && file.flush();
  file.close();
  // A part of the addresses would pass for all of them.
  if (!ok) QFile::remove(path);
  return ok;
}

void MainWindow::clipClick() {
  const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  int count = 0;
  const AddressSet addresses = clip_addresses(text, &count);
  if (count < 1) {
    user_prompts().information(this, QStringLiteral("Clipboard"),
                               QStringLiteral("No email addresses found in the clipboard"));
    return;
  }
  const QString name = next_clip_file_name();
  if (!write_clip_file(name, addresses)) return;
  addPath(name);
  tempFiles.append(name);
}
