#include "directsearch/LineMatcher.h"

#include <unicode/ucasemap.h>

#include <cstring>

namespace morvane {
namespace {

bool isAscii(std::string_view s) { return findNonAscii(s, 0, s.size()) == s.size(); }

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The line of `text` around position `at`: [start, end) without its LF or CR LF; `from` is
// known to be a line start at or before `at`.
std::string_view lineAround(std::string_view text, size_t from, size_t at) {
  size_t start = from;
  if (at > from)
    if (const void* lf = ::memrchr(text.data() + from, '\n', at - from))
      start = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

}  // namespace

void LineMatcher::CaseMapCloser::operator()(UCaseMap* map) const { ucasemap_close(map); }

LineMatcher::LineMatcher(std::string_view text, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // ucasemap_open takes nullptr as the default locale; "" would be the root locale.
  caseMap_.reset(ucasemap_open(locale.empty() ? nullptr : locale.c_str(), 0, &status));
  if (U_FAILURE(status)) caseMap_.reset();
  never_ = text.find('\n') != std::string_view::npos;
  upperText_ = upper(text);
  asciiText_ = isAscii(upperText_);
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // A carriage return in the text could match across a CR LF line end on the fast path.
  asciiPath_ = upper(kLetters) == asciiUpper(kLetters) && text.find('\r') == std::string_view::npos;
  if (asciiPath_ && asciiText_) finder_.emplace(upperText_);
}

LineMatcher::~LineMatcher() = default;

std::string LineMatcher::upper(std::string_view text) const {
  if (!caseMap_) return asciiUpper(text);
  thread_local std::string out;
  out.resize(text.size() * 3 + 16);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8ToUpper(caseMap_.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                   static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
    out.resize(static_cast<size_t>(n));
    status = U_ZERO_ERROR;
    n = ucasemap_utf8ToUpper(caseMap_.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                             static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status) || n < 0) return asciiUpper(text);
  return out.substr(0, static_cast<size_t>(n));
}

bool LineMatcher::lineMatches(std::string_view line) const {
  if (never_) return false;
  if (asciiPath_ && isAscii(line)) return finder_ && finder_->find(line) != CaselessFinder::npos;
  return upper(line).find(upperText_) != std::string::npos;
}

std::optional<std::string_view> LineMatcher::firstLineEachUpperCased(std::string_view text) const {
  size_t start = 0;
  while (start < text.size()) {
    const std::string_view line = lineAround(text, start, start);
    if (lineMatches(line)) return line;
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::nullopt;
}

std::optional<std::string_view> LineMatcher::firstMatchingLine(std::string_view text) const {
  if (never_) return std::nullopt;
  if (!asciiPath_) return firstLineEachUpperCased(text);
  // `pos` is always a line start. A match found on the ASCII path stands unless a line before
  // it holds other bytes: such a line is decided by ICU first, as it may hold the text only in
  // another case form ("straße" for "STRASSE").
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t match = finder_ ? finder_->find(text, pos) : CaselessFinder::npos;
    const size_t limit = match == CaselessFinder::npos ? text.size() : match;
    const size_t other = findNonAscii(text, pos, limit);
    if (other < limit) {
      const std::string_view line = lineAround(text, pos, other);
      if (upper(line).find(upperText_) != std::string::npos) return line;
      const size_t lf = text.find('\n', other);
      if (lf == std::string_view::npos) return std::nullopt;
      pos = lf + 1;
      continue;
    }
    if (match == CaselessFinder::npos) return std::nullopt;
    return lineAround(text, pos, match);
  }
  return std::nullopt;
}

}  // namespace morvane
