#pragma once

#include "viewers/LineListing.h"

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One "[FindAWordMatch]" message of a peer showing where the words are in one of its files:
// its "Line", "Sentence" and "isWholeMatch" nodes, as decoded (the last changes nothing).
struct FindAWordMatch {
  std::string Line;
  std::string Sentence;
  std::string isWholeMatch;
};

// What the "  Text Location" view does with such a message.
struct RemoteLineStep {
  enum Kind { Clear, Append, Colour } kind = Append;
  std::string text;  // Append: the listed line
};

// "Begin": clear the view; "End": colour the query words in what it shows; anything else: append
// "Line " + the "Line" value left-aligned in 10 blanks + the "Sentence" value.
RemoteLineStep LanMatchWord(const FindAWordMatch& message);

// The spans to colour after "End": every whole-word occurrence (no word character on either
// side), in any letter case, of each word of `searchText` in `viewText`, as byte offsets in it.
std::vector<LineMark> wholeWordMarks(std::string_view viewText, std::string_view searchText);

}  // namespace morvane
