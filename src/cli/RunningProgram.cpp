#include "cli/RunningProgram.h"

#include "engine/QueryClient.h"
#include "engine/QuerySocket.h"

namespace morvane::cli {

std::optional<QueryAnswer> askRunningProgram(const CliContext& ctx, const QueryRequest& request, std::string* note,
                                             bool* noProgram) {
  *noProgram = false;
  const DataFolders folders = DataFolders::fromEnvironment(ctx.options.home, ctx.options.data);
  const std::string path = querySocketPath(folders, catalogueDrives(ctx.options.drives), note);
  if (path.empty()) return std::nullopt;
  // Long enough for a search over every entry of a large catalogue, plus the wait of a
  // program that is still loading.
  return morvane::askRunningProgram(path, request, std::chrono::minutes(5), note, noProgram);
}

}  // namespace morvane::cli
