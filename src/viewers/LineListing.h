#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A coloured span of a listed line: byte offset and length in the line's own text.
struct LineMark {
  size_t offset = 0;
  size_t length = 0;
  bool operator==(const LineMark&) const = default;
};

// One line of the "  Text Location" view: its number (the text's first line is 0), its text and
// the spans shown in red.
struct ListedLine {
  size_t number = 0;
  std::string text;
  std::vector<LineMark> marks;
};

// What the view lists for one file.
struct LineListing {
  std::vector<ListedLine> lines;
  bool capped = false;  // more than 1000 marks were made: three "." lines follow the last line
};

// After this many red marks the listing ends with three "." lines.
inline constexpr size_t kMarkCap = 1000;

// "Line " + the number left-aligned in 10 blanks + the text.
std::string listedLineHead(std::string_view number);
std::string listedLineText(const ListedLine& line);

// The words a file's lines are matched against: in word mode the words of `query`, in exact
// mode the whole trimmed query, lower-cased, as one entry (none when it is empty).
std::vector<std::string> matchWords(std::string_view query, bool exact);

// The lines of `text` that hold the query, with their marks.
// Word mode: a line is listed when a query word occurs in it with no word character before it
// and, unless it is the last query word (which the user may still be typing), none after it.
// Exact mode: a line is listed when it holds the whole query. In a listed line every occurrence
// of every word is marked, except (word mode) occurrences of the last word that follow a word
// character. Once more than kMarkCap marks are made the listing stops and is `capped`.
// `abandoned` is asked before each line; when it answers true the listing stops where it is.
LineListing ListMatchingLines(std::string_view text, std::string_view query, bool exact,
                              const std::function<bool()>& abandoned = {});

// The lines of the listing as the command line and the view show them, three "." lines after
// a capped listing.
std::vector<std::string> listingTexts(const LineListing& listing);

}  // namespace morvane
