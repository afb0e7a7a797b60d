#include "index/IndexLineFormat.h"

#include "base/Text.h"
#include "index/Tokenizer.h"

#include <unicode/utf8.h>

#include <charconv>
#include <unordered_set>

namespace morvane {
namespace {

// Lower-case ASCII letters and digits, or well-formed UTF-8 for characters beyond ASCII. The
// folding of those is not checked again: a word folded by an older Unicode table still loads.
bool isStoredWord(std::string_view word) {
  const auto* s = reinterpret_cast<const uint8_t*>(word.data());
  const auto size = static_cast<int32_t>(word.size());
  for (int32_t i = 0; i < size;) {
    if (s[i] < 0x80) {
      if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9'))) return false;
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, size, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

void appendLineText(std::string& out, const WordLine& line, FileNumber lastFile) {
  const size_t start = out.size();
  bool any = false;
  if (!line.empty()) {
    out += line.word;
    char digits[16];
    for (FileNumber n : line.files) {
      if (n > lastFile) continue;
      out += '|';
      auto r = std::to_chars(digits, digits + sizeof digits, n);
      out.append(digits, r.ptr);
      any = true;
    }
  }
  if (!any) out.resize(start);
  out += "\r\n";
}

LineParse parseLineText(std::string_view text, int bucket, FileNumber fileCount, WordLine& out) {
  out.word.clear();
  out.files.clear();
  if (text.empty()) return LineParse::EmptyLine;
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos || bar == 0) return LineParse::Invalid;
  const std::string_view word = text.substr(0, bar);
  if (!isStoredWord(word) || bucketOfWord(word) != bucket) return LineParse::Invalid;

  // Numbers normally rise along a line, so a duplicate can only be a number at or below the
  // largest seen; those few are checked in a set made on first need.
  FileNumber largest = 0;
  std::unordered_set<FileNumber> seen;
  size_t pos = bar + 1;
  for (;;) {
    size_t next = text.find('|', pos);
    std::string_view field = text.substr(pos, next == std::string_view::npos ? text.npos : next - pos);
    if (field.empty() || field.size() > 10) return LineParse::Invalid;
    const auto parsed = parseDecimal<uint64_t>(field);
    if (!parsed) return LineParse::Invalid;
    const uint64_t value = *parsed;
    if (value >= 1 && value <= fileCount) {
      const auto n = static_cast<FileNumber>(value);
      if (n > largest) {
        largest = n;
        out.files.push_back(n);
        if (!seen.empty()) seen.insert(n);
      } else {
        if (seen.empty()) seen.insert(out.files.begin(), out.files.end());
        if (seen.insert(n).second) out.files.push_back(n);
      }
    }
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  if (out.files.empty()) return LineParse::EmptyLine;
  out.word.assign(word);
  return LineParse::Line;
}

}  // namespace morvane
