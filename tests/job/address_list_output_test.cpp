// The output list as written from a set: the header, then each kept key on a CR LF line in the
// set's order, whatever falls on the edges of the writer's buffer.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "job/address_set.h"
#include "job/output_file.h"

namespace {

std::string written(const AddressSet &set) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  OutputFile out(path);
  if (!out.open()) return "(not opened)";
  QString reason;
  if (!write_address_list(out, set, &reason)) return "(failed: " + reason.toStdString() + ")";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(not read)";
  return file.readAll().toStdString();
}

TEST(AddressListOutput, KeptKeysInOrderAcrossTheBuffersEdges) {
  AddressSet set;
  std::string expected = "Email\r\n";
  for (int i = 0; i < 6000; ++i) {
    // Lengths from 3 to 69 bytes, so lines end at every offset of the buffer; every seventh key
    // is not kept, and one key (as a merged file may hold) is longer than the buffer.
    std::string key = std::to_string(i) + "@" + std::string(size_t(i % 67), 'k');
    if (i == 3000) key = std::string(200000, 'L') + "@long.example";
    const bool keep = i % 7 != 3;
    set.insert(key, keep);
    if (keep) expected += key + "\r\n";
  }
  EXPECT_TRUE(written(set) == expected);
  EXPECT_EQ(written(AddressSet()), "");
  EXPECT_EQ(written(AddressSet{{"gone@example.org", false}}), "");
}

}  // namespace
