// The RTF and iWork archive rows of the dispatch: which files they take (by name, by first
// bytes, inside bundles), the addresses a file gives through them, and what they say.
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include "convert/file_dispatch.h"
#include "job/address_set.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "job/private_folders.h"
#include "support/test_support.h"

namespace {

using job_test::Scratch;

struct Outcome {
  QSet<QString> addresses;
  QStringList status;
  QString path;  // where the item's text was read from in the end
};

Outcome process(const QString &path) {
  AddressSet set;
  job_test::DirectJob direct;
  Item item;
  item.path = path;
  item.addresses = &set;
  process_file(item, direct.job);
  Outcome outcome{{}, direct.status, item.path};
  for (const AddressSet::Entry entry : set)
    outcome.addresses << QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size()));
  return outcome;
}

QSet<QString> set_of(std::initializer_list<const char *> addresses) {
  QSet<QString> set;
  for (const char *a : addresses) set << QString::fromLatin1(a);
  return set;
}

TEST(RtfAndIwaRows, EachFileGivesTheAddressesAPersonReadsInIt) {
  Scratch scratch;
  reset_work_folder();
  const struct {
    const char *fixture;
    const char *name;
    QSet<QString> addresses;
  } cases[] = {
      // Shift-JIS runs next to the addresses, each paragraph its own line: nothing glued.
      {"rtf/eula_like.rtf", "eula.rtf",
       set_of({"beta.team@saltmarsh-labs.com", "ralf@engel-software.de", "doug@cs.example.edu",
               "jaakko@cs.example.fi", "sc@voyager-online.net"})},
      {"rtf/hyperlink.rtf", "links.RTF", set_of({"sales@saltmarsh-labs.com", "ann.author@birchwood-press.co.uk"})},
      // RTF under a Word name; through catdoc it gave "atlena@...".
      {"rtf/rtf_body.doc", "saved.doc", set_of({"lena@birchwood-press.co.uk"})},
      // No extension: known by its first bytes, so the address inside a binary picture and
      // the one in an unknown hidden group stay unread.
      {"rtf/hidden_destinations.rtf", "letter", {}},
      {"iwa/report.pages", "report.pages", set_of({"anna.berg@lakeside-shop.se", "carl@fjordline-cabins.no"})},
      {"iwa/old_bundle.numbers", "sheet.numbers", set_of({"anna.berg@lakeside-shop.se", "carl@fjordline-cabins.no"})},
      {"iwa/real_document.pages", "real.pages", {}},
  };
  for (const auto &c : cases) {
    const QString path = scratch.copy_fixture(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name));
    EXPECT_EQ(process(path).addresses, c.addresses) << c.name;
  }
}

TEST(RtfAndIwaRows, TextGoesToTheWorkFolderAndWordBinariesStayWithTheDocumentRow) {
  Scratch scratch;
  reset_work_folder();
  const QString rtf_doc = scratch.copy_fixture(QStringLiteral("rtf/rtf_body.doc"), QStringLiteral("saved.doc"));
  const Outcome from_rtf = process(rtf_doc);
  EXPECT_EQ(from_rtf.path, work_folder_path() + QStringLiteral("/saved.txt"));
  EXPECT_TRUE(test_support::read_file(from_rtf.path).startsWith("Reach us at\xEF\xBF\xBD any time\nlena@"));

  // Not RTF: the RTF row passes it on, and catdoc's row reads it as before.
  const QString other_doc = scratch.write(QStringLiteral("plain.doc"), "Typed into a .doc: olaf@harbourview.org\n");
  const Outcome from_catdoc = process(other_doc);
  EXPECT_EQ(from_catdoc.addresses, set_of({"olaf@harbourview.org"}));
  EXPECT_EQ(from_catdoc.path, work_folder_path() + QStringLiteral("/plain.txt"));

  const QString iwa = scratch.copy_fixture(QStringLiteral("iwa/real_Document.iwa"), QStringLiteral("Document.iwa"));
  const Outcome from_iwa = process(iwa);
  EXPECT_EQ(from_iwa.path, work_folder_path() + QStringLiteral("/Document.txt"));
  EXPECT_TRUE(test_support::read_file(from_iwa.path).contains("\nSome plain text to parse.\n"));
}

TEST(RtfAndIwaRows, CutsAndDamageAreSaid) {
  Scratch scratch;
  reset_work_folder();
  const struct {
    const char *fixture;
    const char *name;
    const char *said;
  } cases[] = {
      {"rtf/deep_nesting.rtf", "deep.rtf", "RTF groups nested deeper than 512 levels were skipped: "},
      {"iwa/damaged.iwa", "Metadata.iwa", "Damaged iWork archive, read up to the damage: "},
  };
  for (const auto &c : cases) {
    const QString path = scratch.copy_fixture(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name));
    EXPECT_TRUE(process(path).status.contains(QString::fromLatin1(c.said) + path)) << c.name;
  }
}

}  // namespace
