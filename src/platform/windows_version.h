#pragma once
// The Windows version code: major * 10 + minor, corrected for releases that report
// an older version (8.1 -> 63, 10 -> 100, 11 -> 110). 0 where the system is not Windows.
#include <functional>
#include <optional>

struct OsVersion {
  int major = 0;
  int minor = 0;
};

using OsVersionQuery = std::function<std::optional<OsVersion>()>;

// The version the system reports to programs; none on this platform.
std::optional<OsVersion> system_os_version();

// Replaces the system's answer (for tests); an empty query restores it.
void set_os_version_query(OsVersionQuery query);

// Computed afresh on every call from the reported version and two registry values.
int windows_version_code();
