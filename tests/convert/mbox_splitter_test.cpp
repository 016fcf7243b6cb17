// Splitting an mbox into messages: separators, quoting, the bound, stopping, pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mbox_splitter.h"

namespace {

// The two vectors run in parallel: cut[i] belongs to messages[i].
struct Split {
  std::vector<std::string> messages;
  std::vector<bool> cut;
};

// A piece of 0 feeds everything in one call, and a stop_after of 0 never stops the split.
Split split(const std::string &mbox, size_t piece = 0, size_t bound = MboxSplitter::kLargestMessage, size_t stop_after = 0) {
  Split result;
  MboxSplitter splitter(
      [&](std::string_view message, bool cut) {
        result.messages.emplace_back(message);
        result.cut.push_back(cut);
        // Returns false on the message that reaches stop_after, which asks the splitter to stop.
        return stop_after == 0 || result.messages.size() < stop_after;
      },
      bound);
  if (piece == 0) piece = mbox.size() + 1;
  // When feed returns false the split is over, and finish() is not called after it.
  for (size_t at = 0; at < mbox.size(); at += piece)
    if (!splitter.feed(mbox.data() + at, std::min(piece, mbox.size() - at))) return result;
  splitter.finish();
  return result;
}

// Covers LF and CR LF separators and a last message that only finish() can end. "From:" and
// "Fromage" lack the space after "From", so they stay in the text.
const std::string three =
    "From anna@x.de Mon Jan  1 00:00:00 2024\n"
    "From: anna@x.de\n\nfirst\n>From here on, quoted\n>>From twice\nFrom: looks like a header, is no separator\n\n"
    "From - Tue Jan  2 00:00:00 2024\r\n"
    "To: b@x.de\r\n\r\nsecond\r\n>From crlf\r\nFromage is no separator\r\n\r\n"
    "From MAILER-DAEMON Wed Jan  3 00:00:00 2024\n"
    "To: c@x.de\n\nthird, no line break at the end";

// Separator lines are gone, and each quoted line has lost exactly one '>': ">>From twice" becomes
// ">From twice". Line breaks stay as they came.
const std::vector<std::string> three_messages = {
    "From: anna@x.de\n\nfirst\nFrom here on, quoted\n>From twice\nFrom: looks like a header, is no separator\n\n",
    "To: b@x.de\r\n\r\nsecond\r\nFrom crlf\r\nFromage is no separator\r\n\r\n",
    "To: c@x.de\n\nthird, no line break at the end",
};

}  // namespace

TEST(MboxSplitter, MessagesBetweenSeparatorsWithQuotingUndone) {
  const Split s = split(three);
  EXPECT_EQ(s.messages, three_messages);
  EXPECT_EQ(s.cut, std::vector<bool>(3, false));
}

TEST(MboxSplitter, SameMessagesWhateverPiecesTheBytesComeIn) {
  // A separator line longer than the splitter's line piece, and a quoted line cut across pieces.
  const std::string long_separator = "From " + std::string(10000, 'x') + "\nTo: d@x.de\n\n" +
                                     std::string(5000, 'y') + "\n>From z\n";
  const std::vector<std::string> long_messages = {"To: d@x.de\n\n" + std::string(5000, 'y') + "\nFrom z\n"};
  // The small pieces cut inside or right after the five bytes of "From "; those around 4096 move
  // the cuts within the long lines.
  for (size_t piece : {0, 1, 2, 5, 6, 4095, 4096, 4097}) {
    EXPECT_EQ(split(three, piece).messages, three_messages) << piece;
    EXPECT_EQ(split(long_separator, piece).messages, long_messages) << piece;
  }
}

TEST(MboxSplitter, TextBeforeTheFirstSeparator) {
  // Blank lines before the first text are dropped. The tab keeps "From a" from being a separator,
  // so that line opens a message of its own.
  EXPECT_EQ(split("\n \r\n\tFrom a\nTo: a@x.de\n\nbody\n").messages,
            (std::vector<std::string>{"\tFrom a\nTo: a@x.de\n\nbody\n"}));
  EXPECT_EQ(split("\n\r\nFrom a\nTo: a@x.de\n").messages, (std::vector<std::string>{"To: a@x.de\n"}));
  EXPECT_TRUE(split("").messages.empty());
  // A separator with nothing after it still gives a message, an empty one, unlike empty input.
  EXPECT_EQ(split("From a\n").messages, (std::vector<std::string>{""}));
}

TEST(MboxSplitter, MessageLongerThanTheBoundIsCutAndTheNextOneIsWhole) {
  std::string huge = "From a\nTo: a@x.de\n\n";
  for (int i = 0; i < 1000; ++i) huge += "line " + std::to_string(i) + " of a message that never ends\n";
  // The lines are 36 to 38 bytes long, so cutting the message back to a line end loses less than
  // one line of the 1000 bytes allowed and leaves well over 900.
  const Split s = split(huge + "From b\nTo: b@x.de\n", 0, 1000);
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_TRUE(s.cut[0]);
  EXPECT_LE(s.messages[0].size(), 1000u);
  EXPECT_GT(s.messages[0].size(), 900u);
  EXPECT_EQ(s.messages[0].back(), '\n');  // cut where a line ends
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // beginning of the message is what was kept.
  EXPECT_EQ(s.messages[0].rfind("To: a@x.de\n\n", 0), 0u);
  EXPECT_FALSE(s.cut[1]);
  EXPECT_EQ(s.messages[1], "To: b@x.de\n");
}

TEST(MboxSplitter, HandlerStopsTheSplit) {
  // Pieces of three bytes leave much of the input unfed when the handler says stop after the first
  // message.
  const Split s = split(three, 3, MboxSplitter::kLargestMessage, 1);
  EXPECT_EQ(s.messages, std::vector<std::string>{three_messages[0]});
}
