/*
 * Finds the first command word on a line that names no subcommand and builds the message for it.
 * unknownCommandHint walks down the CLI11 subcommand tree one word at a time. At the first unknown
 * word it ranks that level's commands by editDistance and suggests the closest one when it is near
 * enough. Global options and their values are skipped at the top level only.
 */
#include "cli/CommandHint.h"

#include "base/Text.h"

#include <algorithm>

namespace morvane::cli {

size_t editDistance(const std::string& a, const std::string& b) {
  // Optimal string alignment: a swapped pair of letters ("saerch") counts as one mistake.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  // Row and column zero hold the cost of building a prefix from nothing: its length in insertions
  // or deletions.
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap of neighbours costs one. For "saerch" against "search" at i = j = 3, 'e' and 'a'
      // cross, so d[3][3] becomes d[1][1] + 1 = 1, and the whole distance is 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string unknownCommandHint(CLI::App& app, const std::vector<const char*>& line) {
  CLI::App* at = &app;
  std::string prefix = "morvane-cli";
  for (size_t i = 1; i < line.size(); ++i) {
    const std::string word = line[i];
    if (word.starts_with("-")) {
      // A global option's value stands beside it; any other option ends the walk.
      if (at == &app && (word == "--home" || word == "--data" || word == "--drive" || word == "--color" ||
                         word == "--limit")) {
        ++i;
        continue;
      }
      // At the top level any word holding '=' carries its own value, such as "--home=DIR", and
      // needs no skip.
      if (at == &app && (word == "--json" || word == "--null" || word.find('=') != std::string::npos)) continue;
      return {};
    }
    const auto commands = at->get_subcommands([](CLI::App*) { return true; });
    if (commands.empty()) return {};
    const auto named = std::find_if(commands.begin(), commands.end(), [&](CLI::App* c) { return c->check_name(word); });
    if (named != commands.end()) {
      at = *named;
      prefix += " " + word;
      continue;
    }
    std::string nearest;
    // npos stands in for "worse than any distance", so the first command always sets nearest; on a
    // tie the earlier command stays.
    size_t best = std::string::npos;
    for (CLI::App* c : commands) {
      const size_t d = editDistance(word, c->get_name());
      if (d < best) best = d, nearest = c->get_name();
    }
    std::string message = "unknown command \"" + escapeControlCharacters(word) + "\" for " + prefix;
    // A third of the name may be wrong, and at least one letter.
    if (best <= std::max<size_t>(1, nearest.size() / 3)) return message + "; did you mean " + nearest + "?";
    return message + " (see " + prefix + " --help)";
  }
  return {};
}

}  // namespace morvane::cli
