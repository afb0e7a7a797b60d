#pragma once

#include <string>
#include <string_view>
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

}  // namespace morvane
