/*
 * Tests the line listing that picks the lines of a text matching a query and marks the matched
 * spans in each, along with the remote-listing step decoder LanMatchWord and wholeWordMarks. A
 * table of one-line cases runs ListMatchingLines and compares the marked substrings. Further tests
 * check line numbering and heads through listingTexts, the mark cap that ends a listing with three
 * dot lines, and an abandon callback that stops the run early. Marks hold byte offsets and lengths
 * into a listed line's text, which marked() turns back into strings.
 */
#include "viewers/LanMatchWord.h"
#include "viewers/LineListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

// The marked texts of a listed line, in mark order.
std::vector<std::string> marked(const ListedLine& line) {
  std::vector<std::string> out;
  // std::string::substr works in bytes, so a multi-byte mark such as "résumé" comes back whole
  // only if the mark's offset and length count bytes; an offset past the text's end makes substr
  // throw and fails the test.
  for (const LineMark& m : line.marks) out.push_back(line.text.substr(m.offset, m.length));
  return out;
}

// One row of the table: why is the failure message, exact picks phrase matching, listed says
// whether the single line appears, and marks holds the expected marked substrings.
struct LineCase {
  const char* why;
  const char* query;
  bool exact;
  const char* line;
  bool listed;
  std::vector<std::string> marks;  // when listed
};

// In word mode, every query word but the last must stand whole, while the last may begin a longer
// word but not end one. For example, "big cat" lists "a category" with "cat" marked, but rejects
// "bigger dogs" and "a bobcat".
TEST(LineListing, MatchingAndColouringRules) {
  const std::vector<LineCase> cases = {
      {"the last word may begin a longer word", "big cat", false, "a category", true, {"cat"}},
      {"a word before the last must stand whole", "big cat", false, "bigger dogs", false, {}},
      {"the last word must not end a longer word", "big cat", false, "a bobcat", false, {}},
      {"both words: listed once, both marked", "big cat", false, "big and cat", true, {"big", "cat"}},
      {"a line starting with a query word", "big cat", false, "big", true, {"big"}},
      {"other words are coloured inside longer words too", "big cat", false, "bigger cat", true, {"big", "cat"}},
      {"the last word after a letter stays black", "big cat", false, "cat bobcat", true, {"cat"}},
      {"letter case is ignored", "BIG Cat", false, "The Big CAT", true, {"Big", "CAT"}},
      {"digits and punctuation separate words", "cat", false, "(cat)2", true, {"cat"}},
      {"digits make words too", "1234 !!", false, "1234 !!", true, {"1234"}},
      {"a query without letters or digits lists nothing", "!! ??", false, "!! ??", false, {}},
      {"letters of any script make words", "résumé", false, "mon résumé.", true, {"résumé"}},
      {"exact: the whole query as one phrase", "big cat", true, "a big cat here", true, {"big cat"}},
      {"exact: the words apart do not match", "big cat", true, "big and cat", false, {}},
      {"exact: inside longer words too", "g ca", true, "big cat", true, {"g ca"}},
      {"every occurrence is marked", "cat", false, "cat cat cat", true, {"cat", "cat", "cat"}},
  };
  // Each case text is one line with no newline, so a listing holds either no lines or exactly one.
  for (const LineCase& c : cases) {
    const LineListing listing = ListMatchingLines(c.line, c.query, c.exact);
    // ASSERT rather than EXPECT, so that lines[0] is never read when the count is wrong.
    ASSERT_EQ(listing.lines.size(), c.listed ? 1u : 0u) << c.why;
    if (c.listed) {
      EXPECT_EQ(marked(listing.lines[0]), c.marks) << c.why;
    }
  }
}

TEST(LineListing, LinesAreNumberedFromZeroAndHeadedLikeTheView) {
  const LineListing listing = ListMatchingLines("The big cat sat.\r\nnothing\nA category\n", "big cat", false);
  ASSERT_EQ(listing.lines.size(), 2u);
  EXPECT_EQ(listingTexts(listing),
            (std::vector<std::string>{"Line 0         The big cat sat.", "Line 2         A category"}));
  EXPECT_FALSE(listing.capped);
  // The head is padded only up to 15 characters, so an 11-digit number gives a 16-character head
  // with no cut.
  EXPECT_EQ(listedLineHead("12345678901"), "Line 12345678901") << "a longer number is not cut";
}

TEST(LineListing, MoreThanAThousandMarksEndWithThreeDotLines) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += "cat and cat\n";
  const LineListing listing = ListMatchingLines(text, "cat", false);
  // Two marks a line: 1002 marks after line 500, so 501 lines are listed before the dots.
  EXPECT_EQ(listing.lines.size(), 501u);
  EXPECT_TRUE(listing.capped);
  const auto texts = listingTexts(listing);
  // listingTexts adds three "." lines after a capped listing: 501 listed lines plus 3 gives 504.
  ASSERT_EQ(texts.size(), 504u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()), (std::vector<std::string>{".", ".", "."}));

  // Three marks in all stay far below the cap, so no dots are added.
  EXPECT_FALSE(ListMatchingLines("cat cat\ncat", "cat", false).capped) << "no dots below the cap";
}

TEST(LineListing, AnAbandonedRunStopsListing) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "cat\n";
  int asked = 0;
  // The callback returns true on its eleventh call. The expected 10 lines mean it is asked once
  // before each line, and the stop is not reported as capped.
  const LineListing listing = ListMatchingLines(text, "cat", false, [&] { return ++asked > 10; });
  EXPECT_EQ(listing.lines.size(), 10u);
  EXPECT_FALSE(listing.capped);
}

// A "Begin" record gives Clear, an "End" record gives Colour, and a numeric first field gives
// Append with the padded head. The expected order {"Big", "big", "cat"} puts every "big" before
// the "cat" that comes earlier in the text, so marks come query word by query word. Extra spaces
// and letter case in the query are ignored, and "cats" and "bigcat" get no mark.
TEST(LanMatchWord, BeginClearsEachLineAppendsEndColoursWholeWords) {
  EXPECT_EQ(LanMatchWord({"Begin", "", ""}).kind, RemoteLineStep::Clear);
  EXPECT_EQ(LanMatchWord({"End", "", ""}).kind, RemoteLineStep::Colour);
  const RemoteLineStep line = LanMatchWord({"7", "the big cat", "0"});
  EXPECT_EQ(line.kind, RemoteLineStep::Append);
  EXPECT_EQ(line.text, "Line 7         the big cat");

  const std::string view = "Line 7         Big cats and a cat\nLine 9         bigcat big";
  std::vector<std::string> found;
  for (const LineMark& m : wholeWordMarks(view, "  big CAT ")) found.push_back(view.substr(m.offset, m.length));
  EXPECT_EQ(found, (std::vector<std::string>{"Big", "big", "cat"})) << "whole words only, any case";
}

}  // namespace
}  // namespace morvane
