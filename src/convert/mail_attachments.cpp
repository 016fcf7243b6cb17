#include "convert/mail_attachments.h"

#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <string>

#include "convert/file_dispatch.h"
#include "convert/reader_support.h"
#include "util/file_io.h"
#include "util/qt_files.h"

namespace {

struct TypeExtension {
  const char *type;
  const char *extension;
};

// Types whose parts often come without a file name, and the extension the dispatch reads them by.
const TypeExtension kTypeExtensions[] = {
    {"application/pdf", "pdf"},
    {"application/msword", "doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/rtf", "rtf"},
    {"application/zip", "zip"},
    {"application/x-zip-compressed", "zip"},
    {"application/gzip", "gz"},
    {"application/x-gzip", "gz"},
    {"application/x-bzip2", "bz2"},
    {"application/x-7z-compressed", "7z"},
    {"application/vnd.rar", "rar"},
    {"application/x-rar-compressed", "rar"},
    {"application/vnd.ms-outlook", "msg"},
    {"message/rfc822", "eml"},
    {"message/global", "eml"},
};

QString extension_for_type(const std::string &type) {
  for (const TypeExtension &entry : kTypeExtensions)
    if (type == entry.type) return QString::fromLatin1(entry.extension);
  return {};
}

// Receives the walker's parts: writes each attachment into its file, taking every byte from
// the unpack budget first, and dispatches it when it is complete.
class AttachmentWriter : public MimePartSink {
 public:
  AttachmentWriter(const Item &message, JobContext &job) : message_(message), job_(job) {}
  ~AttachmentWriter() override {
    close_file();
    if (!folder_.isEmpty()) remove_folder_tree(folder_);
  }
  AttachmentWriter(const AttachmentWriter &) = delete;
  AttachmentWriter &operator=(const AttachmentWriter &) = delete;

  bool begin_part(const MimePart &part) override {
    if (!is_attachment_part(part) || job_.stopping()) return false;
    if (message_.depth >= job_.max_depth) {
      say_once(too_deep_said_, QStringLiteral("Attachments nested deeper than %1 levels, not read: %2")
                                   .arg(job_.max_depth)
                                   .arg(elide_path(message_.logical_path)));
      return false;
    }
    if (++count_ > kMostAttachments) {
      say_once(too_many_said_, QStringLiteral("More than %1 attachments in one message, the rest not read: %2")
                                   .arg(kMostAttachments)
                                   .arg(elide_path(message_.logical_path)));
      return false;
    }
    // A folder of its own for each message, so an attached message's attachments never meet
    // those of the message around it.
    if (folder_.isEmpty()) folder_ = make_extraction_folder(false);
    if (folder_.isEmpty()) return false;
    name_ = attachment_file_name(part);
    path_ = folder_ + QLatin1Char('/') + name_;
    fd_ = create_private_file(QFile::encodeName(path_).constData());
    return fd_ >= 0;
  }

  void part_data(const char *data, size_t size) override {
    if (fd_ < 0 || cut_) return;
    if (job_.budget && !job_.budget->take(static_cast<int64_t>(size))) {
      flush();  // what came before the cut was taken from the budget: it is kept
      cut_ = true;
      report_budget_cut(job_, message_.logical_path + QStringLiteral("!/") + name_);
      return;
    }
    // The walker hands a base64 part over a line (57 bytes) at a time: written in larger pieces.
    if (pending_.size() + size > kWritePiece) flush();
    if (cut_) return;
    if (size >= kWritePiece) {
      if (!write_all_fd(fd_, data, size)) cut_ = true;
    } else {
      pending_.append(data, size);
    }
  }

  void end_part() override {
    if (fd_ < 0) return;
    flush();
    close_file();
    dispatch_member(path_, name_, message_, job_);
    QFile::remove(path_);
    cut_ = false;
  }

 private:
  static constexpr size_t kWritePiece = 64 * 1024;

  void flush() {
    if (!pending_.empty() && !cut_ && !write_all_fd(fd_, pending_.data(), pending_.size())) cut_ = true;
    pending_.clear();
  }
  void close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void say_once(bool &said, const QString &line) {
    if (said) return;
    said = true;
    job_.say(line);
  }

  const Item &message_;
  JobContext &job_;
  QString folder_, name_, path_;
  std::string pending_;
  int fd_ = -1;
  int count_ = 0;
  bool cut_ = false;
  bool too_deep_said_ = false, too_many_said_ = false;
};

}  // namespace

bool is_attachment_part(const MimePart &part) {
  if (part.transfer_encoding != "base64" && part.transfer_encoding != "quoted-printable") return false;
  for (const char *skipped : {"text/", "multipart/", "image/", "audio/", "video/"})
    if (part.type.rfind(skipped, 0) == 0) return false;
  return true;
}

QString attachment_file_name(const MimePart &part) {
  QString name = QString::fromUtf8(part.file_name.data(), static_cast<qsizetype>(part.file_name.size()));
  // A name given with folders ("../../x.pdf", "C:\\x.pdf") keeps its last element only.
  name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
  name = safe_file_name(name, QStringLiteral("part%1").arg(part.index));
  const QString implied = extension_for_type(part.type);
  if (!implied.isEmpty() && !name.contains(QLatin1Char('.'))) name += QLatin1Char('.') + implied;
  return name;
}

void dispatch_attachments(QByteArrayView message_bytes, const Item &message, JobContext &job) {
  AttachmentWriter writer(message, job);
  MimeWalker walker(writer);
  walker.feed(message_bytes.data(), static_cast<size_t>(message_bytes.size()));
  walker.finish();
}
