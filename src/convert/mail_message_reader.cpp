#include "convert/mail_message_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "convert/mail_attachments.h"
#include "convert/mail_decoder.h"
#include "convert/readers.h"
#include "engine/file_entry.h"
#include "util/text_format.h"

#include <algorithm>

namespace {

bool is_maildir(const QDir &folder) {
  return QFileInfo(folder.filePath(QStringLiteral("cur"))).isDir() &&
         QFileInfo(folder.filePath(QStringLiteral("new"))).isDir();
}

bool is_hex_pair(const QString &name) {
  static const QRegularExpression pair(QStringLiteral("^[0-9a-f]{2}$"));
  return pair.match(name).hasMatch();
}

// The first line is a header field: a name of printable characters without a blank, then ':'.
bool begins_with_header_field(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(256);
  static const QRegularExpression field(QStringLiteral("^[!-9;-~]+:"));
  return field.match(QString::fromLatin1(head)).hasMatch();
}

}  // namespace

bool is_message_folder(const QString &folder) {
  const QDir dir(folder);
  const QString name = dir.dirName();
  QDir parent = dir;
  if (!parent.cdUp()) return false;
  if (name == QLatin1String("cur") || name == QLatin1String("new")) return is_maildir(parent);
  return is_hex_pair(name) && parent.dirName() == QLatin1String("cur");
}

bool is_numbered_message(const QString &path) {
  static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
  const QFileInfo info(path);
  return number.match(info.fileName()).hasMatch() && info.isFile() && begins_with_header_field(path);
}

QString message_cut_line(const QString &logical_path, int64_t bound) {
  char size[64];
  return QStringLiteral("Message larger than %1, only its first %1 read: %2")
      .arg(QString::fromUtf8(format_file_size(bound, size, sizeof size)), logical_path);
}

void read_message(QByteArray bytes, const Item &message, JobContext &job) {
  dispatch_attachments(bytes, message, job);
  // Files named .eml or .emlx give their sender and recipient lines only, as they always did;
  // every other message (of a mailbox, a Maildir, a file without that name) was read whole as
  // text before it was decoded, and its other header lines (List-Help:, Sender:) still count.
  const QString name = (message.logical_path.isEmpty() ? message.path : message.logical_path).section(QLatin1Char('/'), -1).toLower();
  const HeaderLines header_lines = name.endsWith(QLatin1String(".eml")) || name.endsWith(QLatin1String(".emlx"))
                                       ? HeaderLines::sender_and_recipients
                                       : HeaderLines::all;
  if (scan_message_text(std::move(bytes), job.add, message.addresses, header_lines))
    job.say(QStringLiteral("Message header larger than %1 MiB, its later lines not read: %2")
                .arg(kLargestMailHeader >> 20)
                .arg(message.logical_path));
}

void read_message_file(const Item &item, JobContext &job, qint64 largest_message) {
  QFile file(item.path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // One byte more than is read tells a message at the bound from a larger one. The buffer is
  // sized by the file: one of the bound's size for every message cost most of a small
  // message's time in mapping and unmapping it. A file that grows meanwhile is read on.
  const qint64 expected = std::clamp<qint64>(file.size(), 0, largest_message);
  QByteArray bytes = file.read(expected + 1);
  if (bytes.size() > expected && bytes.size() <= largest_message)
    bytes += file.read(largest_message + 1 - bytes.size());
  if (bytes.size() > largest_message) {
    bytes.truncate(largest_message);
    job.say(message_cut_line(item.logical_path, largest_message));
  }
  read_message(std::move(bytes), item, job);
}

ReadResult read_mail_message(Item &item, JobContext &job) {
  read_message_file(item, job);
  return ReadResult::done;
}
