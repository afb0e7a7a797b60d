#include "base/ByteFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace morvane {
namespace {

// Haystacks of a small alphabet, so that partial matches (first and last byte agree, the middle
// does not) are common, with lengths around the vector block sizes and their tails.
std::string randomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = "abca\0"[rng() % 5];
  return s;
}

std::vector<size_t> everyPosition(std::string_view hay, std::string_view needle, size_t from) {
  std::vector<size_t> found;
  for (size_t at = hay.find(needle, from); at != std::string_view::npos; at = hay.find(needle, at + 1))
    found.push_back(at);
  return found;
}

TEST(ByteFinder, FindsWhatStringFindFinds) {
  std::mt19937 rng(7);
  for (size_t needleLength : {1, 2, 3, 5, 17, 40}) {
    for (int round = 0; round < 200; ++round) {
      const std::string hay = randomBytes(rng, rng() % 150);
      const std::string needle = round % 3 == 0 && hay.size() >= needleLength
                                     ? hay.substr(rng() % (hay.size() - needleLength + 1), needleLength)
                                     : randomBytes(rng, needleLength);
      const ByteFinder finder(needle);
      const size_t from = hay.empty() ? 0 : rng() % hay.size();
      ASSERT_EQ(finder.find(hay, from), hay.find(needle, from)) << needleLength << " " << round;
      std::vector<size_t> visited;
      finder.forEachMatch(hay, from, [&](size_t at) {
        visited.push_back(at);
        return at + 1;
      });
      ASSERT_EQ(visited, everyPosition(hay, needle, from)) << needleLength << " " << round;
    }
  }
}

// A visitor that skips ahead (the rest of a record) or stops gets no position it skipped over.
TEST(ByteFinder, ForEachMatchGoesOnWhereTheVisitorSays) {
  std::mt19937 rng(11);
  for (size_t needleLength : {1, 2, 4}) {
    for (int round = 0; round < 300; ++round) {
      const std::string hay = randomBytes(rng, 1 + rng() % 200);
      const std::string needle = randomBytes(rng, needleLength);
      const size_t skip = 1 + rng() % 70, stopAfter = 1 + rng() % 6;
      std::vector<size_t> expected;
      for (size_t at = hay.find(needle); at != std::string_view::npos && expected.size() < stopAfter;
           at = hay.find(needle, at + skip))
        expected.push_back(at);
      std::vector<size_t> visited;
      ByteFinder(needle).forEachMatch(hay, 0, [&](size_t at) {
        visited.push_back(at);
        return visited.size() == stopAfter ? ByteFinder::npos : at + skip;
      });
      ASSERT_EQ(visited, expected) << needleLength << " " << round << " skip " << skip;
    }
  }
}

}  // namespace
}  // namespace morvane
