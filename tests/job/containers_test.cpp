// Containers of every kind are opened and every document inside is read as it would be on
// disk; bombs stop at their bounds with a status line that says so; hostile names are kept
// inside their folder with their content read.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <utility>
#include <vector>

#include "convert/file_dispatch.h"
#include "job/address_set.h"
#include "job/job_runner.h"
#include "job/private_folders.h"
#include "support/test_support.h"

namespace {

using job_test::DirectJob;
using job_test::Scratch;
using test_support::fixture;

QString container(const QString &name) { return fixture(QStringLiteral("containers/") + name); }

// Collects the bare addresses and ignores their keep flags, so an entry that was dropped still
// counts as found. A QSet lets the tests compare what was read without depending on the order in
// which the members came.
QSet<QString> addresses_of(const AddressSet &set) {
  QSet<QString> found;
  for (const AddressSet::Entry entry : set) found.insert(QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size())));
  return found;
}

// Reads path as a file chosen by the user; its addresses, and the status lines in out_status.
QSet<QString> read_file_for_addresses(const QString &path, QStringList *out_status = nullptr,
                                      const std::function<void(JobContext &)> &configure = {}) {
  // The item only points at this set, so the set has to live until process_file has returned and
  // addresses_of has copied the keys out.
  AddressSet set;
  DirectJob direct;
  direct.job.status_by_logical_path = true;
  // Runs after the defaults are set and before any reading starts, so a test can override whatever
  // it needs on the job, such as the unpack budget, the depth bound or the walk.
  if (configure) configure(direct.job);
  Item item;
  item.path = path;
  item.addresses = &set;
  process_file(item, direct.job);
  if (out_status) *out_status = direct.status;
  return addresses_of(set);
}

// A plain substring search in each line, so callers choose texts long enough to tell one member or
// message from another.
bool any_line_has(const QStringList &lines, const QString &text) {
  for (const QString &line : lines)
    if (line.contains(text)) return true;
  return false;
}

TEST(Containers, EveryKindGivesTheAddressesOfItsDocumentsLooseOnDisk) {
  Scratch scratch;
  reset_work_folder();
  // The reference result: each document is read straight from disk, and every archive below must
  // give exactly this set, with nothing missing and nothing extra.
  QSet<QString> loose;
  for (const QString &name : QDir(container("documents")).entryList(QDir::Files))
    loose += read_file_for_addresses(container("documents/") + name);
  // One address from each document, and the header and body of the message.
  ASSERT_EQ(loose, (QSet<QString>{"lena.docx@fjordline.org", "per.pdf@fjordline.org", "ola.header@fjordline.org",
                                   "kari.body@fjordline.org", "nils.zipped@fjordline.org"}));

  // The last name carries no extension, so that tar can only be opened by what is in it.
  const char *const kinds[] = {"documents.zip",     "documents.tar",     "documents.tar.gz", "documents.tgz",
                               "documents.tar.bz2", "documents.tar.xz",  "documents.tar.lzma",
                               "documents.tar.zst", "documents.tar.lz",  "documents.tar.lz4", "documents.7z",
                               "documents.cpio",    "documents.iso",     "documents.cab",     "documents.rar",
                               "documents_tar_without_extension"};
  for (const char *kind : kinds) {
    QStringList status;
    EXPECT_EQ(read_file_for_addresses(container(kind), &status), loose) << kind << "\n"
                                                                          << status.join('\n').toStdString();
    // Every extraction folder is gone again; only the work folder stays.
    EXPECT_EQ(scratch.temp_entries().size(), 1) << kind << ": " << scratch.temp_entries().join(' ').toStdString();
  }
}

TEST(Containers, SolidRarIsReadToItsEnd) {
  Scratch scratch;
  reset_work_folder();
  // With unar and without it: our RAR helper reads it whole on its own.
  const QByteArray path = qgetenv("PATH");
  // The first round uses the caller's PATH and the second one a folder that does not exist, where
  // no outside tool can be found by name.
  for (const QByteArray &search : {path, QByteArray("/nonexistent")}) {
    qputenv("PATH", search);
    QStringList status;
    read_file_for_addresses(container("rar4-solid.rar"), &status);
    // PATH belongs to the whole process, so it is put back as soon as the read is over. Left
    // changed, it would hide tools from the tests that follow, which start gcab by its bare name.
    qputenv("PATH", path);
    const std::string shown = search.toStdString() + "\n" + status.join('\n').toStdString();
    // A member's logical path is the container's name, then "!/", then the path inside. Both
    // members must be listed: in a solid archive the second can only be unpacked after the data of
    // the first.
    EXPECT_TRUE(any_line_has(status, "rar4-solid.rar!/stest1.txt")) << shown;
    EXPECT_TRUE(any_line_has(status, "rar4-solid.rar!/stest2.txt")) << shown;
    EXPECT_FALSE(any_line_has(status, "was read only in part")) << shown;
    EXPECT_EQ(scratch.temp_entries().size(), 1) << scratch.temp_entries().join(' ').toStdString();
  }
}

TEST(Containers, WhatCannotBeReadToItsEndIsReportedAndTheRestRead) {
  Scratch scratch;
  reset_work_folder();
  // Cut short: neither libarchive nor (for the RAR) unar can read these to their end.
  const struct {
    const char *fixture;
    const char *name;
    // The share of the file's bytes that is left, counted from its start. The product is cut down
    // to a whole number: a file of 1001 bytes with 0.9 keeps its first 900.
    double kept;
  } cases[] = {
      {"rar4-solid.rar", "cut.rar", 0.8},
      {"documents.7z", "cut.7z", 0.9},
      {"documents.tar.xz", "cut.tar.xz", 0.9},
      {"documents.cpio", "cut.cpio", 0.9},
  };
  for (const auto &c : cases) {
    const QByteArray whole = test_support::read_file(container(c.fixture));
    const QString cut = scratch.write(c.name, whole.left(qsizetype(whole.size() * c.kept)));
    QStringList status;
    read_file_for_addresses(cut, &status);
    // The message is tied to the name of the cut file, so a complaint about some other file would
    // not satisfy this check.
    EXPECT_TRUE(any_line_has(status, QString::fromLatin1(c.name) + " was read only in part"))
        << c.name << "\n" << status.join('\n').toStdString();
    EXPECT_EQ(scratch.temp_entries().size(), 1) << c.name;
  }
  // What came before the damage is still read.
  const QByteArray tar = test_support::read_file(container("documents.tar"));
  // Cuts right before the first mention of notes.zip, which leaves the members stored ahead of it
  // untouched. The check below relies on letter.docx, the source of the lena.docx address, being
  // one of them.
  const QString cut_tar = scratch.write("cut.tar", tar.left(tar.indexOf("notes.zip")));
  QStringList status;
  EXPECT_TRUE(read_file_for_addresses(cut_tar, &status).contains("lena.docx@fjordline.org"))
      << status.join('\n').toStdString();
}

TEST(Containers, FilesWithoutAUsefulNameAreKnownByTheirFirstBytes) {
  Scratch scratch;
  reset_work_folder();
  const struct {
    const char *fixture;
    const char *name;
    const char *address;  // found only when the file is read as what it is
  } cases[] = {
      {"containers/documents/letter.docx", "letter", "lena.docx@fjordline.org"},
      {"containers/documents/report.pdf", "report.unknown", "per.pdf@fjordline.org"},
      {"containers/documents/message.eml", "saved message", "kari.body@fjordline.org"},
      {"containers/documents/notes.zip", "NOTES.BAK", "nils.zipped@fjordline.org"},
      {"containers/documents.tar.xz", "backup", "lena.docx@fjordline.org"},
      {"containers/documents.tar.zst", "backup.1", "per.pdf@fjordline.org"},
      {"containers/documents.7z", "archive.dat", "kari.body@fjordline.org"},
      {"containers/documents.cab", "setup", "nils.zipped@fjordline.org"},
      {"containers/documents.iso", "image.img", "lena.docx@fjordline.org"},
      {"containers/documents.cpio", "initrd", "per.pdf@fjordline.org"},
      {"containers/documents.rar", "parts", "kari.body@fjordline.org"},
      {"containers/documents.tar.gz", "tarball", "nils.zipped@fjordline.org"},
      {"containers/documents.tar.bz2", "tarball2", "lena.docx@fjordline.org"},
      {"outlook_ansi_1252.msg", "saved outlook message", "ansi.recipient@lakeside-pottery.com"},
      {"job/kinds/notes", "notes", "bruno.lind@harbourview.org"},  // plain text: streamed as ever
  };
  for (const auto &c : cases) {
    // The bytes stay the same and only the name changes, to one with no extension or one that says
    // nothing useful about the content.
    const QString path = scratch.copy_fixture(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name));
    EXPECT_TRUE(read_file_for_addresses(path).contains(QString::fromLatin1(c.address))) << c.name;
  }
}

TEST(Containers, NamesThatClimbOutLandInsideWithTheirContentRead) {
  Scratch scratch;
  reset_work_folder();
  // A file left there by an earlier run would make the check at the end fail although this run
  // wrote nothing outside its folder.
  QFile::remove("/etc/x");
  QStringList status;
  EXPECT_EQ(read_file_for_addresses(container("tar_names_climb_out.tar"), &status),
            (QSet<QString>{"up.two@fjordline.org", "etc.abs@fjordline.org", "drive.letter@fjordline.org"}));
  // The two blanks and the bracket after the name pin down its end, and "!/" pins down its start.
  // The line for /etc/x therefore cannot pass for the line of x, nor the other way round.
  EXPECT_TRUE(any_line_has(status, "tar_names_climb_out.tar!/x  (")) << status.join('\n').toStdString();
  EXPECT_TRUE(any_line_has(status, "tar_names_climb_out.tar!/etc/x  (")) << status.join('\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists("/etc/x"));
  EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/../x"));
}

TEST(Containers, ZipNamesInCodePage437AreAllRead) {
  Scratch scratch;
  reset_work_folder();
  QStringList status;
  // The addresses show that all three members were opened. The two status checks below show that
  // the accented names were also decoded to the right letters, not just carried along as bytes.
  EXPECT_EQ(read_file_for_addresses(container("zip_code_page_437_names.zip"), &status),
            (QSet<QString>{"jorg.cv@fjordline.org", "ulla.note@fjordline.org", "ada.plain@fjordline.org"}));
  EXPECT_TRUE(any_line_has(status, QString::fromUtf8("!/résumé.txt"))) << status.join('\n').toStdString();
  EXPECT_TRUE(any_line_has(status, QString::fromUtf8("!/Ärgerös.txt"))) << status.join('\n').toStdString();
}

// --- archives made here: members read from memory, bombs from a stream of zeros ----------

struct Writer {
  // Used as the extension of the archives written and as the label in failure messages.
  const char *suffix;
  int (*format)(archive *);
  int (*filter)(archive *);
};

// Has the signature of libarchive's filter setters, so write_archive can call the filter of every
// row without testing for a missing one.
int no_filter(archive *) { return ARCHIVE_OK; }

// The tar rows share one format and differ in the compression laid over it. The other kinds are
// formats of their own and take no filter.
const Writer kWriters[] = {
    {"tar", archive_write_set_format_pax_restricted, no_filter},
    {"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip},
    {"tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2},
    {"tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz},
    {"tar.zst", archive_write_set_format_pax_restricted, archive_write_add_filter_zstd},
    {"tar.lz", archive_write_set_format_pax_restricted, archive_write_add_filter_lzip},
    {"tar.lz4", archive_write_set_format_pax_restricted, archive_write_add_filter_lz4},
    {"7z", archive_write_set_format_7zip, no_filter},
    {"cpio", archive_write_set_format_cpio_newc, no_filter},
    {"iso", archive_write_set_format_iso9660, no_filter},
    {"zip", archive_write_set_format_zip, no_filter},
};

// One member of an archive to write: size bytes from produce (called with a buffer to fill, its
// length and the offset, piece by piece).
struct MemberSource {
  QString name;
  // Goes into the member's header before any data is written, so it must be the exact number of
  // bytes that produce will deliver.
  int64_t size;
  // Must fill the whole length it is given. The offset counts from the start of the member, so a
  // producer needs no memory of earlier calls.
  std::function<void(char *, size_t, int64_t)> produce;
};

// Writes one archive at path holding these members, in this order.
bool write_archive(const Writer &writer, const QString &path, const std::vector<MemberSource> &members) {
  // Format and filter have to be chosen before the archive is opened, because opening starts the
  // output with those settings.
  archive *a = archive_write_new();
  writer.format(a);
  writer.filter(a);
  // The first failure turns ok false, and from then on headers and data are skipped. The function
  // still runs to its end, so each entry and the archive itself are freed.
  bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
  for (const MemberSource &member : members) {
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.toUtf8().constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, member.size);
    ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
    // One buffer shared by all calls, so a produce function must not write another archive itself
    // while it is filling this one.
    static char buffer[1 << 16];
    for (int64_t done = 0; ok && done < member.size;) {
      // Pieces are at most 65536 bytes. A member of 150000 bytes is asked for as 65536 at offset
      // 0, 65536 at offset 65536 and the last 18928 at offset 131072.
      const size_t piece = static_cast<size_t>(std::min<int64_t>(member.size - done, sizeof buffer));
      member.produce(buffer, piece, done);
      // libarchive returns the number of bytes taken or a negative error. Anything but the full
      // piece counts as a failure and ends the loop.
      ok = archive_write_data(a, buffer, piece) == static_cast<la_ssize_t>(piece);
      done += static_cast<int64_t>(piece);
    }
    archive_entry_free(entry);
  }
  // The close stands first in the condition so that it runs even after a failure. Its result
  // matters too, since closing writes out what is still pending, such as the directory at the end
  // of a ZIP.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

bool write_archive(const Writer &writer, const QString &path, const QString &member, int64_t size,
                   const std::function<void(char *, size_t, int64_t)> &produce) {
  return write_archive(writer, path, std::vector<MemberSource>{{member, size, produce}});
}

// A ZIP archive of these members (name, content), in this order.
bool write_zip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &members) {
  std::vector<MemberSource> sources;
  for (const auto &[name, content] : members)
    sources.push_back({name, content.size(), [content](char *buffer, size_t length, int64_t offset) {
                         // The lambda holds its own QByteArray, so the source stays valid after
                         // the loop variable is gone. It copies the slice that starts at the
                         // requested offset.
                         std::copy_n(content.constData() + offset, length, buffer);
                       }});
  return write_archive(Writer{"zip", archive_write_set_format_zip, no_filter}, path, sources);
}

// Reads one outer.docx twice, first with all members extracted to disk and then with the reading
// from memory left on. Addresses and status lines must be the same both times; only the files left
// for the walk may differ.
TEST(Containers, MembersReadFromMemoryGiveWhatTheWalkOfTheirFilesGives) {
  Scratch scratch;
  reset_work_folder();
  const QString inner = scratch.path("inner.zip");
  ASSERT_TRUE(write_zip(inner, {{"in.txt", "inner.zipped@fjordline.org\n"}}));
  // The address stands behind 5 MiB of filler, so it is found only when the large member is read
  // to its very end.
  const QByteArray big = QByteArray(5 << 20, 'x') + " big.tail@fjordline.org\n";
  const QString outer = scratch.path("outer.docx");
  ASSERT_TRUE(write_zip(outer, {{"word/document.xml", "<w:t>anna.xml@fjordline.org</w:t>"},
                                {"notes/memo", "memo.plain@fjordline.org\n"},
                                {".hidden.txt", "hidden.one@fjordline.org\n"},
                                {"Library/Mail/V2/box/note.txt", "store.note@fjordline.org\n"},
                                {"big.txt", big},
                                {"word/inner.xml", test_support::read_file(inner)}}));

  // What each way leaves for the walk: the members read from memory are never written.
  auto read = [&](bool from_memory, QStringList *status, QStringList *walked) {
    return read_file_for_addresses(outer, status, [&](JobContext &job) {
      // Without this function the job takes no member from memory and extracts them all. The list
      // in walked_files confirms it, as it holds all six.
      if (!from_memory) job.walks_folder_plainly = nullptr;
      // The original walk is copied before it is replaced, and the new function holds that copy by
      // value. Capturing the job's member instead would make the wrapper call itself without end.
      const auto walk = job.walk_members;
      job.walk_members = [walk, walked](const QString &folder, const Item &container) {
        // The archive nested inside has a logical path that goes on after outer.docx, so a walk of
        // its folder adds nothing to the list.
        if (container.logical_path.endsWith(QLatin1String("outer.docx"))) {
          QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
          while (it.hasNext()) walked->append(QDir(folder).relativeFilePath(it.next()));
          // A directory iterator promises no order. After sorting by character code, the dot of
          // .hidden.txt comes first, then the capital L of Library, then the small letters, which
          // is how the expected lists are written.
          walked->sort();
        }
        walk(folder, container);
      };
    });
  };
  QStringList status_files, walked_files, status_memory, walked_memory;
  const QSet<QString> from_files = read(false, &status_files, &walked_files);
  const QSet<QString> from_memory = read(true, &status_memory, &walked_memory);
  // The addresses of the hidden member and of the one under Library/Mail are left out on purpose:
  // neither way of reading may report them, although both files are extracted.
  EXPECT_EQ(from_files, (QSet<QString>{"anna.xml@fjordline.org", "memo.plain@fjordline.org", "big.tail@fjordline.org",
                                       "inner.zipped@fjordline.org"}));
  EXPECT_EQ(from_memory, from_files);
  // The two ways may finish members in a different order, so the lines are compared sorted. A
  // missing, extra or repeated line still shows.
  status_files.sort();
  status_memory.sort();
  EXPECT_EQ(status_memory, status_files);
  EXPECT_EQ(walked_files, (QStringList{".hidden.txt", "Library/Mail/V2/box/note.txt", "big.txt", "notes/memo",
                                       "word/document.xml", "word/inner.xml"}));
  // Hidden and mail-store members go by the walk's rules, the large one and the archive under a
  // text name by their readers'.
  EXPECT_EQ(walked_memory, (QStringList{".hidden.txt", "Library/Mail/V2/box/note.txt", "big.txt", "word/inner.xml"}));
  EXPECT_EQ(scratch.temp_entries().size(), 1) << scratch.temp_entries().join(' ').toStdString();
}

TEST(Containers, HugeMembersOfZerosStopAtTheUnpackBudget) {
  Scratch scratch;
  reset_work_folder();
  // The member unpacks to 32 MiB against a budget of 1 MiB, so the limit is reached long before
  // its end, however small the zeros have made the archive itself.
  constexpr int64_t kBudget = int64_t{1} << 20;
  constexpr int64_t kZeros = int64_t{32} << 20;
  for (const Writer &writer : kWriters) {
    const QString path = scratch.path(QStringLiteral("zeros.") + writer.suffix);
    ASSERT_TRUE(write_archive(writer, path, "zeros.bin", kZeros, [](char *buffer, size_t length, int64_t) {
      std::fill(buffer, buffer + length, '\0');
    })) << writer.suffix;
    QStringList status;
    // The budget is set while the job is being configured, before process_file unpacks the first
    // byte.
    read_file_for_addresses(path, &status, [&](JobContext &job) { job.budget->reset(kBudget); });
    EXPECT_TRUE(any_line_has(status, QStringLiteral("Unpack limit of 1.0 MB reached: ")))
        << writer.suffix << "\n" << status.join('\n').toStdString();
    EXPECT_EQ(scratch.temp_entries().size(), 1) << writer.suffix;
  }
  // cab: gcab packs a file of zeros.
  const QString zeros = scratch.path(QStringLiteral("zeros.bin"));
  {
    // Growing the empty file fills it with zeros. The enclosing block closes it before gcab opens
    // it.
    QFile file(zeros);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kZeros));
  }
  const QString cab = scratch.path(QStringLiteral("zeros.cab"));
  ASSERT_EQ(test_support::run_tool(QStringLiteral("gcab"), {QStringLiteral("-c"), QStringLiteral("-z"), QStringLiteral("-n"), cab, zeros}), 0);
  QFile::remove(zeros);
  QStringList status;
  read_file_for_addresses(cab, &status, [&](JobContext &job) { job.budget->reset(kBudget); });
  EXPECT_TRUE(any_line_has(status, QStringLiteral("Unpack limit of 1.0 MB reached: "))) << status.join('\n').toStdString();
}

// Wraps the file at inner into a new archive of the writer's kind at path.
using Wrap = std::function<bool(const QString &inner, const QString &path)>;

// Packs a text file into six archives, one inside the other, and reads the outermost with a bound
// too small and then with one large enough. The ASSERT in the loop leaves only this helper, so the
// caller still goes on to its next kind.
void expect_depth_bound(const char *kind, const Wrap &wrap, Scratch &scratch) {
  constexpr int kLevels = 6;
  QString inner = scratch.write(QStringLiteral("leaf.txt"), "deep inside: deep.down@fjordline.org\n");
  for (int level = 0; level < kLevels; ++level) {
    const QString path = scratch.path(QStringLiteral("level%1.%2").arg(level).arg(kind));
    ASSERT_TRUE(wrap(inner, path)) << kind;
    // Each turn wraps the result of the one before. Level 0 holds leaf.txt, and after the last
    // turn inner names level 5, the archive that is read.
    inner = path;
  }
  QStringList status;
  // With six levels the bound is 4, and the message must name that number. The only address lies
  // in the innermost file, so an empty result shows that nothing got past the bound.
  EXPECT_TRUE(read_file_for_addresses(inner, &status, [](JobContext &job) { job.max_depth = kLevels - 2; }).isEmpty())
      << kind;
  EXPECT_TRUE(any_line_has(status, QStringLiteral("Archive nesting deeper than %1 levels, not unpacked: ").arg(kLevels - 2)))
      << kind << "\n" << status.join('\n').toStdString();
  // With room for every level, the address comes out.
  EXPECT_EQ(read_file_for_addresses(inner, nullptr, [](JobContext &job) { job.max_depth = kLevels + 2; }),
            QSet<QString>{"deep.down@fjordline.org"})
      << kind;
  EXPECT_EQ(scratch.temp_entries().size(), 1) << kind;
}

TEST(Containers, DeepNestingStopsAtTheDepthBound) {
  Scratch scratch;
  reset_work_folder();
  for (const Writer &writer : kWriters) {
    expect_depth_bound(writer.suffix, [&](const QString &inner, const QString &path) {
      // The content is held in memory until write_archive returns, so the producer can refer to it
      // without a copy.
      const QByteArray content = test_support::read_file(inner);
      return write_archive(writer, path, QFileInfo(inner).fileName(), content.size(),
                           [&](char *buffer, size_t length, int64_t at) { std::copy_n(content.constData() + at, length, buffer); });
    }, scratch);
  }
  // libarchive cannot write CAB files, so the gcab tool makes them, and its exit code 0 stands for
  // success.
  expect_depth_bound("cab", [](const QString &inner, const QString &path) {
    return test_support::run_tool(QStringLiteral("gcab"), {QStringLiteral("-c"), QStringLiteral("-z"), QStringLiteral("-n"), path, inner}) == 0;
  }, scratch);
}

}  // namespace
