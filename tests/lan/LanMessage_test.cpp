/*
 * Tests the LAN wire text layer. Values are escaped into %uXXXX code units and unescaped back,
 * including invalid-escape handling checked against a reference on random input. Fields are built
 * and read as [Name]value[Name] pairs inside a message. Commands are found in a fixed dispatch
 * order. Wire text is accepted only when it is non-empty printable ASCII.
 */
#include "lan/LanCommand.h"
#include "lan/LanMessage.h"

#include <gtest/gtest.h>

#include <random>

namespace morvane::lan {
namespace {

// value is the plain UTF-8 text; wire is its escaped form.
struct EscapeCase {
  const char* value;
  const char* wire;
};

// These cases run both ways, so each wire form is exactly what escaping produces.
TEST(LanEscape, EveryCodeUnitBecomesFourUpperCaseHexDigits) {
  const EscapeCase cases[] = {
      {"10.0.0.5", "%u0031%u0030%u002E%u0030%u002E%u0030%u002E%u0035"},
      {"", ""},
      {"[IP]", "%u005B%u0049%u0050%u005D"},
      {"é", "%u00E9"},
      {"файл", "%u0444%u0430%u0439%u043B"},
      {"😀", "%uD83D%uDE00"},  // one code point, two code units
      {"a b", "%u0061%u0020%u0062"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToUnicode(c.value), c.wire) << c.value;
    EXPECT_EQ(UnicodeToStr(c.wire), c.value) << c.wire;
  }
}

// One-way only: these wire forms are readable but are not what escaping writes.
TEST(LanEscape, UnescapingReadsBothFormsAndSkipsInvalidEscapes) {
  const EscapeCase cases[] = {
      {"A", "%41"},
      {"é", "%u00e9"},           // lower-case digits are read too
      {"é", "%E9"},              // two-digit form is one code unit
      {"xy", "x%uZZZZy"},        // invalid: nothing, six characters skipped
      {"xy", "x%u00Gzy"},
      {"xy", "x%ZZy"},           // invalid: nothing, three characters skipped
      {"x", "x%u12"},            // cut short by the end
      {"x", "x%4"},
      {"x", "x%"},
      {"ab", "ab%u0000cd"},      // the first NUL ends the value
      {"x", "x%00y"},
      {"plain text", "plain text"},
      {"[", "%u005B"},
      {"%", "%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnicodeToStr(c.wire), c.value) << c.wire;
}

// A direct transcription of the unescaping rules, walked one case at a time.
std::u16string referenceUnescape(const std::string& s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    int unit = -1;
    // For "x%u12" at i=1, i+6 is 7, past the size of 5, so unit stays -1 and nothing is added.
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'u') {
      if (i + 6 <= s.size() && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0 && hex(s[i + 4]) >= 0 &&
          hex(s[i + 5]) >= 0)
        unit = hex(s[i + 2]) << 12 | hex(s[i + 3]) << 8 | hex(s[i + 4]) << 4 | hex(s[i + 5]);
      // The step is taken even for an invalid escape, so a cut-short one jumps past the end and
      // ends the loop.
      i += 6;
    } else if (s[i] == '%') {
      if (i + 3 <= s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0)
        unit = hex(s[i + 1]) << 4 | hex(s[i + 2]);
      i += 3;
    } else {
      // The unsigned cast keeps bytes of 0x80 and above positive, so they cannot collide with the
      // -1 "add nothing" marker.
      unit = static_cast<unsigned char>(s[i]);
      i += 1;
    }
    // Zero stops everything, while -1 only skips, matching "ab%u0000cd" giving "ab".
    if (unit == 0) break;
    if (unit > 0) out += static_cast<char16_t>(unit);
  }
  return out;
}

TEST(LanEscape, UnescapingMatchesAReferenceOnRandomText) {
  std::mt19937 rng(8);
  // Repeated '%' makes escapes frequent, and 'g', 'Z' and the brackets supply non-hex digits. The
  // fixed seed keeps any failing input reproducible.
  const std::string alphabet = "%%%%u0123456789aAfFgZ[] ";
  for (int round = 0; round < 20000; ++round) {
    std::string s(rng() % 24, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(UnicodeToStr16(s), referenceUnescape(s)) << s;
  }
}

TEST(LanEscape, RandomUtf16ValuesRoundTrip) {
  std::mt19937 rng(16);
  for (int round = 0; round < 5000; ++round) {
    std::u16string units(rng() % 40, u'x');
    // Units run from 1 to 0xFFFF, excluding NUL because it would end the value. Lone surrogates
    // are included, so this path must round-trip units without pairing them.
    for (char16_t& u : units) u = static_cast<char16_t>(1 + rng() % 0xFFFF);  // any unit but NUL
    std::string wire = StrToUnicode16(units);
    ASSERT_EQ(UnicodeToStr16(wire), units);
    for (char c : wire) ASSERT_TRUE(c == '%' || c == 'u' || std::isxdigit(c));
  }
  // Whole code points survive the UTF-8 side as well.
  for (int round = 0; round < 2000; ++round) {
    std::u16string units;
    for (int n = rng() % 20; n > 0; --n) {
      // Values from 0xD800 to 0xDFFF are skipped because they are not code points and could not
      // survive UTF-8.
      char32_t cp = 1 + rng() % 0x10FFFF;
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      // Splits into a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D
      // and 0xDC00+0x200 = 0xDE00, the pair in the escape table.
      if (cp >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(cp);
      }
    }
    std::string utf8 = utf16ToUtf8(units);
    ASSERT_EQ(UnicodeToStr(StrToUnicode(utf8)), utf8);
  }
}

TEST(LanEscape, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(StrToUnicode("a\xff"), "%u0061%uFFFD");
  // Each byte of the cut-short sequence becomes its own replacement unit.
  EXPECT_EQ(StrToUnicode("\xe2\x82"), "%uFFFD%uFFFD");  // cut-short sequence
  EXPECT_EQ(StrToUnicode("\xed\xa0\x80"), "%uFFFD%uFFFD%uFFFD");  // encoded surrogate
  // A lone high surrogate turns into the UTF-8 replacement character rather than being dropped.
  EXPECT_EQ(utf16ToUtf8(u"\xD800" u"a"), "\xEF\xBF\xBD" "a");
}

TEST(LanFields, SetNodeBuildsTheWireForm) {
  std::string m = setNode("[Ping]", "IP", "10.0.0.5");
  EXPECT_EQ(m, "[Ping][IP]%u0031%u0030%u002E%u0030%u002E%u0030%u002E%u0035[IP]");
  EXPECT_EQ(setNode("[Ping]", "Status", "1"), "[Ping][Status]%u0031[Status]");
  // An empty value leaves the two tags adjacent.
  EXPECT_EQ(setNode("[X]", "Empty", ""), "[X][Empty][Empty]");
}

TEST(LanFields, GetNodeReadsTheFirstCompleteField) {
  std::string ping = setNode(setNode("[Ping]", "IP", "10.0.0.5"), "UserName", "Ködö [PC]");
  struct Case {
    std::string message;
    const char* name;
    const char* value;
  } cases[] = {
      {ping, "IP", "10.0.0.5"},
      {ping, "UserName", "Ködö [PC]"},  // brackets in a value are escaped
      {ping, " IP ", "10.0.0.5"},       // the name is trimmed
      {"  \t" + ping + "\r\n", "IP", "10.0.0.5"},
      {ping, "ip", ""},                 // names are case-sensitive
      {ping, "Status", ""},
      {"[Ping][IP]%u0031", "IP", ""},   // no closing tag
      {"[Ping][IP][IP]", "IP", ""},
      {"[A][IP]%u0031[IP][IP]%u0032[IP]", "IP", "1"},  // the first occurrence wins
      {"[A][IP]%41%42[IP]", "IP", "AB"},
      {"", "IP", ""},
  };
  // Every mismatch, including a missing closing tag, yields an empty string.
  for (const auto& c : cases) EXPECT_EQ(getNode(c.message, c.name), c.value) << c.message;
}

TEST(LanDispatch, TheFirstCommandInDispatchOrderWins) {
  // Every command from value 1 up must be found from its own text with a field appended.
  for (int n = 1; n <= kLanCommandCount; ++n) {
    auto command = static_cast<LanCommand>(n);
    std::string message = setNode(std::string(commandText(command)), "IP", "10.0.0.1");
    EXPECT_EQ(findLanCommand(message), command) << message;
  }
  struct Case {
    const char* message;
    LanCommand expected;
  } cases[] = {
      {"[Ping][NewUser]", LanCommand::NewUser},         // order, not position in the text
      {"[StateChange]x[UserOffline]", LanCommand::UserOffline},
      {"[AskForSearch2]", LanCommand::AskForSearch2},   // not [AskForSearch]
      {"[CheckFileExist=YES]", LanCommand::CheckFileExistYes},
      {"xx[ShareSetting]", LanCommand::ShareSetting},    // anywhere in the message
      {"[ping]", LanCommand::None},
      {"Ping", LanCommand::None},
      {"", LanCommand::None},
  };
  for (const auto& c : cases) EXPECT_EQ(findLanCommand(c.message), c.expected) << c.message;
}

// Accepted text is non-empty and every byte lies from space to '~'; control bytes, NUL, DEL and
// UTF-8 bytes all fail.
TEST(LanDispatch, WireTextIsPrintableAsciiOnly) {
  EXPECT_TRUE(isWireText("[Ping][IP]%u0031[IP]"));
  EXPECT_TRUE(isWireText(" ~"));
  EXPECT_FALSE(isWireText(""));
  EXPECT_FALSE(isWireText("[Ping]\n"));
  EXPECT_FALSE(isWireText(std::string("[Ping]\0", 7)));
  EXPECT_FALSE(isWireText("[Ping]\x7f"));
  EXPECT_FALSE(isWireText("[Ping]\xc3\xa9"));
}

}  // namespace
}  // namespace morvane::lan
