#pragma once

#include "search/ResultSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A content row found to hold the whole query as a phrase: the row becomes RecordType 3 with
// `WordStr` as its excerpt.
struct PhraseHit {
  std::string filePath;
  std::string WordStr;
};

// The rows the exact-phrase check looks at: the first ones of a result set.
inline constexpr size_t kPhraseCheckRows = 10000;

// The excerpt of the first line of `text` whose lower-cased text holds the lower-cased `phrase`:
// "..." and up to 120 characters of that line from 20 characters before the phrase (from the
// line's start when the phrase begins earlier). nullopt when no single line holds it (a phrase
// across a line break does not count) or the phrase is empty.
std::optional<std::string> phraseExcerpt(std::string_view text, std::string_view phrase);

// A copy of `set` in which every content row (RecordType 2) named by a hit is a phrase row with
// the hit's excerpt. The set itself is never changed: it may be on screen.
ResultSetPtr withPhraseRows(const ResultSetPtr& set, const std::vector<PhraseHit>& hits);

}  // namespace morvane
