/*
 * Turns UTF-16LE, Windows code-page bytes and unchecked UTF-8 into well-formed UTF-8, with
 * appendUtf8 as the shared encoder and "?" for whatever cannot be represented. CodePageDecoder
 * opens an iconv converter once in its constructor, reuses it for every append and closes it on
 * destruction. Code page 1252, non-positive code pages and code pages iconv cannot open use the
 * built-in 1252 table instead.
 */
#include "extract/readers/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace morvane {
namespace {

// The 0x80-0x9F row of code page 1252; zero marks the five undefined bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 to 0xFF share their code points with Unicode, so only 0x80-0x9F
// need the table: 0x80 gives U+20AC, written as E2 82 AC.
void appendCp1252(std::string& out, unsigned char b) {
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else if (b < 0xA0) {
    char16_t c = kCp1252High[b - 0x80];
    appendUtf8(out, c ? c : U'?');
  } else {
    appendUtf8(out, b);
  }
}

}  // namespace

// Picks the 1-4 byte form by range: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.push_back('?');
      return;
    }
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back('?');
  }
}

std::string utf16leToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) -> char16_t {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    char16_t u = unit(i);
    // A high surrogate combines with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUtf8(out, u);  // a lone surrogate turns into "?" there
  }
  return out;
}

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
  if (codePage_ == 1252 || codePage_ <= 0) {
    codePage_ = 1252;
    return;
  }
  // Code page 65001 is UTF-8 itself; any other code page is requested as "CP" plus its number.
  std::string name = codePage_ == 65001 ? "UTF-8" : "CP" + std::to_string(codePage_);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    codePage_ = 1252;
    return;
  }
  iconv_ = cd;
}

CodePageDecoder::~CodePageDecoder() {
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

void CodePageDecoder::append(std::string& out, std::string_view bytes) {
  if (!iconv_) {
    for (char c : bytes) appendCp1252(out, static_cast<unsigned char>(c));
    return;
  }
  auto cd = static_cast<iconv_t>(iconv_);
  // Resets the converter's shift state so nothing carries over from an earlier call.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // A result other than -1 means all input was converted. -1 with E2BIG only means the buffer
    // filled; that output was just flushed, so the loop goes on.
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An undefined byte or a lead byte without its trail: one "?" and go on after it.
    out.push_back('?');
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

std::string sanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t cp = 0, min = 0;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
    // Fails on a bad lead byte or on a sequence cut off by the end of the text.
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

}  // namespace morvane
