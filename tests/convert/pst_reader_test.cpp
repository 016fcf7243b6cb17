// Outlook data files read through the dispatch table: the real test file's contact and list
// members, the folder lines, and a clear outcome for every damaged copy with nothing lost that
// the damage left readable.
#include "convert/file_dispatch.h"
#include "convert/reader.h"
#include "convert/readers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using test_support::fixture;

namespace {

using Addresses = std::set<std::string>;

const Addresses kInFile = {"contact1@rjohnson.id.au", "dist1@rjohnson.id.au", "dist2@rjohnson.id.au"};

int collect(const char *address, void *context) {
  static_cast<Addresses *>(context)->insert(address);
  return 1;
}

struct Reading {
  Addresses found;
  std::vector<QString> lines;

  bool said(const QString &start) const {
    for (const QString &line : lines)
      if (line.startsWith(start)) return true;
    return false;
  }
  // A line that tells the user the file could not be read in full.
  bool said_damage() const {
    return said("Outlook data file damaged: ") || said("Outlook data file cut short: ") ||
           said("Not an Outlook data file, or too damaged to open: ");
  }
};

class PstReader : public ::testing::Test {
 protected:
  // Reads path through the dispatch as a file chosen by the user (named name in its folder).
  Reading read(const QString &path, const QString &name = {}, int max_depth = 16) {
    Reading reading;
    QString source = path;
    if (!name.isEmpty()) {
      source = input.filePath(name);
      QFile::remove(source);
      EXPECT_TRUE(QFile::copy(path, source));
    }
    std::atomic<int> stop{0};
    UnpackBudget budget;
    JobContext job;
    job.stop = &stop;
    job.status = [&reading](const QString &line) { reading.lines.push_back(line); };
    job.add = collect;
    job.budget = &budget;
    job.work_folder = work.path();
    job.max_depth = max_depth;
    job.status_by_logical_path = true;
    Item item;
    item.path = source;
    item.logical_path = QFileInfo(source).fileName();
    item.addresses = &reading.found;
    process_file(item, job);
    return reading;
  }

  QTemporaryDir input;
  QTemporaryDir work;
};

QString real_file() { return QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/real/pst-javalibpst-dist-list.pst"); }

}  // namespace

TEST_F(PstReader, ReadsTheContactTheListMembersAndEveryFolder) {
  const Reading reading = read(real_file(), "mail.pst");
  EXPECT_EQ(reading.found, kInFile);
  for (const char *line : {"Processing folder: Inbox (0 items)", "Processing folder: Calendar (1 items)",
                           "Processing folder: Contacts (2 items)", "Processing folder: Search Root/All Messages (0 items)"})
    EXPECT_TRUE(reading.said(line)) << line;
  EXPECT_FALSE(reading.said_damage());
  // Nothing of the file is left for the engine's raw scan, nor written into the work folder.
  EXPECT_TRUE(QDir(work.path()).isEmpty());
}

TEST_F(PstReader, KnownByContentUnderAnyOtherName) {
  for (const char *name : {"mailbox.dat", "Outlook.OST", "archive"}) EXPECT_EQ(read(real_file(), name).found, kInFile) << name;
}

TEST_F(PstReader, StopRequestEndsTheReadingBeforeTheFirstItem) {
  Item item;
  std::atomic<int> stop{1};
  Addresses found;
  UnpackBudget budget;
  JobContext job;
  job.stop = &stop;
  job.add = collect;
  job.budget = &budget;
  item.path = real_file();
  item.logical_path = "mail.pst";
  item.addresses = &found;
  EXPECT_EQ(read_pst(item, job), ReadResult::done);
  EXPECT_TRUE(found.empty());
}

TEST_F(PstReader, AttachedMessagesDeeperThanTheLimitAreReportedAndLeft) {
  // The appointment carries its changed occurrences as attached messages.
  const Reading reading = read(real_file(), "mail.pst", 0);
  EXPECT_TRUE(reading.said("Archive nesting deeper than 0 levels, not unpacked: mail.pst!/Calendar/Test appointment"));
  EXPECT_EQ(reading.found, kInFile);
}

TEST_F(PstReader, EveryDamagedCopyEndsClearlyAndKeepsWhatItStillHolds) {
  const struct {
    const char *name;
    bool holds_everything;  // the damage left every address readable
  } cases[] = {
      {"cut-100.pst", false},      {"cut-512.pst", false},    {"cut-4096.pst", false},
      {"cut-65536.pst", false},    {"cut-131072.pst", false}, {"cut-150000.pst", true},
      {"cut-200000.pst", true},    {"cut-270000.pst", true},  {"cut-271359.pst", true},
      {"flipped-signature.pst", false}, {"flipped-root.pst", false}, {"zeroed-middle.pst", false},
  };
  for (const auto &c : cases) {
    const Reading reading = read(fixture(QStringLiteral("pst/") + c.name));
    EXPECT_TRUE(reading.said_damage()) << c.name;
    if (c.holds_everything) {
      EXPECT_EQ(reading.found, kInFile) << c.name;
    }
  }
  // Bits flipped all over: whatever the damage took must be said.
  for (int variant = 0; variant < 12; ++variant) {
    const QString name = QStringLiteral("pst/flipped-%1.pst").arg(variant, 2, 10, QLatin1Char('0'));
    const Reading reading = read(fixture(name));
    bool lost = false;
    for (const std::string &address : kInFile) lost = lost || !reading.found.count(address);
    if (lost) {
      EXPECT_TRUE(reading.said_damage()) << name.toStdString();
    }
  }
}
