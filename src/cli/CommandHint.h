#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace morvane::cli {

// For a command word that names no command ("serch", "settings gett"): the message that says
// so, with the nearest command when one is close ("did you mean search?"). Empty when every
// command word is known. `line` is the command line with the global options in front; the walk
// stops at the first option, and at a command that takes no further commands.
std::string unknownCommandHint(CLI::App& app, const std::vector<const char*>& line);

// Edit distance (insertions, deletions, substitutions, swaps of two neighbours), bytes compared.
size_t editDistance(const std::string& a, const std::string& b);

}  // namespace morvane::cli
