/*
 * Word rules for matching in the viewers: query words come from GetAllWords, text folds by ASCII
 * lower case, and word bytes are those the tokenizer's letter table marks non-zero.
 */
#include "viewers/ViewWordRule.h"

#include "base/Text.h"
#include "index/Tokenizer.h"

namespace morvane {
namespace {

bool isWordByte(char c) { return detail::kLetterLower[static_cast<unsigned char>(c)] != 0; }

}  // namespace

std::vector<std::string> viewQueryWords(std::string_view query) { return GetAllWords(query); }

std::string foldForMatch(std::string_view text) { return lowerAscii(text); }

bool wordCharAt(std::string_view text, size_t at) { return at < text.size() && isWordByte(text[at]); }

// Positions out of range answer false; at equal to the size asks about the last byte.
bool wordCharBefore(std::string_view text, size_t at) {
  return at > 0 && at <= text.size() && isWordByte(text[at - 1]);
}

}  // namespace morvane
