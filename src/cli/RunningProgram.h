#pragma once

#include "cli/CliContext.h"
#include "search/QueryMessage.h"

#include <optional>
#include <string>

namespace morvane::cli {

// The window or daemon that runs on this command's folders and drives, asked over the query
// socket without building an engine here (that is what makes a search through it fast).
// Nothing, with *noProgram set, when none runs; nothing with the reason in *note when one
// runs and did not answer.
std::optional<QueryAnswer> askRunningProgram(const CliContext& ctx, const QueryRequest& request, std::string* note,
                                             bool* noProgram);

}  // namespace morvane::cli
