#pragma once

#include "directsearch/CaselessFinder.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UCaseMap;

namespace morvane {

// Whether a line holds the search text, letter case ignored as the user's locale sees it: the
// line and the text are both upper-cased by the locale's rules (ICU full case mapping, so "ß"
// is "SS") and compared as bytes. Lines are LF or CR LF ended; the line end is not part of the
// line. Text is read as UTF-8; bytes that are not well-formed stay as they are.
//
// Pure ASCII lines take a vectorised path (CaselessFinder) when the locale upper-cases the
// ASCII letters as ASCII does (not so in Turkish, where "i" becomes "İ"); a line with other
// bytes is upper-cased whole by ICU. Safe to use from several threads at once.
class LineMatcher {
public:
  // `locale`: an ICU locale id ("tr", "de_DE"); empty for the process's own locale.
  explicit LineMatcher(std::string_view text, const std::string& locale = {});
  ~LineMatcher();
  LineMatcher(const LineMatcher&) = delete;
  LineMatcher& operator=(const LineMatcher&) = delete;

  // The first line of `text` that holds the search text.
  std::optional<std::string_view> firstMatchingLine(std::string_view text) const;
  bool lineMatches(std::string_view line) const;

private:
  struct CaseMapCloser {
    void operator()(UCaseMap* map) const;
  };
  // The locale's upper case of `text`; `text` itself, ASCII upper-cased, when ICU refuses it.
  std::string upper(std::string_view text) const;
  std::optional<std::string_view> firstLineEachUpperCased(std::string_view text) const;

  std::unique_ptr<UCaseMap, CaseMapCloser> caseMap_;
  std::string upperText_;
  bool never_ = false;      // the text holds a line feed: no line can hold it
  bool asciiPath_ = false;  // ASCII lines may be searched with finder_
  bool asciiText_ = false;  // upperText_ is ASCII, so an ASCII line can hold it
  std::optional<CaselessFinder> finder_;
};

}  // namespace morvane
