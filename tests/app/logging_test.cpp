// The debug log and the diagnostic log: where lines go, their exact form, and that an
// unlisted machine writes nothing at all.
#include "app/logging.h"
#include "app/logging_machines.h"
#include "platform/network_adapters.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using test_support::read_file;

namespace {

// Digest of "aabbccddeeff", the lower-cased adapter text of the simulated machine.
const char *const kListedDigest = "c1799564f2eefcaf63dd2e5cc08573e63856222a232dab2d91a17b232830d430";
// A regular-expression fragment for the date, time and separator that open a stamped line.
// expect_lines splices it between the other patterns, so literal text beside it must be escaped by
// hand.
const char *const kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )";

// Every test gets its own home folder, and the diagnostic log starts inactive.
class Logging : public ::testing::Test {
 protected:
  // HOME points to the fixture's temporary folder before the log is used, because the tests look
  // for the log files there. The old value is kept for TearDown.
  void SetUp() override {
    saved_home = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    debuglog_reset_for_machines({kListedDigest});
  }
  // Both the machine list and HOME outlive the fixture, so a listed digest left behind would reach
  // the next test in the same process.
  void TearDown() override {
    debuglog_reset_for_machines({});
    qputenv("HOME", saved_home);
  }
  QByteArray home_file(const QString &name) const { return read_file(home.filePath(name)); }
  // The joined pattern is anchored at both ends, so a missing, additional or reordered line fails
  // as surely as a malformed one.
  static void expect_lines(const QByteArray &text, const QStringList &line_patterns) {
    const QString pattern = "^" + line_patterns.join("") + "$";
    EXPECT_TRUE(QRegularExpression(pattern).match(QString::fromUtf8(text)).hasMatch())
        << text.toStdString() << "\ndoes not match\n" << pattern.toStdString();
  }

  QTemporaryDir home;
  QByteArray saved_home;
};

// The second call must append rather than replace, and its non-ASCII name must reach the file as
// UTF-8, which is how expect_lines decodes it.
TEST_F(Logging, DebugLogAppendsStampedLinesInTheHomeFolder) {
  write_debug_log("[DIR] /data/mail");
  write_debug_log("[FILE] /data/mail/caf\u00e9.txt");
  expect_lines(home_file("debug.log"),
               {kStamp, R"(\[DIR\] /data/mail\n)", kStamp, "\\[FILE\\] /data/mail/caf\u00e9.txt\\n"});
}

// Pairs a good tag with a wrong, empty or null adapter, and the listed adapter with an empty or
// null tag; each pair must leave the log off.
TEST_F(Logging, UnlistedMachineWritesNothingAnywhere) {
  const struct {
    const char *tag;
    const char *adapter;
  } cases[] = {{"jyq", "001122334455"}, {"jyq", ""}, {"jyq", nullptr}, {"", "AABBCCDDEEFF"}, {nullptr, "AABBCCDDEEFF"}};
  for (const auto &c : cases) {
    debuglog_reset_for_machines({kListedDigest});
    debuglog_init(c.tag, c.adapter);
    EXPECT_EQ(debuglog_is_on(), 0) << (c.adapter ? c.adapter : "null");
    // Capture starts after debuglog_init, so it is the two logging calls that are checked for
    // silence.
    testing::internal::CaptureStderr();
    debuglog("[helper] [%s] => [%s]", "catdoc", "");
    qt_debuglog("runcmd:x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(Logging, ShippedListIsEmpty) {
  debuglog_reset_for_machines({});
  EXPECT_TRUE(debuglog_machine_digests().empty());
  debuglog_init("jyq", "AABBCCDDEEFF");
  EXPECT_EQ(debuglog_is_on(), 0);
}

// The adapter is passed in capitals while the listed digest belongs to the lower-case text, so the
// log turns on only if case is folded before hashing.
TEST_F(Logging, ListedMachineWritesFileAndEcho) {
  testing::internal::CaptureStderr();
  debuglog_init("jyq", "AABBCCDDEEFF");
  ASSERT_EQ(debuglog_is_on(), 1);
  debuglog("[helper] [%s] => [%s]", "catdoc", "/usr/bin/catdoc");
  debuglog("ends with a line feed %d\n", 1);
  debuglog("ends with a carriage return\r");
  const std::string echo = testing::internal::GetCapturedStderr();

  // A message that already ends in a line feed or carriage return gets no further line ending in
  // the file; the one without gets a line feed.
  expect_lines(home_file("c_api_jyq.log"),
               {kStamp, "app=jyq, eth=AABBCCDDEEFF\\n", kStamp, R"(\[helper\] \[catdoc\] => \[/usr/bin/catdoc\]\n)",
                kStamp, "ends with a line feed 1\\n", kStamp, "ends with a carriage return\\r"});
  // The echo always ends in a line feed of its own, so "\n" gives an empty line.
  expect_lines(QByteArray::fromStdString(echo),
               {R"(\[debuglog\] )", kStamp, "app=jyq, eth=AABBCCDDEEFF\\n", R"(\[debuglog\] )", kStamp,
                R"(\[helper\] \[catdoc\] => \[/usr/bin/catdoc\]\n)", R"(\[debuglog\] )", kStamp,
                "ends with a line feed 1\\n\\n", R"(\[debuglog\] )", kStamp, "ends with a carriage return\\r\\n"});
}

TEST_F(Logging, QtLinesAreTrimmedInTheFileAndEchoedWhole) {
  testing::internal::CaptureStderr();
  debuglog_init("jyq", "aabbccddeeff");
  // Throws away the echo of the init line, so the second capture holds only what qt_debuglog
  // prints.
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(debuglog_is_on(), 1);
  testing::internal::CaptureStderr();
  qt_debuglog("run_cmd: [tool \"a b\"], out: /tmp/x.txt  \n");
  const std::string echo = testing::internal::GetCapturedStderr();
  expect_lines(home_file("api_jyq.xxx"), {kStamp, R"(run_cmd: \[tool "a b"\], out: /tmp/x.txt\n)"});
  expect_lines(QByteArray::fromStdString(echo),
               {R"(\[qt_debuglog\] )", kStamp, R"(run_cmd: \[tool "a b"\], out: /tmp/x.txt  \n: \n)"});
}

// The init line may stay in the first file, so only the later text is searched for there. Nothing
// was sent to the second file while the log was on, so it must not exist at all.
TEST_F(Logging, OffStaysOffAndWritesNothingMore) {
  testing::internal::CaptureStderr();
  debuglog_init("jyq", "AABBCCDDEEFF");
  debuglog_off();
  debuglog_init("jyq", "AABBCCDDEEFF");  // start-up calls it once; a second call changes nothing
  debuglog("after off");
  qt_debuglog("after off");
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(home_file("c_api_jyq.log").contains("after off"));
  EXPECT_FALSE(QFile::exists(home.filePath("api_jyq.xxx")));
}

TEST_F(Logging, LinesFromTwoThreadsStayWhole) {
  testing::internal::CaptureStderr();
  debuglog_init("jyq", "AABBCCDDEEFF");
  auto writer = [](const char *who) {
    for (int i = 0; i < 200; ++i) debuglog("%s line %03d with some text to widen the window", who, i);
  };
  std::thread window(writer, "window");
  std::thread job(writer, "job");
  window.join();
  job.join();
  testing::internal::GetCapturedStderr();

  const QList<QByteArray> lines = home_file("c_api_jyq.log").split('\n');
  ASSERT_EQ(lines.size(), 402);  // the init line, 400 lines, and the empty rest after the last line feed
  const QRegularExpression whole(QString("^") + kStamp + "(window|job) line \\d{3} with some text to widen the window$");
  // Entry 0 is the init line and entry 401 the empty rest, so 1 to 400 are the threads' lines.
  // Their order is free, but a torn or mixed line fails the anchored pattern.
  for (qsizetype i = 1; i < 401; ++i) EXPECT_TRUE(whole.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].constData();
}

// Smallest alone does not win: in the fourth case the bluetooth and virtualbox addresses both sort
// before the expected one, yet are passed over for what their descriptions say.
TEST(AdapterAddressText, ChoosesTheSmallestRealAdapter) {
  const struct {
    std::vector<NetworkAdapter> adapters;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{{"eth1", "B0B0B0B0B0B0"}, {"eth0", "A0A0A0A0A0A0"}}, "A0A0A0A0A0A0"},
      {{{"VMware Network Adapter VMnet1", "005056C00001"}, {"eth0", "D4BED9000001"}}, "D4BED9000001"},
      {{{"bluetooth PAN", "001A7DDA7113"}, {"virtualbox host-only", "0A0027000000"}, {"Realtek", "F0DEF1000000"}},
       "F0DEF1000000"},
      // Nothing real left: the smallest of all.
      {{{"WAN Miniport (IP)", "FE0000000000"}, {"TAP-Win32 Adapter V9", "00FF11223344"}}, "00FF11223344"},
  };
  for (const auto &c : cases) EXPECT_EQ(adapter_address_text(c.adapters), c.expected);
}

// Runs on the adapters of the machine at hand, so it checks nothing where there are none. The
// pattern takes whole pairs of digits and refuses an empty address.
TEST(AdapterAddressText, SystemAdaptersAreCapitalHex) {
  for (const NetworkAdapter &adapter : ethernet_adapters())
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2})+$").match(QString::fromStdString(adapter.hardware_address)).hasMatch())
        << adapter.description;
}

}  // namespace
