// Outlook message files: what the reader finds in messages as Outlook writes them, what it
// leaves out (address-book names, identifiers, server lines), the rule for small streams it
// keeps, its bounds, and damaged messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <atomic>
#include <set>
#include <string>

#include "convert/file_dispatch.h"
#include "convert/msg_reader.h"
#include "engine/file_entry_test_support.h"
#include "support/test_support.h"

using test_support::fixture;

namespace {

using Addresses = std::set<std::string>;

// A job of its own: addresses collected, status lines kept, a budget, a work folder, and
// members of unpacked containers dispatched as the job's folder walk would.
struct MessageJob {
  QTemporaryDir work;
  QStringList status;
  UnpackBudget budget;
  std::atomic<int> stop{0};
  CollectedAddresses found;
  JobContext job;

  MessageJob() {
    job.stop = &stop;
    job.status = [this](const QString &line) { status << line; };
    job.add = collect_address;
    job.budget = &budget;
    job.work_folder = work.path();
    job.status_by_logical_path = true;
    job.walk_members = [this](const QString &folder, const Item &container) {
      QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        const QString file = files.next();
        dispatch_member(file, QDir(folder).relativeFilePath(file), container, job);
      }
    };
  }

  Addresses read(const QString &name, const MsgBounds &bounds = {}) {
    Item item;
    item.path = fixture(name);
    item.logical_path = item.path;
    item.addresses = &found;
    EXPECT_EQ(read_msg(item, job, bounds), ReadResult::done);
    return found.unique();
  }

  int lines_containing(const QString &text) const {
    int n = 0;
    for (const QString &line : status) n += line.contains(text) ? 1 : 0;
    return n;
  }
};

Addresses read_fixture(const char *name) {
  MessageJob job;
  return job.read(QString::fromLatin1(name));
}

const char *const kNotAddresses[] = {
    // Exchange address-book names, and the copy of their last part in another property.
    "ruth.field@lakeside-pottery.co", "mara.quist@lakeside-pottery.co",
    // Message, reply and content identifiers, in their properties and in the transport headers.
    "msgid.1234@lakeside-pottery.com", "earlier.5678@lakeside-pottery.com", "ref.one.55@lakeside-pottery.com",
    "ref.two.66@lakeside-pottery.com", "header.msgid.77@lakeside-pottery.com", "tnef.id.88@lakeside-pottery.com",
    "image001.png@01d2a3b4.c5d6e7f0",
    // Transport header lines other than sender and recipients.
    "hidden.relay@lakeside-pottery.com",
};

}  // namespace

TEST(MsgReader, UnicodeMessageWithRecipientsBodiesAndAttachments) {
  MessageJob job;
  const Addresses found = job.read(QStringLiteral("outlook_unicode_attachments.msg"));
  const Addresses expected = {
      // Sender's SMTP address; recipients by address property and by SMTP address.
      "ruth.field@lakeside-pottery.com", "ivo.stern@lakeside-pottery.com", "mara.quist@lakeside-pottery.com",
      // The transport headers' sender and recipient lines.
      "header.cc@lakeside-pottery.com",
      // Plain, HTML and compressed RTF bodies.
      "body.only@lakeside-pottery.com", "html.only@lakeside-pottery.com", "rtf.only@lakeside-pottery.com",
      // A named property and both values of a multiple-valued one.
      "named.prop@lakeside-pottery.com", "first.multi@lakeside-pottery.com", "second.multi@lakeside-pottery.com",
      // The attached .docx and .eml, read as those files are read on disk.
      "docx.person@lakeside-pottery.com", "eml.person@lakeside-pottery.com", "someone@lakeside-pottery.com",
      "eml.body@lakeside-pottery.com",
      // The attached message: its body and its recipient.
      "inner.body@lakeside-pottery.com", "inner.recipient@lakeside-pottery.com",
  };
  EXPECT_EQ(found, expected);
  for (const char *address : kNotAddresses) EXPECT_FALSE(found.count(address)) << address;
  // Attachments and the RTF body are members of the message, known by their own names.
  EXPECT_EQ(job.lines_containing(QStringLiteral("Glaze list.docx  (")), 1);
  // The end of the name: a long fixture path is shortened in its middle.
  EXPECT_EQ(job.lines_containing(QStringLiteral("attachments.msg!/fwd.eml  (")), 1);
  EXPECT_EQ(job.lines_containing(QStringLiteral("!/outlook_unicode_attachments.rtf")), 1);
  EXPECT_EQ(job.lines_containing(QStringLiteral("Kiln schedule.msg!/")), 0) << "the inner message has no members";
}

TEST(MsgReader, EightBitMessagesAreReadInTheirCodePage) {
  EXPECT_EQ(read_fixture("outlook_ansi_1251.msg"),
            (Addresses{"ivan.petrov@lakeside-pottery.com", "ansi.recipient@lakeside-pottery.com"}));
  EXPECT_EQ(read_fixture("outlook_ansi_1252.msg"),
            (Addresses{"rene.cote@lakeside-pottery.com", "ansi.recipient@lakeside-pottery.com"}));
}

TEST(MsgReader, RtfBodiesCompressedOrNotReachTheDispatch) {
  EXPECT_EQ(read_fixture("outlook_rtf_only.msg"), Addresses{"rtf.body@lakeside-pottery.com"});
  EXPECT_EQ(read_fixture("outlook_rtf_uncompressed.msg"), Addresses{"rtf.plain@lakeside-pottery.com"});
}

// What the two rules of earlier versions found is still found; the text reading adds to it.
TEST(MsgReader, SmallStreamRuleAndUnicodeBodyStillFindWhatTheyFound) {
  const Addresses sizes = read_fixture("msg_stream_sizes.msg");
  for (const char *address : {"anna.berg@birchwood-joinery.de", "ivar.strand@birchwood-joinery.de"})
    EXPECT_TRUE(sizes.count(address)) << address;
  // These fixtures' streams are not Outlook's: five bytes of prefix, then the address. Read as
  // text, the prefix joins the address, which is what the property says.
  EXPECT_TRUE(sizes.count("abcdeanna.berg@birchwood-joinery.de"));
  // A stream's text counts as an address only when it is one whole address: two '@' or a space
  // would reach the output as they stand (the scan of its text still finds what it holds).
  for (const char *not_one : {"lar@.vik@harbour-bakery.com", "ida sund@harbour-bakery.com"})
    EXPECT_FALSE(sizes.count(not_one)) << not_one;

  const Addresses nested = read_fixture("msg_nested_storages.msg");
  for (const char *address : {"karen.moe@harbour-bakery.com", "olga.dahl@harbour-bakery.com",
                              "lars.vik@harbour-bakery.com", "maja.fors@harbour-bakery.com",
                              // The embedded message is now read as a message, its body included.
                              "nils.sand@harbour-bakery.com"})
    EXPECT_TRUE(nested.count(address)) << address;

  EXPECT_EQ(read_fixture("msg_body_name_in_capitals.msg"), Addresses{"tove.alm@harbour-bakery.com"});
  // Bodies of 10 MiB and more are read too now.
  EXPECT_EQ(read_fixture("msg_body_10MiB_minus_1.msg"), Addresses{"pia.lund@harbour-bakery.com"});
  EXPECT_EQ(read_fixture("msg_body_10MiB.msg"), Addresses{"pia.lund@harbour-bakery.com"});
  // Storages of any nesting are walked without recursion.
  EXPECT_EQ(read_fixture("msg_nested_1000_deep.msg"), Addresses{"deep.one@harbour-bakery.com"});
  EXPECT_EQ(read_fixture("msg_nested_2100_deep.msg"), Addresses{"deep.one@harbour-bakery.com"});
}

TEST(MsgReader, NotACompoundDocumentGivesNothingAndIsNotReadAsText) {
  for (const char *name : {"msg_not_compound_text.msg", "msg_random_bytes.msg"}) {
    EXPECT_TRUE(read_fixture(name).empty()) << name;
  }
  MessageJob job;
  Item missing;
  missing.path = QStringLiteral("/nonexistent-corvane/m.msg");
  missing.addresses = &job.found;
  EXPECT_EQ(read_msg(missing, job.job), ReadResult::done);
  EXPECT_TRUE(job.found.all.empty());
}

TEST(MsgReader, TheDispatchSendsMessagesOfAnyCaseToTheReader) {
  MessageJob job;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("MESSAGE.MSG"));
  ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("outlook_rtf_only.msg")), path));
  Item item;
  item.path = path;
  item.addresses = &job.found;
  process_file(item, job.job);
  EXPECT_EQ(job.found.unique(), Addresses{"rtf.body@lakeside-pottery.com"});
}

TEST(MsgReader, EntriesAreReadUpToTheBoundsWithOneStatusLine) {
  // 3,000 copies of one stream (its prefix read as part of the text, as above).
  const Addresses wide = {"karen.moe@harbour-bakery.com", "abcdekaren.moe@harbour-bakery.com"};
  MsgBounds per_storage;
  per_storage.entries_per_storage = 1000;
  MessageJob cut;
  EXPECT_EQ(cut.read(QStringLiteral("msg_wide_storage_balanced.msg"), per_storage), wide);
  EXPECT_EQ(cut.lines_containing(QStringLiteral("more than 1000 entries in one storage")), 1);

  // The bound over the whole file: the root's first entries are read, the rest of the file not.
  MsgBounds in_all;
  in_all.entries_in_all = 3;
  MessageJob small;
  small.read(QStringLiteral("outlook_unicode_attachments.msg"), in_all);
  EXPECT_LE(small.found.unique().size(), 3u);
  EXPECT_EQ(small.lines_containing(QStringLiteral("or 3 in all, the rest not read")), 1);

  MessageJob whole;
  EXPECT_EQ(whole.read(QStringLiteral("msg_wide_storage_chain.msg")), wide);
  EXPECT_TRUE(whole.status.isEmpty());

  // A body larger than the bound is read that far, with a line that says so.
  MsgBounds text;
  text.largest_text = 1 << 20;
  MessageJob body;
  EXPECT_EQ(body.read(QStringLiteral("msg_body_10MiB.msg"), text), Addresses{"pia.lund@harbour-bakery.com"});
  EXPECT_EQ(body.lines_containing(QStringLiteral("read only that far")), 1);
}

TEST(MsgReader, AttachmentThatClaimsFourGibibytes) {
  MessageJob job;
  // Everything before and after the attachment, and what the attachment really holds.
  EXPECT_EQ(job.read(QStringLiteral("outlook_attachment_claims_4GiB.msg")),
            (Addresses{"before.attachment@lakeside-pottery.com", "in.attachment@lakeside-pottery.com",
                       "after.attachment@lakeside-pottery.com"}));
  EXPECT_EQ(job.lines_containing(QStringLiteral("of the 4.0 GB its message states")), 1);
  EXPECT_LT(job.budget.limit() - job.budget.remaining(), 64 * 1024);

  // With less budget than the attachment holds, the attachment is cut and the cut reported.
  MessageJob poor;
  poor.budget.reset(1000);
  const Addresses found = poor.read(QStringLiteral("outlook_attachment_claims_4GiB.msg"));
  EXPECT_TRUE(found.count("before.attachment@lakeside-pottery.com"));
  EXPECT_TRUE(found.count("after.attachment@lakeside-pottery.com"));
  EXPECT_EQ(poor.lines_containing(QStringLiteral("Unpack limit of")), 1);
}

TEST(MsgReader, MessagesNestedTwentyDeepAreReadToTheNestingBound) {
  MessageJob job;
  const Addresses found = job.read(QStringLiteral("outlook_nested_20_deep.msg"));
  Addresses expected;
  for (int level = 0; level <= job.job.max_depth; ++level)
    expected.insert("level" + std::to_string(level) + "@lakeside-pottery.com");
  EXPECT_EQ(found, expected);
  EXPECT_EQ(job.lines_containing(QStringLiteral("Message nesting deeper than 16 levels")), 1);
}

TEST(MsgReader, StopRequestEndsTheReadingBetweenStreamsAndAttachments) {
  MessageJob stopped;
  stopped.stop = 1;
  EXPECT_TRUE(stopped.read(QStringLiteral("outlook_unicode_attachments.msg")).empty());

  // Stopped while the first attachment is read: the later attachments and the embedded
  // message are not read, and no work file is left behind.
  MessageJob midway;
  midway.job.status = [&midway](const QString &line) {
    midway.status << line;
    if (line.contains(QStringLiteral("Glaze list.docx"))) midway.stop = 1;
  };
  const Addresses found = midway.read(QStringLiteral("outlook_unicode_attachments.msg"));
  EXPECT_FALSE(found.count("inner.body@lakeside-pottery.com"));
  EXPECT_FALSE(found.count("eml.person@lakeside-pottery.com"));
}

// Each damaged file ends quietly with part of what the intact file holds, or nothing.
TEST(MsgReader, DamagedDocumentsGiveWhatCanBeReadQuietly) {
  const Addresses sizes = read_fixture("msg_stream_sizes.msg");
  const Addresses nested = read_fixture("msg_nested_storages.msg");
  const Addresses looped_body = {"rune.berg@harbour-bakery.com"};
  struct Case {
    const char *name;
    Addresses at_most;
  } cases[] = {
      {"msg_truncated_half.msg", nested},
      {"msg_header_only.msg", {}},
      {"msg_random_bytes_with_signature.msg", {}},
      {"msg_body_chain_loops.msg", looped_body},
      {"msg_mini_stream_chain_loops.msg", sizes},
      {"msg_directory_chain_loops.msg", nested},
      {"msg_directory_links_loop.msg", nested},
      {"msg_body_size_lies.msg", looped_body},
      {"msg_address_stream_size_lies.msg",
       {"karen.moe@harbour-bakery.com", "abcdekaren.moe@harbour-bakery.com", "maja.fors@harbour-bakery.com"}},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    const Addresses found = read_fixture(c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    for (const std::string &address : found) EXPECT_TRUE(c.at_most.count(address)) << c.name << ": " << address;
  }
  // A chain that loops still yields the sectors before the loop.
  EXPECT_EQ(read_fixture("msg_body_chain_loops.msg"), looped_body);
}
