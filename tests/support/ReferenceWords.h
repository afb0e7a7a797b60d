#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane::test {

// A direct, slow transcription of the word rule (index/Tokenizer.h) with ICU's sets and
// normalisers, one code point at a time: the reference the tokenizer, the content search and
// the builder are compared with. `distinct` keeps each word's first occurrence only.
std::vector<std::string> referenceWords(std::string_view text, bool distinct = false);

// Length of a word in code points.
size_t referenceLength(const std::string& word);

}  // namespace morvane::test
