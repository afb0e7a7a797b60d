#pragma once

#include "cli/SearchFilterOptions.h"

#include <CLI/CLI.hpp>

#include <string>

namespace morvane::cli {

// What `search` takes besides the global options.
struct SearchOptions {
  std::string query;
  SearchFilterOptions filter;
  std::string sort;
  bool desc = false;
  int repeat = 0;
  bool standalone = false;
};

// The `search` command and its options on `app`: the full command line and its front
// (cli/front/) declare it alike, so that they take the same lines.
CLI::App* addSearchCommand(CLI::App& app, SearchOptions& options);

}  // namespace morvane::cli
