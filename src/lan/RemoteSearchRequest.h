#pragma once

#include "base/DosDateTime.h"
#include "search/FilterState.h"
#include "search/SearchSources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::lan {

// The nine fields of "[AskForSearch2]" after IP: what a peer is asked to search for.
struct RemoteSearchRequest {
  std::string FindStr;  // the search box text, trimmed, upper-cased (ASCII letters)
  int TimeSetMode = 0;
  DosDateTime TimeMin = 0, TimeMax = 0;
  int SizeSetMode = 0;
  int64_t SizeMin = 0, SizeMax = 0;
  int SearchMode = 0;  // 0 all (or none), 1 file names, 2 content, 3 folder names

  bool operator==(const RemoteSearchRequest&) const = default;
};

// SearchMode of the request: 0 when all three sources are on or none is, else the first of
// file names (1), content (2), folder names (3) that is on.
int searchModeOf(const SearchSources& sources);
// The sources a SearchMode asks the server to read; any other number reads nothing.
SearchSources sourcesOfSearchMode(int mode);

// The request for the search box text `query` under the asker's filters and mode.
RemoteSearchRequest makeRemoteSearchRequest(std::string_view query, const FilterState& filters,
                                             const SearchSources& sources);

// "[AskForSearch2]" with IP = `myIp` and the fields in their order.
std::string AskForSearch2Message(const std::string& myIp, const RemoteSearchRequest& request);

// Reads the fields of a received request. Trusts nothing: nullopt when TimeSetMode,
// SizeSetMode, TimeMin, TimeMax, SizeMin, SizeMax or SearchMode is not a decimal number in
// range (such a request is not searched and gets no answer).
std::optional<RemoteSearchRequest> parseAskForSearch2(std::string_view message);

// The filters the server applies: its own bounds for today, this week, month and year as of
// `now`, the modes and ranges from the request.
FilterState serverFilters(const RemoteSearchRequest& request, std::time_t now);

}  // namespace morvane::lan
