#include "windows_version.h"

#include "registry.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

OsVersionQuery &query_override() {
  static OsVersionQuery query;
  return query;
}

// Leading decimal number of the text, read the same whatever the locale; 0 when there is none.
double leading_number(const QString &text) {
  const std::string bytes = text.trimmed().toStdString();
  double value = 0;
  const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (result.ec != std::errc() || std::isnan(value)) return 0;
  return value;
}

// Cut toward zero, held inside int so that a huge registry text cannot overflow.
int cut_to_int(double value) {
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

const QString current_version_key = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion");

}  // namespace

std::optional<OsVersion> system_os_version() {
  if (query_override()) return query_override()();
  return std::nullopt;  // not Windows
}

void set_os_version_query(OsVersionQuery query) { query_override() = std::move(query); }

int windows_version_code() {
  const OsVersion reported = system_os_version().value_or(OsVersion{});
  const int v = reported.major * 10 + reported.minor;
  if (v < 62) return v;

  // Windows 10 and 11 report 6.2 to programs without a manifest; the build number tells them apart.
  int build = 0;
  const auto build_text =
      read_registry_string(RegistryRoot::local_machine, current_version_key, QStringLiteral("CurrentBuildNumber"));
  if (build_text && build_text->size() >= 3 && build_text->size() <= 10) build = cut_to_int(leading_number(*build_text));
  if (build >= 22000) return 110;
  if (build >= 10240) return 100;

  // Windows 8.1 reports 6.2 as well; its registry says 6.3.
  if (v == 62) {
    int version = 0;
    const auto version_text =
        read_registry_string(RegistryRoot::local_machine, current_version_key, QStringLiteral("CurrentVersion"));
    if (version_text && version_text->size() >= 3 && version_text->size() <= 4)
      version = cut_to_int(leading_number(*version_text) * 10);
    if (version >= 63 && version <= 69) return version;
  }
  return v;
}
