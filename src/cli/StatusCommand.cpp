/*
 * Prints status lines. It asks a running program with a Status query; when no program answers, it
 * builds the lines from what is stored on disk. The lines are name and value pairs, printed as one
 * JSON object with --json and as "name: value" otherwise.
 */
#include "catalogue/StoredCatalogue.h"
#include "cli/CliContext.h"
#include "cli/RunningProgram.h"
#include "engine/StatusText.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <iostream>

namespace morvane::cli {
namespace {

// What is stored on disk, for when no program runs.
QueryAnswer::StatusLines storedStatus(const CliContext& ctx) {
  QueryAnswer::StatusLines lines;
  const DataFolders folders = DataFolders::fromEnvironment(ctx.options.home, ctx.options.data);
  std::string roots;
  // The catalogue drive roots are joined with single spaces, with no leading blank.
  for (const DriveMount& d : catalogueDrives(ctx.options.drives)) roots += (roots.empty() ? "" : " ") + d.root;
  lines.emplace_back("program", "none runs");
  lines.emplace_back("drives", roots);
  const StoredCatalogueRead stored = readStoredCatalogueHeader(storedCataloguePath(folders));
  // There are three cases: a missing header reads "never", a loaded one reads its save time and
  // counts, and any other reads "unusable" with the reason.
  lines.emplace_back("catalogue saved",
                     stored.status == StoredCatalogueRead::Status::Missing ? "never"
                     : stored.loaded() ? localTimeText(stored.header.savedAt) + " (" + std::to_string(stored.header.files) +
                                             " files, " + std::to_string(stored.header.driveCount) + " drives)"
                                       : "unusable: " + stored.reason);
  lines.emplace_back("index saved", fileWrittenText(folders.fileIndexPath() + "file.txt"));
  return lines;
}

int runStatus(CliContext& ctx) {
  QueryRequest request;
  request.kind = QueryRequest::Kind::Status;
  std::string note;
  bool noProgram = false;
  QueryAnswer::StatusLines lines;
  if (auto answer = askRunningProgram(ctx.options, request, &note, &noProgram);
      answer && answer->outcome == QueryAnswer::Outcome::Answered) {
    lines = std::move(answer->status);
  } else {
    // When no program runs, nothing is said. A program that runs but gave no answer is reported,
    // and the stored status is printed anyway.
    if (!noProgram) std::cerr << "morvane-cli: the running program did not answer: " << note << std::endl;
    lines = storedStatus(ctx);
  }
  if (ctx.json) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, value] : lines) object[name] = value;
    // The replace handler makes dump substitute bytes that are not valid UTF-8 instead of
    // throwing. -1 prints the object on one line.
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const auto& [name, value] : lines) std::cout << name << ": " << value << '\n';
  }
  return 0;
}

void setupStatus(CLI::App& app, CliContext& ctx) {
  auto* cmd = app.add_subcommand("status", "what runs (window, daemon), its drives, entries, index and monitor");
  cmd->callback([&ctx] { ctx.action = [&ctx] { return runStatus(ctx); }; });
}

const CommandRegistration registration("status", setupStatus);

}  // namespace
}  // namespace morvane::cli
