/*
 * Table test of MatchWildcard: "?" takes exactly one character and "*" any run. A match may begin
 * after the start of the name, and text after the last piece is ignored. An empty name matches no
 * pattern that needs a character.
 */
#include "search/MatchWildcard.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(MatchWildcard, Table) {
  struct Row {
    const char* name;
    const char* pattern;
    bool matches;
  } rows[] = {
      {"report.txt", "*.txt", true},
      {"report.txt.bak", "*.txt", true},  // text after the last piece does not matter
      {"report.doc", "*.txt", false},
      {"report", "rep?rt", true},
      {"my report", "rep?rt", true},  // a first piece may occur after the start
      {"abc", "a?c", true},
      {"ab", "a?c", false},
      {"xabc", "a?c", true},
      {"a", "*", true},
      {"anything at all", "*", true},
      {"ab", "??", true},
      {"a", "??", false},
      {"a", "a?", false},
      {"abcabd", "a*d", true},
      {"abc", "*x*", false},
      {"", "a", false},
      {"aaa", "?a?", true},
      {"abab", "b?b", true},
      {"abba", "b?b", false},
      {"photo_2012.jpg", "*2012*.jpg", true},
      {"photo.jpg", "*.jpg*", true},
  };
  // Each failure shows the name and pattern that disagreed.
  for (const auto& r : rows) EXPECT_EQ(MatchWildcard(r.name, r.pattern), r.matches) << "\"" << r.name << "\" ~ \"" << r.pattern << "\"";
}

}  // namespace
}  // namespace morvane
