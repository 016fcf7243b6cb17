#include "registry.h"

namespace {

RegistryLookup &lookup_override() {
  static RegistryLookup lookup;
  return lookup;
}

// This build runs where there is no registry.
std::optional<RegistryValue> system_registry_value(RegistryRoot, const QString &, const QString &) {
  return std::nullopt;
}

}  // namespace

std::optional<RegistryValue> registry_value(RegistryRoot root, const QString &subkey, const QString &name) {
  if (lookup_override()) return lookup_override()(root, subkey, name);
  return system_registry_value(root, subkey, name);
}

std::optional<QString> read_registry_string(RegistryRoot root, const QString &subkey, const QString &name) {
  const QString key = subkey.startsWith(QLatin1Char('\\')) ? subkey.mid(1) : subkey;
  const std::optional<RegistryValue> value = registry_value(root, key, name);
  if (!value || value->data.size() < 2) return std::nullopt;
  if (value->type != RegistryType::string && value->type != RegistryType::expandable_string &&
      value->type != RegistryType::binary)
    return std::nullopt;
  // Stored text need not end with a zero unit; an odd last byte is not a whole unit.
  const QByteArray &bytes = value->data;
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text;
}

void set_registry_lookup(RegistryLookup lookup) { lookup_override() = std::move(lookup); }
