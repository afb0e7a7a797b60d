/*
 * Turns the search options shared by `search` and `lan search` into engine values.
 * addSearchFilterOptions declares them with their allowed ranges, sources() maps --mode to
 * SearchSources, and filterStateOf builds a FilterState dated at the current time, reading
 * --date-from and --date-to through parseDate.
 */
#include "cli/SearchFilterOptions.h"

#include "base/DosDateTime.h"

#include <cstdio>
#include <tuple>
#include <ctime>

namespace morvane::cli {
namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" as a date-time value.
std::optional<double> parseDate(const std::string& text) {
  LocalDateTime t;
  // sscanf returns the number of fields it read. A date alone gives 3 and a date with a full time
  // gives 6; a time with only hours and minutes gives 5 and is refused on the next line.
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour,
                      &t.minute, &t.second);
  if (n != 3 && n != 6) return std::nullopt;
  // A packed value of 0 is taken as a date that does not exist. The seconds are rounded down to an
  // even number because the DOS format keeps time in two-second steps.
  if (packDosDateTime({t.year, t.month, t.day, t.hour, t.minute, t.second - t.second % 2}) == 0)
    return std::nullopt;
  return dateTimeValueOf(t);
}

}  // namespace

SearchSources SearchFilterOptions::sources() const {
  const bool names = mode == "name" || mode == "both";
  const bool content = mode == "content" || mode == "both";
  // Only the name flag depends on "name" or "both", and it fills both of the last two fields.
  return {content, names, names};
}

void addSearchFilterOptions(CLI::App* cmd, SearchFilterOptions& o) {
  cmd->add_option("--mode", o.mode, "name, content or both")->check(CLI::IsMember({"name", "content", "both"}));
  cmd->add_option("--size-mode", o.sizeMode, "0/1 any, 2 <=100KB, 3 <=1MB, 4 >=1MB, 5 >=1GB, 6 range")
      ->check(CLI::Range(0, 6));
  cmd->add_option("--size-min", o.sizeMin, "lower bound of size mode 6, bytes")->check(CLI::NonNegativeNumber);
  cmd->add_option("--size-max", o.sizeMax, "upper bound of size mode 6, bytes")->check(CLI::NonNegativeNumber);
  cmd->add_option("--date-mode", o.dateMode, "0/1 any, 2 today, 3 this week, 4 this month, 5 this year, 6 range")
      ->check(CLI::Range(0, 6));
  cmd->add_option("--date-from", o.dateFrom, "lower bound of date mode 6 (YYYY-MM-DD [HH:MM:SS])");
  cmd->add_option("--date-to", o.dateTo, "upper bound of date mode 6");
}

std::optional<FilterState> filterStateOf(const SearchFilterOptions& o, std::string* error) {
  // Everything is dated from the current time, so relative date modes count back from the moment
  // this call runs.
  FilterState filters = FilterState::startingAt(std::time(nullptr));
  filters.SizeSetMode = o.sizeMode;
  filters.SizeMin = o.sizeMin;
  filters.SizeMax = o.sizeMax;
  filters.TimeSetMode = o.dateMode;
  // Both bounds go through the same loop. An empty text leaves the bound as startingAt set it.
  for (auto [text, option, bound] : {std::tuple{&o.dateFrom, "--date-from", &filters.RangeFrom},
                                     std::tuple{&o.dateTo, "--date-to", &filters.RangeTo}}) {
    if (text->empty()) continue;
    auto d = parseDate(*text);
    // The message names the option and quotes the text as typed, and the whole call returns
    // nullopt.
    if (!d) {
      *error = std::string(option) + ": expected YYYY-MM-DD [HH:MM:SS], got \"" + *text + "\"";
      return std::nullopt;
    }
    *bound = *d;
  }
  return filters;
}

}  // namespace morvane::cli
