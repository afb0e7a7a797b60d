/*
 * Implements the message text encoding. Outgoing values go setNode, then StrToUnicode, utf8ToUtf16
 * and StrToUnicode16; incoming ones go getNode, then UnicodeToStr, UnicodeToStr16 and utf16ToUtf8.
 * Each decoder replaces bad input rather than failing.
 */
#include "lan/LanMessage.h"

#include "base/HexDigit.h"
#include "base/Text.h"

namespace morvane::lan {
namespace {

// The value of `count` hex digits at text[pos], or -1 when one is missing or not a digit.
long hexAt(std::string_view text, size_t pos, size_t count) {
  // `pos` is tested first so that text.size() - pos cannot wrap; this form also avoids adding pos
  // and count.
  if (pos > text.size() || text.size() - pos < count) return -1;
  long v = 0;
  for (size_t i = 0; i < count; ++i) {
    int d = hexDigitValue(text[pos + i]);
    if (d < 0) return -1;
    // For example, "00E9" read as four digits gives 0xE9.
    v = v * 16 + d;
  }
  return v;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  // The smallest code point each sequence length may carry: C0 80 decodes to 0, below 0x80, so it
  // becomes U+FFFD.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Four stands for a stray continuation byte or a lead byte of F8 or above; both keep cp at
    // U+FFFD.
    size_t need = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (need == 0) {
      cp = c;
    } else if (need <= 3 && text.size() - i > need) {
      // The lead byte's payload mask: 0x1F for two-byte sequences, 0x0F for three, 0x07 for four.
      char32_t v = c & (0x3F >> need);
      bool ok = true;
      for (size_t k = 1; ok && k <= need; ++k) {
        unsigned char cc = static_cast<unsigned char>(text[i + k]);
        ok = (cc & 0xC0) == 0x80;
        v = (v << 6) | (cc & 0x3F);
      }
      if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
        len = need + 1;
      }
    }
    // After an error only one byte is consumed, so the next byte is read afresh and each bad byte
    // gives one U+FFFD.
    i += len;
    // For example, U+1F600 minus 0x10000 is 0xF600, giving the pair D83D, DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A high surrogate followed by a low one combines into one code point, and both units are
      // consumed.
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

std::string StrToUnicode(std::string_view value) { return StrToUnicode16(utf8ToUtf16(value)); }

std::string StrToUnicode16(std::u16string_view units) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(units.size() * 6);
  // Every unit is escaped, ASCII too: "A" becomes "%u0041", six characters per unit.
  for (char16_t u : units) {
    out += "%u";
    out += kHex[(u >> 12) & 0xF];
    out += kHex[(u >> 8) & 0xF];
    out += kHex[(u >> 4) & 0xF];
    out += kHex[u & 0xF];
  }
  return out;
}

std::u16string UnicodeToStr16(std::string_view escaped) {
  std::u16string out;
  size_t i = 0;
  while (i < escaped.size()) {
    long unit;
    if (escaped[i] == '%') {
      bool wide = i + 1 < escaped.size() && escaped[i + 1] == 'u';
      unit = wide ? hexAt(escaped, i + 2, 4) : hexAt(escaped, i + 1, 2);
      // The skip is fixed whether or not the digits were valid, so a bad escape cannot make the
      // reader fall out of step.
      i += wide ? 6 : 3;
      if (unit < 0) continue;
    } else {
      // Any other byte becomes one code unit of the same value, including bytes of 0x80 and above.
      unit = static_cast<unsigned char>(escaped[i]);
      ++i;
    }
    // A NUL ends the value, whether it came as a plain byte, "%00" or "%u0000".
    if (unit == 0) break;
    out += static_cast<char16_t>(unit);
  }
  return out;
}

std::string UnicodeToStr(std::string_view escaped) { return utf16ToUtf8(UnicodeToStr16(escaped)); }

std::string setNode(std::string str, std::string_view nodeName, std::string_view nodeContent) {
  std::string tag = "[" + std::string(nodeName) + "]";
  str += tag;
  str += StrToUnicode(nodeContent);
  str += tag;
  return str;
}

std::string getNode(std::string_view str, std::string_view nodeName) {
  str = trimmed(str);
  std::string tag = "[" + std::string(trimmed(nodeName)) + "]";
  size_t open = str.find(tag);
  if (open == std::string_view::npos) return {};
  size_t begin = open + tag.size();
  // The closing tag is searched only after the opening one, so "[Size]%u0031[Size]" gives "1".
  size_t close = str.find(tag, begin);
  if (close == std::string_view::npos) return {};
  return UnicodeToStr(str.substr(begin, close - begin));
}

}  // namespace morvane::lan
