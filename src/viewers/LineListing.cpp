/*
 * Builds the "  Text Location" listing: matchWords turns the query into folded words, lineMatches
 * decides for each folded line whether it is listed, and marksOf collects that line's spans.
 * ListMatchingLines walks the lines with forEachLine, numbering them from 0 and counting marks
 * toward kMarkCap, and listingTexts formats each line through listedLineHead.
 */
#include "viewers/LineListing.h"

#include "base/Text.h"
#include "search/ViewWordRule.h"


namespace morvane {
namespace {

// Does `word` occur at `at` of the folded line under the word-mode rule?
bool wholeEnough(std::string_view line, size_t at, size_t length, bool last) {
  if (wordCharBefore(line, at)) return false;
  // For the last word only the left edge counts: if "ba" is the last query word, it matches at the
  // start of "bar" although "r" follows.
  return last || !wordCharAt(line, at + length);
}

bool lineMatches(std::string_view folded, const std::vector<std::string>& words, bool exact) {
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    const bool last = w + 1 == words.size();
    for (size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + word.size())) {
      if (exact || wholeEnough(folded, at, word.size(), last)) return true;
    }
  }
  return false;
}

std::vector<LineMark> marksOf(std::string_view folded, const std::vector<std::string>& words, bool exact) {
  std::vector<LineMark> marks;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    const bool last = w + 1 == words.size();
    for (size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + word.size())) {
      // Non-last words are marked even inside other words, and in exact mode every occurrence is
      // marked.
      if (!exact && last && wordCharBefore(folded, at)) continue;
      marks.push_back({at, word.size()});
    }
  }
  return marks;
}

}  // namespace

std::string listedLineHead(std::string_view number) {
  std::string head = "Line " + std::string(number);
  if (head.size() < 15) head.resize(15, ' ');
  return head;
}

std::string listedLineText(const ListedLine& line) {
  return listedLineHead(std::to_string(line.number)) + line.text;
}

std::vector<std::string> matchWords(std::string_view query, bool exact) {
  const std::string folded = foldForMatch(trimmed(query));
  if (!exact) return viewQueryWords(folded);
  if (folded.empty()) return {};
  return {folded};
}

LineListing ListMatchingLines(std::string_view text, std::string_view query, bool exact,
                              const std::function<bool()>& abandoned) {
  LineListing listing;
  const std::vector<std::string> words = matchWords(query, exact);
  size_t marks = 0;
  size_t number = 0;
  bool stop = false;
  forEachLine(text, [&](std::string_view line) {
    const size_t j = number++;
    if (stop) return;
    if (abandoned && abandoned()) {
      stop = true;
      return;
    }
    // The cap is checked before the next line, so the line that passes it is kept. Example: 998
    // marks plus a line with 5 make 1003, and the following line sets capped; passing it on the
    // last line leaves capped false.
    if (marks > kMarkCap) {
      listing.capped = true;
      stop = true;
      return;
    }
    if (words.empty()) return;
    const std::string folded = foldForMatch(line);
    if (!lineMatches(folded, words, exact)) return;
    ListedLine listed{j, std::string(line), marksOf(folded, words, exact)};
    marks += listed.marks.size();
    listing.lines.push_back(std::move(listed));
  });
  return listing;
}

std::vector<std::string> listingTexts(const LineListing& listing) {
  std::vector<std::string> out;
  out.reserve(listing.lines.size() + 3);
  for (const ListedLine& line : listing.lines) out.push_back(listedLineText(line));
  if (listing.capped) out.insert(out.end(), 3, ".");
  return out;
}

}  // namespace morvane
