#include "cli/GlobalOptions.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace morvane::cli {

std::vector<const char*> globalOptionsFirst(int argc, char** argv) {
  static constexpr std::string_view kWithValue[] = {"--home", "--data", "--drive", "--color", "--limit"};
  static constexpr std::string_view kFlags[] = {"--json", "--null"};
  std::vector<const char*> global, rest;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;  // what follows is a command's own text
    const auto named = [&](std::string_view name) { return arg == name || arg.starts_with(std::string(name) + "="); };
    if (arg == "-0") {
      global.push_back("--null");  // a short name that is a digit, which the parser takes for a number
    } else if (std::any_of(std::begin(kFlags), std::end(kFlags), named)) {
      global.push_back(argv[i]);
    } else if (auto it = std::find_if(std::begin(kWithValue), std::end(kWithValue), named); it != std::end(kWithValue)) {
      global.push_back(argv[i]);
      if (arg == *it && i + 1 < argc) global.push_back(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  for (; i < argc; ++i) rest.push_back(argv[i]);
  std::vector<const char*> line{argv[0]};
  line.insert(line.end(), global.begin(), global.end());
  line.insert(line.end(), rest.begin(), rest.end());
  return line;
}

}  // namespace morvane::cli
