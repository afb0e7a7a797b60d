// The text matching of the folder scan: the vectorised finder against a direct transcription,
// and the first matching line against a reference that upper-cases every line with ICU.

#include "directsearch/CaselessFinder.h"
#include "directsearch/LineMatcher.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

size_t naiveFind(const std::string& hay, const std::string& needle, size_t from) {
  if (from > hay.size()) return std::string::npos;
  return asciiLower(hay).find(asciiLower(needle), from);
}

TEST(CaselessFinder, AgreesWithADirectSearchOnRandomBytes) {
  std::mt19937 random(19);
  // Few distinct bytes, so that anchors agree often and whole comparisons run; both cases of
  // letters, bytes that OR 0x20 folds onto a letter ('A' .. '@'), and high bytes.
  const std::string alphabet = "aAbB@`\n \x80\xC3\xA9zZ";
  int compared = 0, found = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string hay(random() % 300, ' ');
    for (char& c : hay) c = alphabet[random() % alphabet.size()];
    std::string needle(1 + random() % 6, ' ');
    for (char& c : needle) c = alphabet[random() % alphabet.size()];
    // Sometimes a needle taken from the haystack in another case, so that matches are common.
    if (round % 3 == 0 && hay.size() > needle.size()) {
      const size_t at = random() % (hay.size() - needle.size());
      needle = hay.substr(at, needle.size());
      for (char& c : needle)
        if (std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
    }
    const CaselessFinder finder(needle);
    const size_t from = hay.empty() ? 0 : random() % (hay.size() + 1);
    const size_t expected = naiveFind(hay, needle, from);
    ASSERT_EQ(finder.find(hay, from), expected) << "needle " << needle << " in " << hay << " from " << from;
    found += expected != std::string::npos;
    const size_t to = from + random() % (hay.size() - from + 1);
    size_t high = from;
    while (high < to && static_cast<unsigned char>(hay[high]) < 0x80) ++high;
    ASSERT_EQ(findNonAscii(hay, from, to), high);
    ++compared;
  }
  EXPECT_EQ(compared, 4000);
  EXPECT_GT(found, 1000) << "the random cases must find the needle often";
}

TEST(CaselessFinder, LongHaystackMatchesAtEveryBlockPosition) {
  // A match ending on the last byte, starting in each lane of a wide block, and one byte short.
  for (size_t at = 0; at < 70; ++at) {
    std::string hay(at, 'x');
    hay += "NeEdLe";
    EXPECT_EQ(CaselessFinder("needle").find(hay), at);
    EXPECT_EQ(CaselessFinder("needle").find(hay.substr(0, hay.size() - 1)), std::string::npos);
  }
}

// The reference: every line upper-cased by ICU's C++ API, compared as bytes.
std::optional<std::string> referenceFirstLine(const std::string& text, const std::string& needle,
                                              const char* locale = "") {
  auto upper = [&](const std::string& s) {
    std::string out;
    icu::UnicodeString::fromUTF8(s).toUpper(icu::Locale(locale)).toUTF8String(out);
    return out;
  };
  const std::string wanted = upper(needle);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (upper(line).find(wanted) != std::string::npos) return line;
    start = next;
  }
  return std::nullopt;
}

TEST(LineMatcher, FirstMatchingLine) {
  struct Row {
    const char* text;
    const char* bytes;
    const char* line;  // nullptr: no line matches
    const char* locale = "en_US";
  } rows[] = {
      {"Report", "intro\nannual REPORT 2011\nend\n", "annual REPORT 2011"},
      // The first of two matching lines (lines 3 and 9).
      {"fox", "1\n2\nthe fox 3\n4\n5\n6\n7\n8\nfox 9\n", "the fox 3"},
      {"fox", "a\r\nFOX\r\nb", "FOX"},  // CR LF: the line without its end
      {"fox", "no match here\n", nullptr},
      {"fox", "", nullptr},
      {"a\nb", "a\nb\n", nullptr},  // no line holds a line break
      {"ab", "xa\r\nb", nullptr},  // nor the end of one
      {"straße", "STRASSE AM SEE", "STRASSE AM SEE"},  // full case mapping: ß is SS
      {"STRASSE", "die Straße", "die Straße"},
      {"ärger", "kein\nÄRGER hier", "ÄRGER hier"},
      // A line of other bytes before an ASCII match is decided first: ſ upper-cases to S.
      {"s", "x\nlong ſ\nplain s\n", "long ſ"},
      {"s", "x\nlong é\nplain s\n", "plain s"},
      // Turkish: i upper-cases to İ, so it does not match I.
      {"i", "I\nİ\n", "İ", "tr"},
      {"i", "I\nİ\n", "I", "en_US"},
  };
  for (const Row& r : rows) {
    const LineMatcher matcher(r.text, r.locale);
    const auto line = matcher.firstMatchingLine(r.bytes);
    ASSERT_EQ(line.has_value(), r.line != nullptr) << r.text << " in " << r.bytes;
    if (r.line) {
      EXPECT_EQ(*line, r.line) << r.text;
    }
  }
}

TEST(LineMatcher, AgreesWithUpperCasingEachLine) {
  std::mt19937 random(51);
  const std::vector<std::string> pieces = {"a", "B", "s", "S", "ß", "ſ", "é", "É", "i", "I",
                                           "ı", "x", " ", "\n", "\r\n", "ss", "SS", "Ä"};
  int compared = 0, matched = 0;
  for (const char* locale : {"en_US", "tr"}) {
    for (int round = 0; round < 1500; ++round) {
      std::string text, needle;
      for (int i = random() % 80; i > 0; --i) text += pieces[random() % pieces.size()];
      for (int i = 1 + random() % 3; i > 0; --i) {
        std::string piece = pieces[random() % pieces.size()];
        if (piece != "\n" && piece != "\r\n") needle += piece;
      }
      if (needle.empty()) needle = "s";
      const LineMatcher matcher(needle, locale);
      const auto expected = referenceFirstLine(text, needle, locale);
      const auto line = matcher.firstMatchingLine(text);
      ASSERT_EQ(line.has_value(), expected.has_value()) << locale << ": " << needle << " in " << text;
      if (expected) {
        ASSERT_EQ(std::string(*line), *expected) << locale << ": " << needle << " in " << text;
      }
      matched += expected.has_value();
      ++compared;
    }
  }
  EXPECT_EQ(compared, 3000);
  EXPECT_GT(matched, 500);
}

}  // namespace
}  // namespace morvane
