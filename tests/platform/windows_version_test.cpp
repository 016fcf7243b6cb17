#include "platform/registry.h"
#include "platform/windows_version.h"

#include <gtest/gtest.h>

#include "utf16_bytes.h"

namespace {

struct SystemGuard {
  ~SystemGuard() {
    set_os_version_query({});
    set_registry_lookup({});
  }
};

// A system reporting major.minor with the two registry texts (null: value missing).
int code_for(int major, int minor, const char *build_number, const char *current_version) {
  set_os_version_query([=] { return std::optional<OsVersion>(OsVersion{major, minor}); });
  set_registry_lookup([=](RegistryRoot root, const QString &subkey, const QString &name) {
    std::optional<RegistryValue> none;
    if (root != RegistryRoot::local_machine || subkey != "Software\\Microsoft\\Windows NT\\CurrentVersion")
      return none;
    const char *text = name == "CurrentBuildNumber" ? build_number
                       : name == "CurrentVersion"   ? current_version
                                                    : nullptr;
    if (!text) return none;
    return std::optional<RegistryValue>(RegistryValue{RegistryType::string, utf16le(QString::fromLatin1(text)) + QByteArray(2, '\0')});
  });
  return windows_version_code();
}

TEST(WindowsVersion, NotWindowsGivesZero) { EXPECT_EQ(windows_version_code(), 0); }

TEST(WindowsVersion, CodesForReportedVersionsAndRegistry) {
  struct Case {
    int major, minor;
    const char *build, *version;
    int code;
  };
  const Case cases[] = {
      {5, 1, "2600", "5.1", 51},      // XP: below 6.2 the registry is not asked
      {5, 2, "3790", "5.2", 52},      // a server release keeps its own numbers
      {6, 0, "6002", "6.0", 60},      // Vista
      {6, 1, "99999", "6.1", 61},     // Windows 7, whatever the build says
      {6, 2, "9200", "6.2", 62},      // Windows 8
      {6, 2, "9600", "6.3", 63},      // 8.1 reporting 6.2
      {6, 2, "9600", nullptr, 62},    // ... without CurrentVersion
      {6, 2, "19045", "6.3", 100},    // Windows 10 reporting 6.2, whatever CurrentVersion holds
      {6, 2, "22000", "6.3", 110},    // Windows 11
      {6, 2, "22631", nullptr, 110},
      {6, 3, "9600", "6.3", 63},      // reports 6.3 itself
      {10, 0, "19045", "6.3", 100},
      {10, 0, "9000", "6.3", 100},    // build below 10240 falls back to the reported 10.0
      {6, 2, "96", "6.3", 63},        // a two-character build number counts as 0
      {6, 2, "12345678901", nullptr, 62},  // eleven characters count as 0
      {6, 2, "1024000000", nullptr, 110},  // ten characters are read
      {6, 2, "9600", "6.30", 63},     // four characters
      {6, 2, "9600", "6.300", 62},    // five characters count as 0
      {6, 2, "9600", "7.0", 62},      // 70 is outside 63..69
      {6, 2, "abc", "x.y", 62},       // not numbers
  };
  SystemGuard guard;
  for (const Case &c : cases)
    EXPECT_EQ(code_for(c.major, c.minor, c.build, c.version), c.code)
        << c.major << "." << c.minor << " build " << (c.build ? c.build : "-") << " version "
        << (c.version ? c.version : "-");
}

}  // namespace
