/*
 * Tests LiveMatch. matchedWords compares search words with a file's words and returns the matched
 * file words joined by four blanks, or no value when a search word fails to match. UserInputChange
 * turns typed text into search words.
 */
#include "index/LiveMatch.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Cases the builder's match test does not reach.
TEST(LiveMatch, WordsBeforeTheLastMustBeWholeWords) {
  const struct {
    std::vector<std::string> search, file;
    std::optional<std::string> words;
    const char* why;
  } rows[] = {
      {{"fo", "bar"}, {"foo", "bar"}, std::nullopt, "only the last search word may be a prefix"},
      {{"foo", "fo"}, {"foo"}, "foo    foo", "one file word is both the whole word and the prefix"},
  };
  for (const auto& r : rows) EXPECT_EQ(LiveMatch::matchedWords(r.search, r.file), r.words) << r.why;
}

TEST(LiveMatch, SearchWordsFollowTheWordRule) {
  LiveMatch match;
  // Accents are dropped and case is lowered, and the run of three CJK characters becomes its two
  // overlapping pairs; the later call with false leaves no words at all.
  match.UserInputChange("  Résumé 文搜索 ", true);
  ASSERT_TRUE(match.words());
  EXPECT_EQ(*match.words(), (std::vector<std::string>{"resume", "文搜", "搜索"}));
  const std::vector<std::string> file = {"resume", "全文", "文搜", "搜索", "索引"};
  EXPECT_EQ(LiveMatch::matchedWords(*match.words(), file), "resume    文搜    搜索");
  match.UserInputChange("Résumé", false);
  EXPECT_FALSE(match.words());
}

}  // namespace
}  // namespace morvane
