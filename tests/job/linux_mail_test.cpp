// The mail of Linux users: each client's stores asked for by name in a fake home, the same
// messages read alike from an mbox, a Maildir and .eml files, attachments, and the bounds.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <set>
#include <string>
#include <gtest/gtest.h>

#include "convert/file_dispatch.h"
#include "convert/mail_message_reader.h"
#include "convert/mbox_reader.h"
#include "job/address_set.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "platform/known_folders.h"
#include "sources/mail_store_locations.h"
#include "support/test_support.h"

using job_test::JobResult;
using job_test::Scratch;
using test_support::fixture;

namespace {

// The known folders answer with the fake home of the fixtures while it lives.
class FixtureHome {
 public:
  FixtureHome() {
    const QString home = fixture(QStringLiteral("linux_mail/home"));
    set_known_folder(KnownFolder::home, [home] { return home; });
    set_known_folder(KnownFolder::data_home, [home] { return home + QStringLiteral("/.local/share"); });
    set_known_folder(KnownFolder::cache_home, [home] { return home + QStringLiteral("/.cache"); });
    set_known_folder(KnownFolder::mail_spool, [] { return fixture(QStringLiteral("linux_mail/spool/tester")); });
  }
  ~FixtureHome() {
    for (KnownFolder which : {KnownFolder::home, KnownFolder::data_home, KnownFolder::cache_home, KnownFolder::mail_spool})
      set_known_folder(which, {});
  }
};

QSet<QString> at_domain(std::initializer_list<const char *> locals) {
  QSet<QString> set;
  for (const char *local : locals) set.insert(QString::fromLatin1(local) + QStringLiteral("@kestrel-mills.de"));
  return set;
}

// True when a status line holds part; the lines are shown when not.
testing::AssertionResult said(const QStringList &status, const QString &part) {
  for (const QString &line : status)
    if (line.contains(part)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no line holds \"" << part.toStdString() << "\" in:\n"
                                     << status.join('\n').toStdString();
}

JobResult run_on(const QStringList &inputs, const Scratch &scratch) {
  return job_test::run_job(inputs, scratch.path(QStringLiteral("out.txt")));
}

TEST(LinuxMail, EachClientAskedForByNameGivesItsMailAndNothingElse) {
  const FixtureHome home;
  const struct {
    const char *name;
    QSet<QString> expected;
  } clients[] = {
      // Every listed profile (the absolute one, the plain one, the snap one), Local Folders and
      // ImapMail; not the unlisted profile, the .msf indexes, the filter rules or folderTree.json.
      {"Mozilla Thunderbird",
       at_domain({"tb.main.inbox", "tb.main.me", "tb.main.archive", "tb.main.imap", "tb.old.inbox", "tb.old.me",
                  "tb.old.archive", "tb.old.imap", "tb.snap.inbox", "tb.snap.me", "tb.snap.archive", "tb.snap.imap"})},
      // The local Maildir with its Maildir++ folder and the IMAP cache; not the databases.
      {"Evolution", at_domain({"evo.inbox", "evo.me", "evo.sent", "evo.imap"})},
      // Maildirs, the hidden .inbox.directory among them.
      {"KMail", at_domain({"kmail.inbox", "kmail.me", "kmail.projects", "kmail.sent"})},
      // ~/Maildir (and its .Sent), ~/mbox, the MH folder ~/Mail and the spool file.
      {"Local mail", at_domain({"local.maildir", "local.me", "local.maildir.sent", "local.mbox", "local.mh.one",
                                "local.mh.two", "local.spool"})},
  };
  for (const auto &client : clients) {
    Scratch scratch;
    QStringList inputs = {QString::fromLatin1(client.name)};
    replace_mail_client_names(inputs);
    const JobResult r = run_on(inputs, scratch);
    ASSERT_TRUE(r.written) << client.name;
    EXPECT_EQ(r.addresses(), client.expected) << client.name;
  }
}

TEST(LinuxMail, SameMessagesGiveTheSameAddressesAsMboxMaildirAndEml) {
  // A quoted-printable soft break inside an address, a base64 text part, an attached docx.
  const QSet<QString> expected = at_domain({"ines.vogt", "olaf.brandt", "marta.kuehn", "paul.riedel", "rosa.engel",
                                            "tilda.hoff", "uwe.sommer", "vera.lang", "sven.dahl"});
  for (const char *form : {"same/messages.mbox", "same/Maildir", "same/eml"}) {
    Scratch scratch;
    const JobResult r = run_on({fixture(QStringLiteral("linux_mail/") + QString::fromLatin1(form))}, scratch);
    EXPECT_EQ(r.addresses(), expected) << form;
    // Every attachment's file is gone with its message.
    EXPECT_EQ(scratch.temp_entries(), QStringList{QStringLiteral("jyqtmp")}) << form;
  }
}

TEST(LinuxMail, MailboxMessagesKeepEveryHeaderLineAndTheEnvelopeSender) {
  // Read as text a mailbox gave every header line and its separator lines; decoding its messages
  // only adds. A file named .eml still gives its sender and recipient lines only.
  const QByteArray message = "From: Ines Vogt <ines.vogt@kestrel-mills.de>\n"
                             "To: olaf.brandt@kestrel-mills.de\n"
                             "Sender: list-owner@kestrel-mills.de\n"
                             "List-Help: <mailto:list-help@kestrel-mills.de?subject=help>\n"
                             "Subject: hello\n\n"
                             "Body text.\n";
  Scratch scratch;
  const QString mbox = scratch.write(QStringLiteral("in/box.mbox"), "From anna.berg@kestrel-mills.de Mon Jan  5 10:00:00 2026\n" + message);
  const QString eml = scratch.write(QStringLiteral("in/one.eml"), message);
  EXPECT_EQ(run_on({mbox}, scratch).addresses(),
            at_domain({"anna.berg", "ines.vogt", "olaf.brandt", "list-owner", "list-help"}));
  EXPECT_EQ(run_on({eml}, scratch).addresses(), at_domain({"ines.vogt", "olaf.brandt"}));
}

TEST(LinuxMail, MessagesAndTheirAttachmentsAreNamedInsideTheirMailbox) {
  Scratch scratch;
  const QString box = scratch.copy_fixture(QStringLiteral("linux_mail/same/messages.mbox"), QStringLiteral("box.mbox"));
  AddressSet set;
  job_test::DirectJob direct;
  direct.job.status_by_logical_path = true;
  Item item;
  item.path = box;
  item.logical_path = QStringLiteral("box.mbox");
  item.addresses = &set;
  process_file(item, direct.job);
  EXPECT_TRUE(said(direct.status, QStringLiteral("box.mbox!/3!/Preisübersicht 2024.docx")));
  EXPECT_TRUE(set.contains("sven.dahl@kestrel-mills.de"));
}

TEST(LinuxMail, MessageThatNeverEndsIsCutAtTheBoundAndTheNextOneIsRead) {
  Scratch scratch;
  AddressSet set;
  job_test::DirectJob direct;
  Item box;
  box.path = fixture(QStringLiteral("linux_mail/huge.mbox"));
  box.logical_path = QStringLiteral("huge.mbox");
  box.addresses = &set;
  read_mailbox(box, direct.job, 64 * 1024);
  EXPECT_EQ(direct.status, QStringList{QStringLiteral("Message larger than 64 KB, only its first 64 KB read: huge.mbox!/1")});
  for (const char *address : {"wanda.kern", "xaver.pohl", "yara.fink", "zeno.graf"})
    EXPECT_TRUE(set.contains(std::string(address) + "@kestrel-mills.de")) << address;
}

TEST(LinuxMail, MessageFileLargerThanTheBoundIsReadUpToIt) {
  Scratch scratch;
  QByteArray message = "From: nora.holm@lakeside-pottery.se\nSubject: big\n\n";
  while (message.size() < 4096) message += "filler line of the body\n";
  message += "late.reader@fjord-cabins.no\n";
  Item item;
  item.path = scratch.write(QStringLiteral("big.eml"), message);
  item.logical_path = QStringLiteral("big.eml");
  for (const qint64 bound : {qint64{4096}, qint64(message.size())}) {
    AddressSet set;
    job_test::DirectJob direct;
    item.addresses = &set;
    read_message_file(item, direct.job, bound);
    EXPECT_TRUE(set.contains("nora.holm@lakeside-pottery.se")) << bound;
    EXPECT_EQ(set.contains("late.reader@fjord-cabins.no"), bound == message.size()) << bound;
    EXPECT_EQ(direct.status, bound == message.size()
                                 ? QStringList()
                                 : QStringList{QStringLiteral("Message larger than 4 KB, only its first 4 KB read: big.eml")});
  }
}

TEST(LinuxMail, StopRequestEndsTheMailboxBetweenMessages) {
  struct Seen {
    std::atomic<int> stop{0};
    std::set<std::string> addresses;
  } seen;
  job_test::DirectJob direct;
  direct.job.stop = &seen.stop;
  direct.job.add = [](const char *address, void *context) {
    auto *s = static_cast<Seen *>(context);
    s->stop.store(1);  // the first address asks for a stop
    s->addresses.insert(address);
    return 1;
  };
  Item box;
  box.path = fixture(QStringLiteral("linux_mail/same/messages.mbox"));
  box.addresses = &seen;
  read_mailbox(box, direct.job);
  // The first message is read to its end; the other two are not begun.
  EXPECT_EQ(seen.addresses, (std::set<std::string>{"ines.vogt@kestrel-mills.de", "olaf.brandt@kestrel-mills.de",
                                                  "marta.kuehn@kestrel-mills.de"}));
}

// Base64 in lines of 76 characters, as mail programs write it.
QByteArray base64_lines(const QByteArray &bytes) {
  const QByteArray text = bytes.toBase64();
  QByteArray lines;
  for (qsizetype at = 0; at < text.size(); at += 76) lines += text.mid(at, 76) + "\r\n";
  return lines;
}

// A message with an attached message (base64) that holds an attached zip, in a temporary .eml.
QByteArray message_with_attached_message() {
  const QByteArray zip = test_support::read_file(fixture(QStringLiteral("job/kinds/outer.zip")));
  const QByteArray inner = "From: inner.sender@kestrel-mills.de\r\nContent-Type: multipart/mixed; boundary=in\r\n\r\n"
                           "--in\r\nContent-Type: application/zip; name=\"outer.zip\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                           base64_lines(zip) + "--in--\r\n";
  return "From: outer.sender@kestrel-mills.de\r\nContent-Type: multipart/mixed; boundary=out\r\n\r\n"
         "--out\r\nContent-Type: text/plain\r\n\r\nSee the forwarded message.\r\n"
         "--out\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"../../fwd.eml\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64_lines(inner) + "--out--\r\n";
}

TEST(LinuxMail, AttachmentsNestAsDeepAsTheJobAllowsAndTakeFromTheBudget) {
  Scratch scratch;
  const QString path = scratch.write(QStringLiteral("forward.eml"), message_with_attached_message());
  const struct {
    const char *what;
    int max_depth;
    int64_t budget;
    bool deepest_found;
    const char *said;
  } cases[] = {
      // forward.eml -> fwd.eml -> outer.zip -> inner.zip -> deep.txt
      {"deep enough", 16, int64_t{1} << 30, true, nullptr},
      {"too deep", 1, int64_t{1} << 30, false, "Attachments nested deeper than 1 levels, not read: "},
      {"budget too small", 16, 100, false, "Unpack limit of 100 B reached: "},
  };
  for (const auto &c : cases) {
    AddressSet set;
    job_test::DirectJob direct;
    direct.job.max_depth = c.max_depth;
    direct.job.status_by_logical_path = true;
    direct.budget.reset(c.budget);
    Item item;
    item.path = path;
    item.logical_path = QStringLiteral("forward.eml");
    item.addresses = &set;
    process_file(item, direct.job);
    EXPECT_TRUE(set.contains("outer.sender@kestrel-mills.de")) << c.what;
    // The attached message is read even when cut by the budget: its header came first.
    EXPECT_TRUE(set.contains("inner.sender@kestrel-mills.de")) << c.what;
    EXPECT_EQ(set.contains("emil.stone@harbourview.org"), c.deepest_found) << c.what;
    if (c.said) {
      EXPECT_TRUE(said(direct.status, QString::fromLatin1(c.said))) << c.what;
    }
    // The attachment's name lost its folders: it is written only inside our own folder.
    EXPECT_TRUE(said(direct.status, QStringLiteral("forward.eml!/fwd.eml"))) << c.what;
  }
  // No attachment folder is left behind.
  QStringList left = scratch.temp_entries();
  left.removeAll(QStringLiteral("jyqtmp"));
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST(LinuxMail, MboxByContentOrStoreWhateverItsName) {
  Scratch scratch;
  const QByteArray mbox = test_support::read_file(fixture(QStringLiteral("linux_mail/same/messages.mbox")));
  // A file whose first line begins "From " is a mailbox under any name: the docx attached to its
  // third message is found only when it is read message by message.
  const QString named_txt = scratch.write(QStringLiteral("saved mail.txt"), mbox);
  const QString nameless = scratch.write(QStringLiteral("INBOX"), mbox);
  for (const QString &input : {named_txt, nameless}) {
    const JobResult r = run_on({input}, scratch);
    EXPECT_TRUE(r.addresses().contains(QStringLiteral("sven.dahl@kestrel-mills.de"))) << input.toStdString();
  }
}

}  // namespace
