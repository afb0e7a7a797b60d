#include "extract/readers/RtfReader.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(RtfReader, TextOfDocuments) {
  struct Row {
    const char* rtf;
    const char* text;
  } rows[] = {
      {R"({\rtf1 Hello\par world})", "Hello\r\nworld"},
      {"{\\rtf1 a\r\nb\\line c\\tab d}", "ab\r\nc\td"},
      {R"({\rtf1\ansi\ansicpg1252 Z\'fcrich \'80})", "Z\u00fcrich \u20ac"},
      {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "\u041f\u0440\u0438"},
      {R"({\rtf1\ansi\ansicpg932 \'82\'a0!})", "\u3042!"},
      // A font's character set names the code page of its \'hh bytes.
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f1 \'cf\'f0\f0 \'e9{\f1 \'e8}\'e9})",
       "\u041f\u0440\u00e9\u0438\u00e9"},
      // \uN with its fallback skipped: one character by default, \ucN otherwise.
      {R"({\rtf1 caf\u233e!})", "caf\u00e9!"},
      {R"({\rtf1 \u8364\'80 x})", "\u20ac x"},
      {R"({\rtf1\uc2 \u20013??y\uc0\u233 z})", "\u4e2dy\u00e9z"},
      {R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
      {R"({\rtf1 {\uc3 \u233 abc}d})", "\u00e9d"},
      // Destinations that are not document text.
      {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1;}{\stylesheet{Normal;}}{\info{\title T}}body})",
       "body"},
      {R"({\rtf1 a{\*\unknown hidden}{\pict 0102}b})", "ab"},
      {R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt shown}}})", "shown"},
      {"{\\rtf1 x\\bin4 }{\\zy}", "xy"},
      {R"({\rtf1 \{braces\} and \\ slash})", "{braces} and \\ slash"},
      {R"({\rtf1 A\cell B\cell\row C})", "A\tB\t\r\nC"},
      {R"({\rtf1 \emdash\~\endash\bullet})", "\u2014\u00a0\u2013\u2022"},
      // Damaged documents give what can be read.
      {R"({\rtf1 unbalanced}}} text)", "unbalanced text"},
      {R"({\rtf1 open {{{ groups)", "open  groups"},
      {R"({\rtf1 cut \')", "cut "},
      {R"({\rtf1 cut \u)", "cut "},
      {R"({\rtf1 \u999999999999999? big})", " big"},
      {R"({\rtf1 \u-10179? alone})", "? alone"},
      {"plain text, not rtf", ""},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(rtfToText(r.rtf), r.text) << r.rtf;
}

// Deep nesting costs no memory per level, yet text and skipped destinations come out as they
// would at any depth; past the bound (groups of ever-changing state) groups share their parent's
// state. Long runs of code-page bytes are decoded in parts without splitting a double-byte
// character.
TEST(RtfReader, DeepGroupsAndLongRunsReadAsShallowOnes) {
  const std::string open(3000, '{'), close(3000, '}');
  std::string pairs;
  for (int i = 0; i < 70000; ++i) pairs += "\\'82\\'a0a";
  std::string changing;  // 1000 groups, each a font of its own: more runs than are kept
  for (int i = 0; i < 1000; ++i) changing += "{\\f" + std::to_string(i) + " ";
  std::string want;
  for (int i = 0; i < 70000; ++i) want += "\u3042a";
  struct Row {
    std::string rtf, text;
  } rows[] = {
      {"{\\rtf1 a" + open + "deep" + close + "b}", "adeepb"},
      {"{\\rtf1 a{\\info " + open + "hidden" + close + "}b}", "ab"},
      {"{\\rtf1 " + open + "{\\*\\x skipped}shown" + close + "}", "shown"},
      {"{\\rtf1\\ansi\\ansicpg932 " + pairs + "}", want},
      {"{\\rtf1 " + changing + "x" + std::string(2000, '}') + "y}", "xy"},
  };
  for (const auto& r : rows) EXPECT_EQ(rtfToText(r.rtf), r.text) << r.rtf.substr(0, 40);
}

TEST(RtfReader, OutputIsCapped) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 1000; ++i) rtf += "word ";
  EXPECT_EQ(rtfToText(rtf, 100).size(), 100u);
}

}  // namespace
}  // namespace morvane
