/*
 * Checks how registry_value and read_registry_string answer, first with no lookup installed, then
 * with lambdas that stand in for a registry. The lookup set by set_registry_lookup outlives the
 * test that installs it, so a test that does so holds a RegistryGuard to remove it again. The byte
 * layouts come from utf16le, and cases add a terminator or a stray byte by hand.
 */
#include "platform/registry.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "utf16_bytes.h"

namespace {

struct RegistryGuard {
  // Runs even when a test leaves early, so no later test calls a lambda whose captured locals are
  // gone.
  ~RegistryGuard() { set_registry_lookup({}); }
};

TEST(Registry, ThisSystemHasNoValues) {
  EXPECT_FALSE(registry_value(RegistryRoot::local_machine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                              "CurrentBuildNumber"));
  EXPECT_FALSE(read_registry_string(RegistryRoot::current_user, "Software", "Anything"));
}

TEST(Registry, OneLeadingBackslashOfTheSubkeyIsSkipped) {
  RegistryGuard guard;
  QStringList asked;
  // Records the subkey as it reaches the lookup, after read_registry_string has trimmed it.
  set_registry_lookup([&](RegistryRoot, const QString &subkey, const QString &) {
    asked.append(subkey);
    return std::optional<RegistryValue>(RegistryValue{RegistryType::string, utf16le("x")});
  });
  read_registry_string(RegistryRoot::local_machine, "\\Software\\A", "v");
  read_registry_string(RegistryRoot::local_machine, "\\\\Software\\B", "v");
  read_registry_string(RegistryRoot::local_machine, "Software\\C", "v");
  EXPECT_EQ(asked, QStringList({"Software\\A", "\\Software\\B", "Software\\C"}));
}

TEST(Registry, StringValuesByTypeAndSize) {
  struct Case {
    const char *what;
    std::optional<RegistryValue> stored;
    // No value and an empty text are different results: one stored byte gives nullopt, a lone
    // terminator gives an empty string.
    std::optional<QString> expected;
  };
  // Six bytes of text and a two-byte terminator, eight in all.
  const QByteArray text = utf16le("6.3") + QByteArray(2, '\0');
  const Case cases[] = {
      {"missing value", std::nullopt, std::nullopt},
      {"string", RegistryValue{RegistryType::string, text}, QString("6.3")},
      {"expandable string", RegistryValue{RegistryType::expandable_string, text}, QString("6.3")},
      {"raw bytes", RegistryValue{RegistryType::binary, text}, QString("6.3")},
      {"other type (a number)", RegistryValue{RegistryType::other, text}, std::nullopt},
      {"one byte only", RegistryValue{RegistryType::string, QByteArray("A", 1)}, std::nullopt},
      {"no terminator stored", RegistryValue{RegistryType::string, utf16le("19045")}, QString("19045")},
      {"odd last byte dropped", RegistryValue{RegistryType::string, utf16le("ab") + "c"}, QString("ab")},
      {"text ends at the first zero unit", RegistryValue{RegistryType::string, utf16le(QString("6.3") + QChar(0) + "9")},
       QString("6.3")},
      {"just a terminator", RegistryValue{RegistryType::string, QByteArray(2, '\0')}, QString("")},
  };
  RegistryGuard guard;
  for (const Case &c : cases) {
    set_registry_lookup([&](RegistryRoot, const QString &, const QString &) { return c.stored; });
    EXPECT_EQ(read_registry_string(RegistryRoot::local_machine, "Key", "Value"), c.expected) << c.what;
  }
}

}  // namespace
