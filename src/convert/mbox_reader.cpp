#include "convert/mbox_reader.h"

#include <QFile>
#include <QFileInfo>

#include "convert/mail_message_reader.h"
#include "convert/readers.h"
#include "engine/address_matcher.h"

namespace {

constexpr qint64 kReadChunk = qint64{1} << 20;
// Progress is told as often as the stream reader tells it for a text file: once per 16 MiB.
constexpr uint64_t kProgressStep = uint64_t{16} << 20;

}  // namespace

void read_mailbox(const Item &box, JobContext &job, size_t largest_message) {
  QFile file(box.path);
  if (!file.open(QIODevice::ReadOnly)) return;
  uint64_t messages = 0;
  const MboxSplitter *splitter_ref = nullptr;
  MboxSplitter splitter(
      [&](std::string_view bytes, bool cut) {
        Item message;
        message.path = box.path;
        message.logical_path = box.logical_path + QStringLiteral("!/") + QString::number(++messages);
        message.kind_hint = QStringLiteral("eml");
        message.depth = box.depth + 1;
        message.inside_archive = true;
        message.addresses = box.addresses;
        // Not a file of its own, but an item all the same: its addresses are known by its logical path.
        if (job.begin_item) job.begin_item(message);
        if (cut) job.say(message_cut_line(message.logical_path, static_cast<int64_t>(largest_message)));
        // The envelope sender of the separator line, found as when the mailbox was read as text.
        const std::string_view separator = splitter_ref->separator_line();
        extract_emails_from_text(separator.data(), static_cast<int64_t>(separator.size()), job.add, message.addresses);
        read_message(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), message, job);
        return !job.stopping();
      },
      largest_message);
  splitter_ref = &splitter;
  QByteArray chunk(kReadChunk, Qt::Uninitialized);
  uint64_t done = 0;
  while (!job.stopping()) {
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
    if (!splitter.feed(chunk.constData(), static_cast<size_t>(got))) return;
    if (job.progress && done % kProgressStep < static_cast<uint64_t>(got)) job.progress(box, done);
  }
  if (!job.stopping()) splitter.finish();
}

ReadResult read_mbox(Item &item, JobContext &job) {
  read_mailbox(item, job);
  return ReadResult::done;
}
