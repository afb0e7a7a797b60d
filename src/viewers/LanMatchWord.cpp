/*
 * Turns a peer's match messages into steps for the view and, after "End", finds the spans to
 * colour in the folded view text.
 */
#include "viewers/LanMatchWord.h"

#include "base/Text.h"
#include "search/ViewWordRule.h"

namespace morvane {

RemoteLineStep LanMatchWord(const FindAWordMatch& message) {
  if (message.Line == "Begin") return {RemoteLineStep::Clear, {}};
  if (message.Line == "End") return {RemoteLineStep::Colour, {}};
  return {RemoteLineStep::Append, listedLineHead(message.Line) + message.Sentence};
}

std::vector<LineMark> wholeWordMarks(std::string_view viewText, std::string_view searchText) {
  std::vector<LineMark> marks;
  const std::string folded = foldForMatch(viewText);
  for (const std::string& word : viewQueryWords(trimmed(searchText))) {
    // Each search resumes after the previous occurrence, so one word's marks never overlap; marks
    // are grouped by word, not sorted by offset.
    for (size_t at = folded.find(word); at != std::string::npos; at = folded.find(word, at + word.size()))
      if (!wordCharBefore(folded, at) && !wordCharAt(folded, at + word.size())) marks.push_back({at, word.size()});
  }
  return marks;
}

}  // namespace morvane
