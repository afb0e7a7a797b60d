#pragma once

#include "search/FilterState.h"
#include "search/SearchSources.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace morvane::cli {

// The mode and filter options that `search` and `lan search` share.
struct SearchFilterOptions {
  std::string mode = "name";
  int sizeMode = 0;
  int64_t sizeMin = 10, sizeMax = 10LL * 1073741824;
  int dateMode = 0;
  std::string dateFrom, dateTo;

  // What --mode searches: name (file and folder names), content, or both.
  SearchSources sources() const;
};

void addSearchFilterOptions(CLI::App* command, SearchFilterOptions& options);

// The filters as of now; nullopt (and the message in *error) for a date that does not read.
std::optional<FilterState> filterStateOf(const SearchFilterOptions& options, std::string* error);

}  // namespace morvane::cli
