#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The viewers' one word rule: which characters make words, where a word begins and ends, and
// how a query becomes words. Like the index's words, runs of letters and digits of any script;
// unlike them, compared as typed (ASCII case aside), so that a mark covers the bytes shown.
// This file is the only place the viewers, and the line views served to peers, decide it.

// The query words of the view (word mode, remote listings): its runs of word characters,
// ASCII lower-cased.
std::vector<std::string> viewQueryWords(std::string_view query);

// The text as the views compare it: lower-cased the way the query words are, byte positions
// unchanged.
std::string foldForMatch(std::string_view text);

// True when a word character begins at byte `at` of `text` (false at the end).
bool wordCharAt(std::string_view text, size_t at);
// True when the character ending just before byte `at` is a word character (false at 0).
bool wordCharBefore(std::string_view text, size_t at);

}  // namespace morvane
