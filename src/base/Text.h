#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morvane {

// Calls fn(line) for each line of `text`, LF or CR LF ended (the CR is not part of the line);
// a last line without an end counts. No allocation.
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    size_t len = end - start;
    if (len > 0 && text[start + len - 1] == '\r') --len;
    fn(text.substr(start, len));
    start = next;
  }
}

// ASCII letters lower-cased; every other byte kept (file types, extensions, scope words).
std::string lowerAscii(std::string_view s);

// Splits text at LF, dropping a CR before it; a final line without an end is kept.
std::vector<std::string> splitLines(std::string_view text);
// Joins lines with CR LF after each one, the line form of every file this program stores.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

// Splits at `separator`, keeping empty pieces out.
std::vector<std::string> splitList(std::string_view text, char separator = '|');
std::string joinList(const std::vector<std::string>& items, char separator = '|');

// Without the blanks and control characters (bytes up to ' ') at either end.
std::string_view trimmed(std::string_view s);

// Text from outside (a peer's name, a file name) made safe to print on one line of a terminal:
// control characters (C0, DEL and the C1 range, which some terminals obey like ESC) become
// "\n", "\r", "\t", "\xHH" or "\u00HH", bytes that are not UTF-8 become "\xHH", and a
// backslash is doubled so that the escaped form reads back unambiguously. Replaced rather than
// removed, so that removal cannot join characters into a new sequence.
std::string escapeControlCharacters(std::string_view text);

// A stored or received number field: the whole text must be a decimal number in T's range
// (a leading '-' only where T is signed); anything else is nullopt.
template <class T>
std::optional<T> parseDecimal(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace morvane
