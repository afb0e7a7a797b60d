#include "search/ViewWordRule.h"

#include "base/Text.h"

namespace morvane {
namespace {

// ASCII letters and digits, and every byte of a character beyond ASCII: the index's words are
// runs of letters and digits of any script, and a byte test keeps the views' marks at byte
// positions of the line as it is shown.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

}  // namespace

std::vector<std::string> viewQueryWords(std::string_view query) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < query.size()) {
    while (at < query.size() && !isWordByte(query[at])) ++at;
    const size_t begin = at;
    while (at < query.size() && isWordByte(query[at])) ++at;
    if (at > begin) words.push_back(lowerAscii(query.substr(begin, at - begin)));
  }
  return words;
}

std::string foldForMatch(std::string_view text) { return lowerAscii(text); }

bool wordCharAt(std::string_view text, size_t at) { return at < text.size() && isWordByte(text[at]); }

bool wordCharBefore(std::string_view text, size_t at) {
  return at > 0 && at <= text.size() && isWordByte(text[at - 1]);
}

}  // namespace morvane
