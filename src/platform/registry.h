#pragma once
// Values of the Windows registry. Where the system keeps no registry (this build),
// every value is missing; tests put their own values in place.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

enum class RegistryRoot { local_machine, current_user };

enum class RegistryType { string, expandable_string, binary, other };

struct RegistryValue {
  RegistryType type = RegistryType::other;
  QByteArray data;  // the stored bytes; UTF-16LE for the string types
};

using RegistryLookup =
    std::function<std::optional<RegistryValue>(RegistryRoot root, const QString &subkey, const QString &name)>;

// The raw value, or none when the key cannot be opened or the value is missing.
std::optional<RegistryValue> registry_value(RegistryRoot root, const QString &subkey, const QString &name);

// A value read as text: one leading "\" of the subkey is skipped; only string, expandable-string
// and raw-byte values of at least 2 bytes count; the text ends at the first zero unit.
std::optional<QString> read_registry_string(RegistryRoot root, const QString &subkey, const QString &name);

// Replaces the system's registry (for tests); an empty lookup restores it.
void set_registry_lookup(RegistryLookup lookup);
