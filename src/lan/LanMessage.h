#pragma once

#include <string>
#include <string_view>

namespace morvane::lan {

// The LAN message text: a bracketed command followed by fields "[Name]" + escaped value +
// "[Name]". Values are escaped so that a message holds printable ASCII only and no value can
// contain "[". In the engine values are UTF-8; on the wire every UTF-16 code unit is escaped, so
// non-ASCII names and paths travel intact.

// Every UTF-16 code unit of `value` (given as UTF-8) as "%u" + four upper-case hex digits.
std::string StrToUnicode(std::string_view value);
std::string StrToUnicode16(std::u16string_view value);

// Reverses StrToUnicode and also reads "%XX" (two hex digits, one code unit). Trusts nothing:
// an invalid escape appends nothing but still skips six ("%u....") or three ("%..") characters,
// an escape cut short by the end of the text is invalid, any other character is copied, and
// the value ends at the first NUL code unit.
std::u16string UnicodeToStr16(std::string_view escaped);
// The same value as UTF-8 (a lone surrogate becomes U+FFFD).
std::string UnicodeToStr(std::string_view escaped);

// Str + "[" + name + "]" + StrToUnicode(content) + "[" + name + "]".
std::string setNode(std::string str, std::string_view nodeName, std::string_view nodeContent);

// The unescaped value of field `nodeName`: the text between the first "[name]" and the next
// one. A missing field, or one without its closing tag, is the empty string. Message and name
// are trimmed first (characters up to the blank at either end).
std::string getNode(std::string_view str, std::string_view nodeName);

// UTF-8 <-> UTF-16 for values; invalid input becomes U+FFFD, never undefined behaviour.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace morvane::lan
