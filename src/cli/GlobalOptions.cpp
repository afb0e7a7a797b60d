/*
 * Declares the options every command shares and moves them to the front of the command line, so
 * that the full parse and the top-level parse both see them wherever the user typed them.
 * rowFormat turns the parsed values into the row format, taking into account whether standard
 * output is a terminal.
 */
#include "cli/GlobalOptions.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace morvane::cli {

RowFormat GlobalOptionValues::rowFormat() const {
  // isatty is checked at each call, so "auto" gives the terminal form only when stdout is a
  // terminal at that moment.
  return rowFormatFor(json, color, nulls, limit, ::isatty(STDOUT_FILENO));
}

void addGlobalOptions(CLI::App& app, GlobalOptionValues& v) {
  app.add_option("--home", v.options.home, "program folder (Setting.ini, DebugLog.txt)");
  app.add_option("--data", v.options.data, "application-data folder (word index, shares)");
  // One folder per --drive, repeated for more, so that a command's own words after it are
  // not taken as folders ("search --drive DIR foo").
  app.add_option("--drive", v.options.drives, "catalogue this root instead of the local disks (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--json", v.json,
               "one JSON object per result row: RecordType, filePath, Size1, FileDate1, WordStr");
  app.add_option("--color", v.color,
                 "auto: aligned columns with a header and colour on a terminal, tab-separated when "
                 "piped; always: the terminal form anywhere; never: no colour")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_flag("--null", v.nulls, "(or -0) print only the paths of result rows, each ended by NUL, for xargs -0");
  // PositiveNumber rejects 0 and negatives, so the default -1 stays only when --limit is not
  // given.
  app.add_option("--limit", v.limit, "print at most N result rows")->check(CLI::PositiveNumber);
}

std::vector<const char*> globalOptionsFirst(int argc, char** argv, size_t* globalCount) {
  // The same five names that unknownCommandHint steps over together with their value.
  static constexpr std::string_view kWithValue[] = {"--home", "--data", "--drive", "--color", "--limit"};
  static constexpr std::string_view kFlags[] = {"--json", "--null"};
  std::vector<const char*> global, rest;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;  // what follows is a command's own text
    // Matches "--home" and "--home=DIR" but not a longer name such as "--homes".
    const auto named = [&](std::string_view name) { return arg == name || arg.starts_with(std::string(name) + "="); };
    if (arg == "-0") {
      global.push_back("--null");  // a short name that is a digit, which the parser takes for a number
    } else if (std::any_of(std::begin(kFlags), std::end(kFlags), named)) {
      global.push_back(argv[i]);
    } else if (auto it = std::find_if(std::begin(kWithValue), std::end(kWithValue), named); it != std::end(kWithValue)) {
      global.push_back(argv[i]);
      // The value is moved only for the separate form, and only when one follows. "search foo
      // --drive DIR" becomes "argv0 --drive DIR search foo"; a trailing "--home" moves alone.
      if (arg == *it && i + 1 < argc) global.push_back(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  // i still points at "--", so the "--" itself goes into rest, followed by everything after it,
  // unchanged.
  for (; i < argc; ++i) rest.push_back(argv[i]);
  // Counts values as well as names: "--drive DIR --json" gives 3.
  if (globalCount) *globalCount = global.size();
  std::vector<const char*> line{argv[0]};
  line.insert(line.end(), global.begin(), global.end());
  line.insert(line.end(), rest.begin(), rest.end());
  return line;
}

}  // namespace morvane::cli
