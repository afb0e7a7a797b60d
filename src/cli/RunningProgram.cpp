/*
 * Asks a program already running on the same data folders and drives to run a search over its
 * query socket. rowsFromRunningProgram builds the request and takes rows only from an Answered
 * reply; otherwise it reports why on standard error, unless no program runs.
 */
#include "cli/RunningProgram.h"

#include "engine/QueryClient.h"
#include "engine/QuerySocket.h"
#include "platform/MountTable.h"

#include <iostream>

namespace morvane::cli {

std::optional<QueryAnswer> askRunningProgram(const EngineOptions& options, const QueryRequest& request,
                                             std::string* note, bool* noProgram) {
  *noProgram = false;
  const DataFolders folders = DataFolders::fromEnvironment(options.home, options.data);
  const std::string path = querySocketPath(folders, catalogueDrives(options.drives), note);
  // With no socket path the result is nothing while noProgram stays false, so the caller reports
  // the note and searches by itself.
  if (path.empty()) return std::nullopt;
  // Long enough for a search over every entry of a large catalogue, plus the wait of a
  // program that is still loading.
  return morvane::askRunningProgram(path, request, std::chrono::minutes(5), note, noProgram);
}

std::optional<std::vector<FileDataRecord>> rowsFromRunningProgram(const EngineOptions& options, const std::string& query,
                                                                  const FilterState& filters,
                                                                  const SearchSources& sources, bool* failed) {
  *failed = false;
  QueryRequest request;
  request.query = query;
  request.filters = filters;
  request.sources = sources;
  std::string note;
  bool noProgram = false;
  auto answer = askRunningProgram(options, request, &note, &noProgram);
  if (answer && answer->outcome == QueryAnswer::Outcome::Answered) return std::move(answer->rows);
  // The reason of any other outcome replaces the note printed below.
  if (answer) note = answer->reason;
  // When no program runs, the fallback is silent and *failed stays false.
  if (!noProgram) {
    std::cerr << "morvane-cli: searching without the running program: " << note << std::endl;
    *failed = true;
  }
  return std::nullopt;
}

}  // namespace morvane::cli
