/*
 * Finds and applies exact-phrase hits. phraseExcerpt searches each folded line for the folded
 * phrase and cuts the excerpt from the original line with two UTF-8 helpers that step over whole
 * characters; withPhraseRows writes hits into a copy of a result set.
 */
#include "viewers/PhraseCheck.h"

#include "base/Text.h"
#include "search/ViewWordRule.h"

#include <unordered_map>

namespace morvane {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; stepping over them keeps an excerpt from
// splitting a character.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset `count` characters before `at` (or 0).
size_t charsBack(std::string_view s, size_t at, size_t count) {
  while (count > 0 && at > 0) {
    --at;
    while (at > 0 && continuationByte(s[at])) --at;
    --count;
  }
  return at;
}

// Byte length of up to `count` characters of `s` from `at`.
size_t charsForward(std::string_view s, size_t at, size_t count) {
  size_t end = at;
  while (count > 0 && end < s.size()) {
    ++end;
    while (end < s.size() && continuationByte(s[end])) ++end;
    --count;
  }
  return end - at;
}

}  // namespace

std::optional<std::string> phraseExcerpt(std::string_view text, std::string_view phrase) {
  const std::string wanted = foldForMatch(phrase);
  if (wanted.empty()) return std::nullopt;
  std::optional<std::string> excerpt;
  forEachLine(text, [&](std::string_view line) {
    if (excerpt) return;
    const size_t at = foldForMatch(line).find(wanted);
    if (at == std::string::npos) return;
    // In ASCII text, a phrase at byte 30 starts the excerpt at byte 10, and one at byte 8 starts
    // it at 0.
    const size_t from = charsBack(line, at, 20);
    excerpt = "..." + std::string(line.substr(from, charsForward(line, from, 120)));
  });
  return excerpt;
}

ResultSetPtr withPhraseRows(const ResultSetPtr& set, const std::vector<PhraseHit>& hits) {
  if (!set) return set;
  std::unordered_map<std::string_view, const PhraseHit*> byPath;
  // The keys view the hits' own strings, which outlive the map; for a path named twice, the later
  // hit wins.
  for (const PhraseHit& hit : hits) byPath[hit.filePath] = &hit;
  auto copy = std::make_shared<ResultSet>(*set);
  for (size_t i = 0; i < copy->size(); ++i) {
    if (copy->recordType(i) != kContentRow) continue;
    const auto found = byPath.find(copy->heldPath(i));
    if (found == byPath.end()) continue;
    FileDataRecord row = copy->row(i);
    row.RecordType = kPhraseRow;
    row.WordStr = found->second->WordStr;
    copy->replaceRow(i, std::move(row));
  }
  return copy;
}

}  // namespace morvane
