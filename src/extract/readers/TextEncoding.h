#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// Conversions into the engine's text form, UTF-8. Every function accepts any bytes: what
// cannot be represented becomes "?", as the narrowing to a code page does.

// Appends one code point; surrogates and values past U+10FFFF become "?".
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 little-endian bytes (an odd last byte is dropped); unpaired surrogates become "?".
std::string utf16leToUtf8(std::string_view bytes);

// Bytes of a Windows code page (1252, 1251, 932 ...). Unknown code pages are read as 1252;
// bytes the code page does not define become "?".
class CodePageDecoder {
public:
  explicit CodePageDecoder(int codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  int codePage() const { return codePage_; }
  void append(std::string& out, std::string_view bytes);

private:
  int codePage_;
  void* iconv_ = nullptr;  // iconv_t, or null when 1252 is decoded from our own table
};

// Replaces every byte sequence that is not well-formed UTF-8 by "?".
std::string sanitizeUtf8(std::string_view text);

}  // namespace morvane
