#include "convert/pst_message.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

#include "convert/attachment_name.h"
#include "convert/file_dispatch.h"
#include "convert/pff_values.h"
#include "convert/pst_properties.h"
#include "convert/reader_support.h"
#include "convert/text_feed.h"
#include "util/file_io.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;
// RTF larger than this is not unpacked: the library would need all of it in one piece.
constexpr uint32_t kLargestRtf = 64u << 20;
constexpr size_t kLongestName = 4096;
constexpr qsizetype kLongestTitle = 200;
constexpr uint32_t kAttachSize = 0x0E20;
constexpr uint32_t kAttachMethod = 0x3705;
constexpr uint32_t kAttachEmbeddedMessage = 5;
constexpr int kNameAttempts = 100;

// What the user knows an item by inside the file: its subject, or failing that its shown name
// (a contact's, a list's), as one line of printable characters; never empty.
QString item_title(libpff_record_set_t *set) {
  std::string title;
  for (uint32_t property : {0x0037u, 0x3001u}) {
    libpff_record_entry_t *entry = find_entry(set, property);
    uint32_t value_type = 0;
    if (!entry || pff().record_entry_get_value_type(entry, &value_type, nullptr) != 1) continue;
    title = entry_text(entry, value_type, kLongestName);
    // A stored subject may begin with 0x01 and a character giving the length of its prefix ("RE: ").
    if (title.size() >= 2 && title[0] == '\x01') title.erase(0, 2);
    if (!title.empty()) break;
  }
  QString part = QString::fromUtf8(title).left(kLongestTitle);
  for (QChar &c : part)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  part = part.simplified();
  return part.isEmpty() ? QStringLiteral("(no subject)") : part;
}

bool take_budget(JobContext &job, int64_t count) { return !job.budget || job.budget->take(count); }

void feed_rtf(libpff_item_t *message, const PropertySummary &summary, const QString &where, PstReading &reading,
              TextFeed &feed) {
  if (!summary.has_compressed_rtf) return;
  if (!summary.rtf_size || *summary.rtf_size > kLargestRtf) {
    reading.job.say(QStringLiteral("RTF body not read (its header states more than it can hold, or over %1): %2")
                        .arg(size_text(kLargestRtf), elide_path(where)));
    return;
  }
  size_t size = 0;
  if (pff().message_get_rtf_body_size(message, &size, nullptr) != 1 || size == 0) return;
  // The library adds room for a terminator; anything beyond that was not what the guard saw.
  if (size > size_t(*summary.rtf_size) + 16) return;
  std::string rtf(size, '\0');
  if (pff().message_get_rtf_body(message, reinterpret_cast<uint8_t *>(rtf.data()), size, nullptr) != 1) {
    ++reading.damaged_parts;
    return;
  }
  feed.add(std::string_view(rtf.data(), rtf.find('\0') == std::string::npos ? rtf.size() : rtf.find('\0')));
  feed.end_field();
}

void feed_recipients(libpff_item_t *message, PstReading &reading, TextFeed &feed) {
  libpff_item_t *raw = nullptr;
  if (pff().message_get_recipients(message, &raw, nullptr) != 1 || !raw) return;
  const PffItem recipients(raw);
  int sets = 0;
  if (pff().item_get_number_of_record_sets(recipients.get(), &sets, nullptr) != 1) {
    ++reading.damaged_parts;
    return;
  }
  for (int i = 0; i < sets && !reading.job.stopping(); ++i) {
    libpff_record_set_t *set = nullptr;
    if (pff().item_get_record_set_by_index(recipients.get(), i, &set, nullptr) != 1 || !set ||
        feed_property_set(set, feed, reading.job.stop).damaged)
      ++reading.damaged_parts;
  }
}

// What the message's attachment table states of each attachment, read before the library is
// asked for an attachment itself (which it loads whole).
struct StatedAttachment {
  std::optional<uint32_t> size;
  bool is_message = false;
};

std::vector<StatedAttachment> attachment_table(libpff_item_t *message) {
  std::vector<StatedAttachment> rows;
  libpff_item_t *raw = nullptr;
  if (pff().message_get_attachments(message, &raw, nullptr) != 1 || !raw) return rows;
  const PffItem table(raw);
  int sets = 0;
  if (pff().item_get_number_of_record_sets(table.get(), &sets, nullptr) != 1) return rows;
  for (int i = 0; i < sets; ++i) {
    StatedAttachment row;
    libpff_record_set_t *set = nullptr;
    if (pff().item_get_record_set_by_index(table.get(), i, &set, nullptr) == 1 && set) {
      if (libpff_record_entry_t *size = find_entry(set, kAttachSize)) row.size = entry_integer(size);
      if (libpff_record_entry_t *method = find_entry(set, kAttachMethod))
        row.is_message = entry_integer(method) == kAttachEmbeddedMessage;
    }
    rows.push_back(row);
  }
  return rows;
}

QString attachment_file_name(libpff_item_t *attachment) {
  libpff_record_set_t *set = nullptr;
  if (pff().item_get_record_set_by_index(attachment, 0, &set, nullptr) == 1 && set) {
    // Long file name, short file name, shown name.
    for (uint32_t property : {0x3707u, 0x3704u, 0x3001u}) {
      libpff_record_entry_t *entry = find_entry(set, property);
      uint32_t value_type = 0;
      if (!entry || pff().record_entry_get_value_type(entry, &value_type, nullptr) != 1) continue;
      const std::string name = entry_text(entry, value_type, kLongestName);
      if (!name.empty()) return safe_attachment_name(QString::fromUtf8(name));
    }
  }
  return safe_attachment_name(QString());
}

// A new private file for name in folder: name itself, or "2 name", "3 name", ... when taken.
int create_attachment_file(const QString &folder, const QString &name, QString &path) {
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    path = folder + QLatin1Char('/') +
           (attempt == 1 ? name : QStringLiteral("%1 %2").arg(attempt).arg(name));
    const int fd = create_private_file(QFile::encodeName(path).constData());
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Copies the attachment's bytes into fd, each piece taken from the unpack budget first. False
// when the library failed to read; cut is set when the budget ran out first.
bool copy_attachment(libpff_item_t *attachment, int fd, PstReading &reading, bool &cut) {
  size64_t size = 0;
  if (pff().attachment_get_data_size(attachment, &size, nullptr) != 1) return false;
  if (size == 0) return true;
  if (pff().attachment_data_seek_offset(attachment, 0, SEEK_SET, nullptr) != 0) return false;
  std::vector<uint8_t> piece(size_t(std::min<size64_t>(size, kPiece)));
  for (size64_t done = 0; done < size;) {
    if (reading.job.stopping()) return true;
    const size_t want = size_t(std::min<size64_t>(size - done, piece.size()));
    if (!take_budget(reading.job, int64_t(want))) {
      cut = true;
      return true;
    }
    const ssize_t got = pff().attachment_data_read_buffer(attachment, piece.data(), want, nullptr);
    if (got <= 0) return false;
    if (!write_all_fd(fd, piece.data(), size_t(got))) return true;  // our disk is full: keep what is there
    done += size64_t(got);
  }
  return true;
}

void read_attached_file(libpff_item_t *attachment, const Item &message_item, PstReading &reading) {
  if (reading.attachment_folder.isEmpty()) return;
  const QString name = attachment_file_name(attachment);
  QString path;
  const int fd = create_attachment_file(reading.attachment_folder, name, path);
  if (fd < 0) return;
  bool cut = false;
  const bool read = copy_attachment(attachment, fd, reading, cut);
  ::close(fd);
  if (!read) ++reading.damaged_parts;
  if (cut) report_budget_cut(reading.job, message_item.logical_path + QStringLiteral("!/") + name);
  if (!reading.job.stopping()) dispatch_member(path, name, message_item, reading.job);
  QFile::remove(path);
}

void read_attachments(libpff_item_t *message, const Item &message_item, PstReading &reading) {
  int count = 0;
  if (pff().message_get_number_of_attachments(message, &count, nullptr) != 1 || count <= 0) return;
  if (message_item.depth >= reading.job.max_depth) {
    reading.job.say(QStringLiteral("Archive nesting deeper than %1 levels, not unpacked: %2")
                        .arg(reading.job.max_depth)
                        .arg(elide_path(message_item.logical_path)));
    return;
  }
  const std::vector<StatedAttachment> stated = attachment_table(message);
  for (int i = 0; i < count && !reading.job.stopping(); ++i) {
    const StatedAttachment row = size_t(i) < stated.size() ? stated[size_t(i)] : StatedAttachment{};
    // A file the budget cannot take is not even loaded.
    if (!row.is_message && row.size && reading.job.budget && int64_t(*row.size) > reading.job.budget->remaining()) {
      reading.job.budget->take(int64_t(*row.size));  // refused: marks the budget as run out
      report_budget_cut(reading.job, message_item.logical_path + QStringLiteral("!/(attachment %1)").arg(i + 1));
      continue;
    }
    libpff_item_t *raw = nullptr;
    if (pff().message_get_attachment(message, i, &raw, nullptr) != 1 || !raw) {
      ++reading.damaged_parts;
      continue;
    }
    const PffItem attachment(raw);
    int type = 0;
    if (pff().attachment_get_type(attachment.get(), &type, nullptr) != 1) {
      ++reading.damaged_parts;
      continue;
    }
    if (type == LIBPFF_ATTACHMENT_TYPE_ITEM) {
      libpff_item_t *embedded = nullptr;
      if (pff().attachment_get_item(attachment.get(), &embedded, nullptr) != 1 || !embedded) {
        ++reading.damaged_parts;
        continue;
      }
      const PffItem held(embedded);
      read_pst_message(held.get(), message_item.logical_path + QStringLiteral("!/"), message_item.depth + 1,
                       reading);
    } else if (type == LIBPFF_ATTACHMENT_TYPE_DATA) {
      read_attached_file(attachment.get(), message_item, reading);
    }
  }
}

}  // namespace

void read_pst_message(libpff_item_t *message, const QString &parent, int depth, PstReading &reading) {
  JobContext &job = reading.job;
  int sets = 0;
  libpff_record_set_t *set = nullptr;
  if (pff().item_get_number_of_record_sets(message, &sets, nullptr) != 1 || sets < 1 ||
      pff().item_get_record_set_by_index(message, 0, &set, nullptr) != 1 || !set) {
    ++reading.damaged_parts;
    return;
  }
  Item as_container;
  as_container.path = reading.file.path;
  as_container.logical_path = parent + item_title(set);
  as_container.depth = depth;
  as_container.inside_archive = true;
  as_container.addresses = reading.file.addresses;
  // Each item its own source, so a report names the message an address came from.
  if (job.begin_item) job.begin_item(as_container);
  TextFeed feed(job.add, as_container.addresses);
  const PropertySummary summary = feed_property_set(set, feed, job.stop);
  if (summary.damaged) ++reading.damaged_parts;
  feed_recipients(message, reading, feed);
  feed_rtf(message, summary, as_container.logical_path, reading, feed);
  feed.finish();
  read_attachments(message, as_container, reading);
}
