#pragma once

#include "base/FileDataRecord.h"
#include "engine/EngineOptions.h"
#include "search/QueryMessage.h"

#include <optional>
#include <string>
#include <vector>

namespace morvane::cli {

// The window or daemon that runs on these folders and drives, asked over the query socket
// without building an engine here (that is what makes a search through it fast).
// Nothing, with *noProgram set, when none runs; nothing with the reason in *note when one
// runs and did not answer.
std::optional<QueryAnswer> askRunningProgram(const EngineOptions& options, const QueryRequest& request,
                                             std::string* note, bool* noProgram);

// The rows of a search from the running program, when one runs and answers. When one runs and
// did not answer (busy, failed), says so on standard error ("searching without the running
// program: ...") and sets *failed: the caller searches by itself.
std::optional<std::vector<FileDataRecord>> rowsFromRunningProgram(const EngineOptions& options, const std::string& query,
                                                                  const FilterState& filters,
                                                                  const SearchSources& sources, bool* failed);

}  // namespace morvane::cli
