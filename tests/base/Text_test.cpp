#include "base/Text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// What a peer's name or a file name becomes on a terminal line.
TEST(Text, EscapeControlCharactersKeepsOneLineAndNoRawControl) {
  const struct {
    std::string in;
    std::string out;
  } rows[] = {
      {"plain name.txt", "plain name.txt"},
      {"Ärger 临时 🦊", "Ärger 临时 🦊"},                          // UTF-8 text stays as it is
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},                             // columns and lines kept
      {"\x1b[2Jx\x7f", "\\x1B[2Jx\\x7F"},                          // ESC and DEL
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"c1 \xc2\x9b" "31m \xc2\x85", "c1 \\u009B31m \\u0085"},     // C1 controls (CSI, NEL)
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                            // U+00A0 is text
      {"bad \xff\xc3 \xed\xa0\x80", "bad \\xFF\\xC3 \\xED\\xA0\\x80"},  // not UTF-8, surrogate
      {"back\\slash", "back\\\\slash"},                             // reads back unambiguously
  };
  for (const auto& r : rows) EXPECT_EQ(escapeControlCharacters(r.in), r.out) << r.out;
}

}  // namespace
}  // namespace morvane
