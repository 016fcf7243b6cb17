/*
 * Reads an Outlook message stored as a compound document: text is scanned for addresses here,
 * while attachments and the RTF body are written out as files and dispatched. read_msg opens the
 * root storage and read_message walks it, code pages first, then the streams and sub-storages,
 * which are told apart by name. An embedded message goes through read_message again as an item one
 * level deeper. Short values wait until the walk of their message ends, because the address-book
 * names that rule some of them out may come later. The entry count and the work folder are shared
 * by the whole nest of messages.
 */
#include "convert/msg_reader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "convert/compressed_rtf.h"
#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"
#include "convert/msg_properties.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "engine/address_filter.h"
#include "engine/address_matcher.h"
#include "engine/address_scanner.h"
#include "engine/file_entry.h"
#include "platform/compound_document.h"
#include "util/file_io.h"
#include "util/qt_files.h"

namespace {

using compound::Element;
using compound::ElementKind;
using compound::Storage;

constexpr std::string_view kPropertiesStream = "__properties_version1.0";
constexpr std::string_view kRecipientPrefix = "__recip_version1.0_#";
constexpr std::string_view kAttachmentPrefix = "__attach_version1.0_#";
// Attachment data (id 3701) of the object type (000D), which is a storage. Plain attachment bytes
// have the same id with the binary type 0102 and are a stream.
constexpr std::string_view kEmbeddedObject = "__substg1.0_3701000D";
constexpr std::string_view kNamedProperties = "__nameid_version1.0";

// The property stream headers: the top message's, an embedded message's, a recipient's or attachment's.
constexpr size_t kTopHeader = 32;
constexpr size_t kEmbeddedHeader = 24;
constexpr size_t kPartHeader = 8;

// Small streams tested as one address: 11 to 511 bytes, NUL last, the text from the sixth byte
// (the first five hold a prefix such as "SMTP:").
constexpr uint64_t kSmallestAddressStream = 11;
constexpr uint64_t kLargestAddressStream = 511;
constexpr size_t kAddressStart = 5;

// Values up to this length are kept until the whole message is read, to be compared with the
// last parts of its address-book names; longer ones are never such a copy and are scanned at once.
constexpr size_t kLongestComparedValue = 512;
// Attachments are copied out in pieces of this size, each taken from the unpack budget first.
constexpr size_t kCopyPiece = 64 * 1024;

// Compound-document names are compared without regard to case.
bool starts_with(std::string_view name, std::string_view prefix) {
  // The size test must come first: std::equal reads as many characters of name as prefix has.
  return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
         });
}
bool is_named(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() && starts_with(name, wanted);
}

QString shown(const Item &item) { return elide_path(item.logical_path.isEmpty() ? item.path : item.logical_path); }

// What is known of one message while it is read.
struct Message {
  Item &item;
  msg::CodePages pages;
  // Short values, scanned when the message is done unless they copy an address-book name's last part.
  std::vector<std::string> values;
  // Kept in the form msg::comparable gives, so a value must go through that function before it is
  // looked up here.
  std::set<std::string> name_leaves;
  // Limits the nesting report to one per message, however many attachments are left out.
  bool nesting_reported = false;
};

// Where a property stream was found.
enum class Place { message, recipient, attachment, named };

// One reader serves the top message and all that is embedded in it, so its counters and folder
// cover the whole nest. It keeps references to the job and the bounds, and both must outlive it.
// It cannot be copied, since two copies would release the same folder.
class MessageReader {
 public:
  MessageReader(JobContext &job, const MsgBounds &bounds) : job_(job), bounds_(bounds) {}
  ~MessageReader() {
    if (!folder_.isEmpty()) release_extraction_folder(folder_);
  }
  MessageReader(const MessageReader &) = delete;
  MessageReader &operator=(const MessageReader &) = delete;

  void read_message(const Storage &storage, Item &item, size_t header_size);

 private:
  std::vector<Element> listing(const Storage &storage, const Item &item);
  std::vector<unsigned char> read_stream(const Storage &storage, const Element &element, uint64_t most,
                                         const Item &item);
  void scan(std::string_view text, const Item &item);
  void test_as_address(const std::vector<unsigned char> &bytes, uint64_t size, const Item &item);
  std::string read_stream_element(const Storage &storage, const Element &element, const Item &item,
                                  Message *message, Place place);
  void read_text_property(const msg::PropertyStream &property, std::string text, Message &message, Place place);
  void keep_value(std::string text, Message &message);
  void read_part(const Storage &storage, Message &message, Place place);
  void read_other_storages(std::unique_ptr<Storage> storage, const Item &item);
  void read_attachment(const Storage &storage, Message &message);
  bool is_embedded_message(const Storage &object, std::optional<int32_t> method);
  void hand_over_rtf(const std::vector<unsigned char> &stream, Message &message);
  void save_and_dispatch(const Storage &storage, const Element &data, const QString &name, const Item &item);
  int create_work_file(const QString &name, QString &path);

  JobContext &job_;
  const MsgBounds &bounds_;
  // Entries listed so far in all storages, embedded messages included. The short look in
  // is_embedded_message is not counted.
  size_t entries_ = 0;
  bool entries_cut_reported_ = false;
  // Our private folder for attachments and RTF bodies, made when first needed.
  QString folder_;
};

std::vector<Element> MessageReader::listing(const Storage &storage, const Item &item) {
  const size_t count = storage.element_count();
  // The inner min keeps the unsigned subtraction from wrapping. If a storage has 100 entries, the
  // limit per storage is 80 and 30 are left in all, 30 are listed and nothing is left for later
  // storages.
  const size_t left = bounds_.entries_in_all - std::min(entries_, bounds_.entries_in_all);
  const size_t allowed = std::min({count, bounds_.entries_per_storage, left});
  entries_ += allowed;
  if (allowed < count && !entries_cut_reported_) {
    entries_cut_reported_ = true;
    job_.say(QStringLiteral("Outlook message with more than %1 entries in one storage or %2 in all, "
                            "the rest not read: %3")
                 .arg(bounds_.entries_per_storage)
                 .arg(bounds_.entries_in_all)
                 .arg(shown(item)));
  }
  return storage.elements(allowed);
}

std::vector<unsigned char> MessageReader::read_stream(const Storage &storage, const Element &element, uint64_t most,
                                                      const Item &item) {
  std::unique_ptr<compound::Stream> stream = storage.open_stream(element);
  if (!stream) return {};
  if (stream->size() > most) {
    job_.say(QStringLiteral("Part of an Outlook message larger than %1 read only that far: %2!/%3")
                 .arg(size_text(static_cast<int64_t>(most)), shown(item), QString::fromStdString(element.name)));
  }
  // Grown as bytes arrive, so a stream that states more than the document holds costs only what it holds.
  std::vector<unsigned char> bytes;
  // A stream of 150,000 bytes under the limit is read as 65,536 + 65,536 + 18,928.
  const uint64_t wanted = std::min(stream->size(), most);
  while (bytes.size() < wanted) {
    const size_t have = bytes.size();
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, wanted - have));
    bytes.resize(have + piece);
    const size_t got = stream->read(bytes.data() + have, piece);
    bytes.resize(have + got);
    // A short read counts as the end of the data. Without this, a stream that holds less than it
    // states would keep the loop running.
    if (got < piece) break;
  }
  return bytes;
}

void MessageReader::scan(std::string_view text, const Item &item) {
  if (!text.empty()) extract_emails_from_text(text.data(), static_cast<int64_t>(text.size()), job_.add, item.addresses);
}

// The rule for small streams: the whole text from the sixth byte is one address or none.
void MessageReader::test_as_address(const std::vector<unsigned char> &bytes, uint64_t size, const Item &item) {
  // The last test leaves out a stream that could not be read whole, since its end would not be the
  // real one.
  if (size < kSmallestAddressStream || size > kLargestAddressStream || bytes.size() != size) return;
  if (bytes[size - 1] != 0) return;
  char candidate[kLargestAddressStream + 1] = {};
  std::memcpy(candidate, bytes.data() + kAddressStart, size - kAddressStart);
  for (char *p = candidate; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  // Only a text that is one whole address as the scan finds them: the filter takes the pattern's
  // shape for granted, so anything else (two '@', a space) would reach the output as it stands.
  const size_t length = std::strlen(candidate);
  address_match match;
  if (!find_next_address(candidate, length, 0, &match) || match.start != 0 || match.end != length) return;
  if (is_illegal_email(candidate) || !job_.add) return;
  job_.add(candidate, item.addresses);
}

// An address-book name is not scanned at all; only its last part is remembered. Other short values
// wait in message.values, as the name they copy may not have been read yet.
void MessageReader::keep_value(std::string text, Message &message) {
  if (msg::holds_exchange_name(text)) {
    const std::string leaf = msg::exchange_name_leaf(text);
    if (!leaf.empty()) message.name_leaves.insert(leaf);
    return;
  }
  if (text.size() > kLongestComparedValue) {
    scan(text, message.item);
  } else {
    message.values.push_back(std::move(text));
  }
}

void MessageReader::read_text_property(const msg::PropertyStream &property, std::string text, Message &message,
                                       Place place) {
  // The place matters as much as the id: the same id in a recipient or attachment is treated as an
  // ordinary value by the last branch.
  if (place == Place::message && property.id == msg::kTransportHeaders) {
    // Only the sender and recipient lines: the rest holds message ids and server names.
    if (char *lines = get_mail_header_lines_from_text(text.data(), text.size())) {
      scan(lines, message.item);
      // The lines come in a block that belongs to this caller and is released with free, so scan
      // must be done with it first.
      std::free(lines);
    }
  } else if (place == Place::message && (property.id == msg::kBody || property.id == msg::kHtmlBody)) {
    scan(text, message.item);
  } else {
    keep_value(std::move(text), message);
  }
}

// Decides from the name and the stated size what a stream is good for, and reads it only if some
// rule applies. With a null message only the small-stream rule is left, as there are no code pages
// and no place to keep values. The result is the converted text of a text property and empty for
// everything else.
std::string MessageReader::read_stream_element(const Storage &storage, const Element &element, const Item &item,
                                               Message *message, Place place) {
  const std::optional<msg::PropertyStream> property = msg::parse_property_stream(element.name);
  // Must come before the small-stream rule, which would otherwise test an identifier of the form
  // "local@host" as an address.
  if (property && msg::is_identifier_property(property->id)) return {};
  const bool small = element.size >= kSmallestAddressStream && element.size <= kLargestAddressStream;
  const bool text = message && property && msg::is_text_type(*property);
  const bool html = message && property && place == Place::message && property->type == msg::kTypeBinary &&
                    property->id == msg::kHtmlBody;
  const bool rtf = message && property && place == Place::message && property->type == msg::kTypeBinary &&
                   property->id == msg::kRtfCompressed;
  if (!small && !text && !html && !rtf) return {};
  // A stream that is only small needs no more than the 511 bytes that rule accepts.
  const uint64_t most = rtf ? bounds_.largest_rtf : text || html ? bounds_.largest_text : kLargestAddressStream;
  const std::vector<unsigned char> bytes = read_stream(storage, element, most, item);
  // Not an alternative to the branches below: a small text stream is tested here as raw bytes and
  // then converted and read as text too.
  if (small) test_as_address(bytes, element.size, item);
  const auto as_chars = [&bytes] { return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()); };
  if (text) {
    const bool unicode = property->type == msg::kTypeUnicode || property->type == msg::kTypeMultipleUnicode;
    std::string converted =
        unicode ? msg::utf16le_to_utf8(bytes) : msg::code_page_to_utf8(as_chars(), message->pages.strings);
    // Passes a copy, because read_attachment still needs the returned text for the attachment's
    // names.
    read_text_property(*property, converted, *message, place);
    return converted;
  }
  if (html) scan(msg::code_page_to_utf8(as_chars(), message->pages.html), item);
  if (rtf) hand_over_rtf(bytes, *message);
  return {};
}

void MessageReader::read_part(const Storage &storage, Message &message, Place place) {
  for (const Element &element : listing(storage, message.item)) {
    if (job_.stopping()) return;
    if (element.kind == ElementKind::stream) {
      read_stream_element(storage, element, message.item, &message, place);
    } else if (std::unique_ptr<Storage> sub = storage.open_storage(element)) {
      read_other_storages(std::move(sub), message.item);
    }
  }
}

// Storages of no kind the reader knows (OLE objects, anything else): only the small-stream
// rule, walked with a stack of our own whatever their nesting.
void MessageReader::read_other_storages(std::unique_ptr<Storage> storage, const Item &item) {
  // Storages found on the way wait here instead of in recursive calls, so deep nesting cannot
  // exhaust the call stack. The entry limit in listing bounds how many are added.
  std::vector<std::unique_ptr<Storage>> pending;
  pending.push_back(std::move(storage));
  while (!pending.empty() && !job_.stopping()) {
    std::unique_ptr<Storage> current = std::move(pending.back());
    pending.pop_back();
    for (const Element &element : listing(*current, item)) {
      if (element.kind == ElementKind::stream) {
        // The place has no effect here, since it is looked at only when there is a message.
        read_stream_element(*current, element, item, nullptr, Place::message);
      } else if (std::unique_ptr<Storage> sub = current->open_storage(element)) {
        pending.push_back(std::move(sub));
      }
    }
  }
}

// The attachment method says what its object storage holds; without one, a storage of property
// streams is a message (an OLE object holds streams of other names).
bool MessageReader::is_embedded_message(const Storage &object, std::optional<int32_t> method) {
  // A stated method decides alone: any value but 5 means no message, whatever the names in the
  // storage look like.
  if (method) return *method == msg::kAttachEmbeddedMessage;
  constexpr size_t kLooked = 64;
  for (const Element &element : object.elements(kLooked)) {
    if (is_named(element.name, kPropertiesStream) || msg::parse_property_stream(element.name)) return true;
  }
  return false;
}

// Works in two steps. The loop collects the names, the method and the data or object element, in
// whatever order the storage lists them; only then is anything written out or opened, because file
// names and the kind of object depend on streams that may come last. Text properties met on the
// way are kept for the scan as in any other part.
void MessageReader::read_attachment(const Storage &storage, Message &message) {
  Item &item = message.item;
  std::optional<int32_t> method;
  QString long_name, short_name, display_name;
  std::optional<Element> data, object;
  for (const Element &element : listing(storage, item)) {
    if (job_.stopping()) return;
    if (element.kind == ElementKind::storage) {
      if (is_named(element.name, kEmbeddedObject)) {
        // Only noted for now: the method that tells what it holds may still be unread.
        object = element;
      } else if (std::unique_ptr<Storage> sub = storage.open_storage(element)) {
        read_other_storages(std::move(sub), item);
      }
      continue;
    }
    if (is_named(element.name, kPropertiesStream)) {
      // No continue here: the stream goes on to read_stream_element, where its name is no property
      // name, so at most the small-stream rule applies.
      method = msg::long_property(read_stream(storage, element, bounds_.largest_text, item), kPartHeader,
                                  msg::kAttachMethod);
    }
    const std::optional<msg::PropertyStream> property = msg::parse_property_stream(element.name);
    if (property && property->id == msg::kAttachData && property->type == msg::kTypeBinary) {
      data = element;  // copied out once its name is known
      // Going on here also keeps a small attachment's content away from the small-stream rule; it
      // is read as a file instead.
      continue;
    }
    const std::string text = read_stream_element(storage, element, item, &message, Place::attachment);
    if (!property || text.empty()) continue;
    const QString value = QString::fromStdString(text).trimmed();
    if (property->id == msg::kAttachLongFilename) long_name = value;
    if (property->id == msg::kAttachFilename) short_name = value;
    if (property->id == msg::kDisplayName) display_name = value;
  }
  if (!data && !object) return;
  // Attachments are members of their message: a message as deep as the job allows keeps them.
  if (item.depth >= job_.max_depth) {
    if (!message.nesting_reported) {
      job_.say(QStringLiteral("Message nesting deeper than %1 levels, attachments not read: %2")
                   .arg(job_.max_depth)
                   .arg(shown(item)));
    }
    message.nesting_reported = true;
    return;
  }
  if (data) {
    // The long name goes first, then the short one, then the display name. An embedded message
    // below prefers its display name and has no use for the short one.
    const QString name = !long_name.isEmpty() ? long_name : !short_name.isEmpty() ? short_name : display_name;
    save_and_dispatch(storage, *data, safe_file_name(name, QStringLiteral("attachment")), item);
  }
  // An attachment may have both data and an object, so the object is looked at even after the data
  // was dispatched.
  if (!object || job_.stopping()) return;
  std::unique_ptr<Storage> inner = storage.open_storage(*object);
  if (!inner) return;
  if (!is_embedded_message(*inner, method)) {
    read_other_storages(std::move(inner), item);
    return;
  }
  QString name = safe_file_name(!display_name.isEmpty() ? display_name : long_name, QStringLiteral("message"));
  if (!name.endsWith(QStringLiteral(".msg"), Qt::CaseInsensitive)) name += QStringLiteral(".msg");
  Item embedded;
  embedded.path = item.path;
  // A message "in/mail.msg" that holds one named "Plan" gives "in/mail.msg!/Plan.msg". The path
  // above stays that of the outer file, as nothing is written to disk for this message.
  embedded.logical_path = item.logical_path + QStringLiteral("!/") + name;
  embedded.kind_hint = QStringLiteral("msg");
  embedded.depth = item.depth + 1;
  embedded.inside_archive = true;
  embedded.addresses = item.addresses;
  // Not a file of its own, but an item all the same: its addresses are known by its logical path.
  if (job_.begin_item) job_.begin_item(embedded);
  // The call sets up a Message of its own, so code pages, kept values and address-book names do
  // not mix with those of the outer message. The depth test above is what bounds this recursion.
  read_message(*inner, embedded, kEmbeddedHeader);
}

// Returns an open descriptor that the caller must close, with the file's path in path, or -1. The
// folder is made on the first call and stays until the reader is destroyed.
int MessageReader::create_work_file(const QString &name, QString &path) {
  if (folder_.isEmpty()) folder_ = make_extraction_folder(false);
  if (folder_.isEmpty()) return -1;
  // Two attachments may share a name; the second is written as "2_name", and so on.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    path = folder_ + u'/' + (attempt == 1 ? name : QStringLiteral("%1_%2").arg(attempt).arg(name));
    const int fd = create_private_file(QFile::encodeName(path).constData());
    // Only a name already in use is worth another try; any other failure would meet the next name
    // too. After 100 names it gives up.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Copies the attachment into the work folder, dispatches the file and removes it again, so its
// disk space is held only while it is being read.
void MessageReader::save_and_dispatch(const Storage &storage, const Element &data, const QString &name,
                                      const Item &item) {
  std::unique_ptr<compound::Stream> stream = storage.open_stream(data);
  if (!stream) return;
  QString path;
  const int fd = create_work_file(name, path);
  if (fd < 0) return;
  const QString logical = item.logical_path + QStringLiteral("!/") + name;
  std::vector<unsigned char> piece(kCopyPiece);
  uint64_t written = 0;
  bool cut = false;
  for (;;) {
    if (job_.stopping()) {
      cut = true;
      break;
    }
    const size_t got = stream->read(piece.data(), piece.size());
    if (got == 0) break;
    // Taken before the write, so a piece the budget refuses never reaches the disk.
    if (job_.budget && !job_.budget->take(static_cast<int64_t>(got))) {
      report_budget_cut(job_, logical);
      cut = true;
      break;
    }
    if (!write_all_fd(fd, piece.data(), got)) {
      cut = true;
      break;
    }
    written += got;
  }
  ::close(fd);
  // Reported only when the stream itself ran out; a copy that was cut short here is expected to be
  // smaller.
  if (!cut && written < stream->size()) {
    job_.say(QStringLiteral("Attachment holds %1 of the %2 its message states: %3")
                 .arg(size_text(static_cast<int64_t>(written)), size_text(static_cast<int64_t>(stream->size())),
                      elide_path(logical)));
  }
  // A copy cut by the budget or by a failed write is still dispatched with the bytes it has. Only
  // a stopping job skips this.
  if (!job_.stopping()) dispatch_member(path, name, item, job_);
  QFile::remove(path);
}

void MessageReader::hand_over_rtf(const std::vector<unsigned char> &stream, Message &message) {
  // The limit bounds the unpacked size as well, since a small compressed stream can grow far
  // beyond its own length. A body that cannot be unpacked, or is empty, is passed over.
  const std::optional<DecompressedRtf> rtf = decompress_rtf(stream, static_cast<size_t>(bounds_.largest_rtf));
  if (!rtf || rtf->rtf.empty()) return;
  const Item &item = message.item;
  // "in/mail.msg" gives "mail.rtf"; only the last suffix goes, so "a.b.msg" gives "a.b.rtf".
  const QString base = QFileInfo(item.logical_path.isEmpty() ? item.path : item.logical_path).completeBaseName();
  const QString name = safe_file_name(base + QStringLiteral(".rtf"), QStringLiteral("message.rtf"));
  QString path;
  const int fd = create_work_file(name, path);
  if (fd < 0) return;
  bool written = true;
  // The whole body is taken from the budget at once. If that is refused nothing is written or
  // dispatched, unlike an attachment, whose first pieces are still read.
  if (job_.budget && !job_.budget->take(static_cast<int64_t>(rtf->rtf.size()))) {
    report_budget_cut(job_, item.logical_path + QStringLiteral("!/") + name);
    written = false;
  } else {
    written = write_all_fd(fd, rtf->rtf.data(), rtf->rtf.size());
  }
  ::close(fd);
  if (written && !job_.stopping()) dispatch_member(path, name, item, job_);
  QFile::remove(path);
}

// Goes over the elements twice and the kept values once. header_size must fit the kind of message,
// 32 for the top one and 24 for an embedded one, or the property entries would be read from the
// wrong offset.
void MessageReader::read_message(const Storage &storage, Item &item, size_t header_size) {
  Message message{item, {}, {}, {}, false};
  const std::vector<Element> elements = listing(storage, item);
  // A pass of its own, because 8-bit strings listed before the properties stream need the code
  // pages too. Without such a stream both stay at 1252.
  for (const Element &element : elements) {
    if (element.kind == ElementKind::stream && is_named(element.name, kPropertiesStream)) {
      message.pages = msg::message_code_pages(read_stream(storage, element, bounds_.largest_text, item), header_size);
    }
  }
  for (const Element &element : elements) {
    // Stopping here also drops the values kept so far; they are not scanned.
    if (job_.stopping()) return;
    if (element.kind == ElementKind::stream) {
      read_stream_element(storage, element, item, &message, Place::message);
      continue;
    }
    std::unique_ptr<Storage> sub = storage.open_storage(element);
    if (!sub) continue;
    if (starts_with(element.name, kRecipientPrefix)) {
      read_part(*sub, message, Place::recipient);
    } else if (starts_with(element.name, kAttachmentPrefix)) {
      read_attachment(*sub, message);
    } else if (starts_with(element.name, kNamedProperties)) {
      // Read like a recipient: its text values are kept for the scan below, and only its place is
      // different.
      read_part(*sub, message, Place::named);
    } else {
      read_other_storages(std::move(sub), item);
    }
  }
  // Runs last, when all address-book names of this message are known. If one ended in
  // "/cn=KEVIN.ROAST@BEN", the kept value "Kevin.Roast@ben" compares equal to that part and is not
  // scanned.
  for (const std::string &value : message.values) {
    if (!message.name_leaves.count(msg::comparable(value))) scan(value, item);
  }
}

}  // namespace

// The temporary bounds live until the call returns, which is as long as the reader inside it
// refers to them.
ReadResult read_msg(Item &item, JobContext &job) { return read_msg(item, job, MsgBounds{}); }

ReadResult read_msg(Item &item, JobContext &job, const MsgBounds &bounds) {
  std::unique_ptr<Storage> root = Storage::open_root(item.path.toUtf8().constData());
  // Not a compound document: nothing, and no reading as text either.
  if (!root) return ReadResult::done;
  MessageReader reader(job, bounds);
  reader.read_message(*root, item, kTopHeader);
  return ReadResult::done;
}
