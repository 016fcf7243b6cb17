// Text handed to the engine in runs: nothing lost where a run, a piece or a UTF-16 character
// is cut, nothing joined across fields.
#include "convert/text_feed.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

int collect(const char *address, void *context) {
  static_cast<std::set<std::string> *>(context)->insert(address);
  return 1;
}

std::vector<uint8_t> utf16(const std::string &text) {
  std::vector<uint8_t> out;
  for (unsigned char c : text) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

}  // namespace

TEST(TextFeed, AddressesAcrossPiecesAndRunsAreFoundWhole) {
  std::set<std::string> found;
  {
    TextFeed feed(collect, &found);
    // Filler with no separator for longer than the search for one, then an address that
    // straddles the first run's end.
    std::string long_text((1 << 20) - 10, 'x');
    long_text += " anna.berg@birchwood-joinery.de ";
    long_text += std::string(3 << 20, 'y');
    long_text += "\ncarl.olsen@birchwood-joinery.de";
    for (size_t at = 0; at < long_text.size(); at += 333333) feed.add(std::string_view(long_text).substr(at, 333333));
    feed.end_field();

    // UTF-16 pieces cut inside a character and inside a surrogate pair.
    std::vector<uint8_t> wide = utf16(" dora.lind@birchwood-joinery.de ");
    const uint8_t smile[] = {0x3D, 0xD8, 0x00, 0xDE};
    wide.insert(wide.begin(), smile, smile + 4);
    for (size_t at = 0; at < wide.size(); at += 3)
      feed.add_utf16le(std::span(wide).subspan(at, std::min<size_t>(3, wide.size() - at)));
    feed.end_field();
  }
  EXPECT_EQ(found, (std::set<std::string>{"anna.berg@birchwood-joinery.de", "carl.olsen@birchwood-joinery.de",
                                          "dora.lind@birchwood-joinery.de"}));
}

TEST(TextFeed, FieldsDoNotJoin) {
  std::set<std::string> found;
  {
    TextFeed feed(collect, &found);
    feed.add("ivar.strand");
    feed.end_field();
    feed.add("@birchwood-joinery.de");
  }
  EXPECT_TRUE(found.empty());
}
