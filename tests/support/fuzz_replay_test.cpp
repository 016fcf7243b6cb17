// Every input a fuzz target failed on once is kept in tests/fixtures/fuzz_regressions/<target>/
// and runs through that target's entry again, one test each; an entry aborts on a broken
// promise, and the sanitizer build catches what memory errors come back.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz_entry.h"
#include "support/test_support.h"

namespace {

std::vector<std::pair<std::string, fuzz_entry>> &registered_entries() {
  static std::vector<std::pair<std::string, fuzz_entry>> entries;
  return entries;
}

struct KeptInput {
  std::string target;
  fuzz_entry entry;
  QString path;
};

std::vector<KeptInput> kept_inputs() {
  std::vector<KeptInput> inputs;
  for (const auto &[target, entry] : registered_entries()) {
    const QDir folder(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/fuzz_regressions/") +
                      QString::fromStdString(target));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name))
      inputs.push_back({target, entry, file.filePath()});
  }
  return inputs;
}

class FuzzRegression : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzRegression, RunsCleanly) {
  const QByteArray bytes = test_support::read_file(GetParam().path);
  EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())), 0);
}

std::string test_name(const ::testing::TestParamInfo<KeptInput> &info) {
  std::string name = info.param.target + "_" + QFileInfo(info.param.path).fileName().toStdString();
  for (char &c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(kept_inputs()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace

bool register_fuzz_entry(const char *name, fuzz_entry entry) {
  registered_entries().emplace_back(name, entry);
  return true;
}
