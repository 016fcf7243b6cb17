/*
 * Pins down how the command line is split between switches and paths, and what identity and fonts
 * the application starts with. Two functions read the same arguments: one looks for a switch right
 * after the program name, the other collects the rest as paths, so both must agree on what a
 * leading switch is.
 */
#include "app/startup.h"
#include "qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(StartSwitches, OnlyTheFirstArgumentCountsExactly) {
  struct Case {
    std::vector<const char *> args;
    bool demo, dbg;
  };
  // The near misses differ by case, an extra dash or a trailing blank, and none of them may count
  // as the switch.
  const Case cases[] = {
      {{"corvane"}, false, false},
      {{"corvane", "-demo"}, true, false},
      {{"corvane", "-dbg"}, false, true},
      {{"corvane", "-DEMO"}, false, false},
      {{"corvane", "--demo"}, false, false},
      {{"corvane", "-demo "}, false, false},
      {{"corvane", "-dbg", "-demo"}, false, true},  // the second argument is never looked at
      {{"corvane", "file.txt", "-demo"}, false, false},
  };
  for (const Case &c : cases) {
    const StartSwitches s = read_start_switches(int(c.args.size()), c.args.data());
    EXPECT_EQ(s.demo, c.demo) << c.args.size() << " " << c.args.back();
    EXPECT_EQ(s.dbg, c.dbg) << c.args.size() << " " << c.args.back();
  }
}

// What a launcher's %F hands over: the paths after an optional leading switch, made absolute.
TEST(StartPaths, EveryArgumentButALeadingSwitchIsAnAbsolutePath) {
  QTemporaryDir here;
  ASSERT_TRUE(here.isValid());
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  // The folder is read back because the system may spell it differently from the temporary path,
  // for instance when a link is resolved.
  const QString cwd = QDir::currentPath();
  struct Case {
    std::vector<const char *> args;
    QStringList paths;
  };
  // Paths are tidied as text, so "./docs/../b.pdf" becomes "/b.pdf" under the current folder
  // although no docs folder was made. Empty arguments are dropped, repeated ones are kept, and an
  // unknown switch is taken as a file name.
  const Case cases[] = {
      {{"corvane"}, {}},
      {{"corvane", "-demo"}, {}},
      {{"corvane", "-dbg", "a.txt"}, {cwd + "/a.txt"}},
      {{"corvane", "-demo", "/srv/mail/", "-dbg"}, {"/srv/mail", cwd + "/-dbg"}},  // a switch only counts first
      {{"corvane", "--demo", "./docs/../b.pdf"}, {cwd + "/--demo", cwd + "/b.pdf"}},
      {{"corvane", "", "x y/ü.eml", "x y/ü.eml"}, {cwd + "/x y/ü.eml", cwd + "/x y/ü.eml"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(read_start_paths(int(c.args.size()), c.args.data()), c.paths) << c.args.size() << " " << c.args.back();
  QDir::setCurrent(saved);
}

TEST(StartUp, IdentityAndFonts) {
  set_application_identity();
  set_application_fonts();
  EXPECT_EQ(QCoreApplication::organizationName(), QCoreApplication::organizationDomain());
  EXPECT_FALSE(QCoreApplication::organizationName().isEmpty());
  EXPECT_EQ(QCoreApplication::applicationName(), "corvane");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "com.corvane.Corvane");
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // compare() gives 0 for equal names.
  EXPECT_EQ(QFont::substitute("Tahoma").compare("Segoe UI", Qt::CaseInsensitive), 0);
  EXPECT_EQ(QApplication::font().family().compare("Segoe UI", Qt::CaseInsensitive), 0);
  EXPECT_EQ(QApplication::font().pointSize(), 9);
}

}  // namespace
