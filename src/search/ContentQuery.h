#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The words of a content query, by the index's word rule (index/Tokenizer.h), repeats kept:
// "E-mail" gives {"e", "mail"}, "Résumé 2024" {"resume", "2024"}, and a CJK run its
// two-character words, every one of which a file must hold ("文搜索引" gives {"文搜", "搜索",
// "索引"}).
std::vector<std::string> contentQueryWords(std::string_view query);

// Trims blanks and control characters (bytes up to 0x20) at both ends.
std::string_view trimQuery(std::string_view query);

// A query asks for whole words when its last character (before trimming) is a blank.
inline bool endsWithBlank(std::string_view query) { return !query.empty() && query.back() == ' '; }

}  // namespace morvane
