#pragma once
// Collects what the engine hands to its callback, for the file-entry and mail tests.
#include <QByteArray>
#include <QString>

#include <set>
#include <string>
#include <vector>

struct CollectedAddresses {
  std::vector<std::string> all;  // every call, in order
  std::set<std::string> unique() const { return {all.begin(), all.end()}; }
  bool has(const std::string &address) const { return unique().count(address) > 0; }
};

inline int collect_address(const char *address, void *context) {
  static_cast<CollectedAddresses *>(context)->all.emplace_back(address);
  return 1;
}

