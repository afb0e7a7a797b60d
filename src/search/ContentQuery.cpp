#include "search/ContentQuery.h"

namespace morvane {

std::string_view trimQuery(std::string_view q) {
  while (!q.empty() && static_cast<unsigned char>(q.front()) <= 0x20) q.remove_prefix(1);
  while (!q.empty() && static_cast<unsigned char>(q.back()) <= 0x20) q.remove_suffix(1);
  return q;
}

std::vector<std::string> contentQueryWords(std::string_view query) {
  std::vector<std::string> words;
  std::string current;
  for (unsigned char c : query) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
      current += static_cast<char>(c);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace morvane
