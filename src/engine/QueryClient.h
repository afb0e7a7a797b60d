#pragma once

#include "search/QueryMessage.h"

#include <chrono>
#include <optional>
#include <string>

namespace morvane {

// Asks the program listening at `path` (engine/QueryServer.h) one request. The answer, or
// nothing with the reason in *note; *noProgram is set when nothing listens there (no
// program runs, or one that ended left its socket), which is no failure.
std::optional<QueryAnswer> askRunningProgram(const std::string& path, const QueryRequest& request,
                                             std::chrono::milliseconds timeout, std::string* note,
                                             bool* noProgram);

}  // namespace morvane
