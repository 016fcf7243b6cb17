#include "app/startup.h"
#include "qt_printers.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(StartSwitches, OnlyTheFirstArgumentCountsExactly) {
  struct Case {
    std::vector<const char *> args;
    bool demo, dbg;
  };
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

TEST(StartUp, IdentityAndFonts) {
  set_application_identity();
  set_application_fonts();
  EXPECT_EQ(QCoreApplication::organizationName(), QCoreApplication::organizationDomain());
  EXPECT_FALSE(QCoreApplication::organizationName().isEmpty());
  EXPECT_EQ(QCoreApplication::applicationName(), "corvane");
  EXPECT_EQ(QFont::substitute("Tahoma").compare("Segoe UI", Qt::CaseInsensitive), 0);
  EXPECT_EQ(QApplication::font().family().compare("Segoe UI", Qt::CaseInsensitive), 0);
  EXPECT_EQ(QApplication::font().pointSize(), 9);
}

}  // namespace
