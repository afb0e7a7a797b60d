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

}  // namespace
}  // namespace morvane
