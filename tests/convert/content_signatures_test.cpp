// Kinds told by first bytes: each signature knows its own kind and claims no other, and text
// is claimed by none (so a text file without an extension is still streamed).
#include "convert/content_signatures.h"
#include "convert/rtf_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using test_support::fixture;
using test_support::read_file;

namespace {

using Test = bool (*)(const unsigned char *, size_t);

// A null entry would crash the loop in claimed_by, which calls each test without checking it.
struct Kind {
  const char *name;
  Test test;
};

// The order here is the order of names in the result of claimed_by. A signature missing from this
// table is never checked for claiming another kind's files, so a new one belongs here as well as
// in the cases below.
const Kind kKinds[] = {
    {"zip", looks_like_zip},   {"gzip", looks_like_gzip}, {"bzip2", looks_like_bzip2},
    {"xz", looks_like_xz},     {"lzma", looks_like_lzma}, {"zstd", looks_like_zstd},
    {"lzip", looks_like_lzip}, {"lz4", looks_like_lz4},   {"7z", looks_like_7z},
    {"rar", looks_like_rar},   {"tar", looks_like_tar},   {"cpio", looks_like_cpio},
    {"iso", looks_like_iso9660}, {"cab", looks_like_cab}, {"pdf", looks_like_pdf},
    {"compound", looks_like_compound_document}, {"rtf", looks_like_rtf}, {"mbox", looks_like_mbox},
    {"mail", looks_like_mail_headers},
};

// Names of the kinds that claim bytes.
std::string claimed_by(const QByteArray &bytes) {
  // The tests get at most kContentHeadSize bytes, so a signature has to be decided within that
  // head however long the file is.
  const QByteArray head = bytes.left(static_cast<qsizetype>(kContentHeadSize));
  std::string names;
  // The loop goes on after a match. If two signatures claimed the same bytes, the result would be
  // a list such as "zip,mail", which equals no single expected name, so the overlap fails the
  // test.
  for (const Kind &kind : kKinds) {
    if (kind.test(reinterpret_cast<const unsigned char *>(head.constData()), static_cast<size_t>(head.size())))
      names += (names.empty() ? "" : ",") + std::string(kind.name);
  }
  return names;
}

// An empty result is reported here with its path, but the check does not end the test, so the
// remaining cases still run.
QByteArray from_file(const QString &path) {
  const QByteArray bytes = read_file(path);
  EXPECT_FALSE(bytes.isEmpty()) << path.toStdString();
  return bytes;
}

// Comparing the whole string checks both halves at once: the right signature matches and the
// others stay silent. A compressed tar counts as its outer layer, so documents.tar.xz is "xz" and
// not "tar".
TEST(ContentSignatures, FilesMadeByRealToolsAreTheirKindAndNoOther) {
  const struct {
    const char *file;
    const char *kind;
  } cases[] = {
      {"archives/tree.zip", "zip"},
      {"archives/tree.docx", "zip"},
      {"archives/letter.txt.gz", "gzip"},
      {"archives/letter.txt.bz2", "bzip2"},
      {"archives/two_members.7z", "7z"},
      {"archives/stored.rar", "rar"},
      {"archives/two_pages.pdf", "pdf"},
      {"archives/cp1252_accents.rtf", "rtf"},
      {"containers/documents.tar", "tar"},
      {"containers/documents.tar.xz", "xz"},
      {"containers/documents.tar.zst", "zstd"},
      {"containers/documents.tar.lz", "lzip"},
      {"containers/documents.tar.lz4", "lz4"},
      {"containers/documents.tar.lzma", "lzma"},
      {"containers/documents.cpio", "cpio"},
      {"containers/documents.iso", "iso"},
      {"containers/documents.cab", "cab"},
      {"containers/documents/message.eml", "mail"},
      {"containers/rar4-solid.rar", "rar"},
      {"msg_nested_storages.msg", "compound"},
  };
  for (const auto &c : cases) EXPECT_EQ(claimed_by(from_file(fixture(c.file))), c.kind) << c.file;
}

// An empty string means that no signature matched. The header-like texts hold the mail tests back:
// "Name: value" lines alone, even with Subject and To, must not be enough.
TEST(ContentSignatures, TextIsClaimedByNone) {
  const char *const texts[] = {
      "Dear all,\nplease write to someone@example.com\n",
      "From the desk of the editor\nNote: nothing here\n",            // "From " without mail headers
      "Subject: minutes\nTo: everyone\n\nthe meeting is at noon\n",    // a memo, not a message
      "Host: example.com\nPort: 25\n",                                 // settings in "Name: value" form
      "name,email\nA,a@example.com\n",
      "",
      "PK",  // too short to tell
  };
  for (const char *text : texts) EXPECT_EQ(claimed_by(QByteArray(text)), "") << text;
}

TEST(ContentSignatures, MailHeaderBlocksAreMessages) {
  // The line starting with a tab continues the Received header, so it must not end the header
  // block.
  EXPECT_EQ(claimed_by("Received: from a by b\r\n\tid 1\r\nFrom: x@example.com\r\nSubject: hi\r\n\r\nbody\r\n"), "mail");
  // The same headers after a "From " line give "mbox" alone, so the mail signature has to leave
  // these bytes unclaimed.
  EXPECT_EQ(claimed_by("From x@example.com Mon Jan  1 00:00:00 2024\nFrom: x@example.com\nTo: y@example.com\n\nhi\n"),
            "mbox");
  // A header block cut by the end of the head still counts.
  EXPECT_EQ(claimed_by("Return-Path: <a@example.com>\nMessage-ID: <1@example.com>\nSubject: a very long sub"), "mail");
}

}  // namespace
