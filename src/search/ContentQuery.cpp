/*
 * Trims queries by raw byte value and splits them into words by passing them to the tokenizer's
 * GetAllWords.
 */
#include "search/ContentQuery.h"

#include "index/Tokenizer.h"

namespace morvane {

std::string_view trimQuery(std::string_view q) {
  while (!q.empty() && static_cast<unsigned char>(q.front()) <= 0x20) q.remove_prefix(1);
  while (!q.empty() && static_cast<unsigned char>(q.back()) <= 0x20) q.remove_suffix(1);
  return q;
}

std::vector<std::string> contentQueryWords(std::string_view query) { return GetAllWords(query); }

}  // namespace morvane
