#include "cli/CliContext.h"

#include <filesystem>
#include <iostream>

namespace morvane::cli {
namespace {

void setupExtract(CLI::App& app, CliContext& ctx) {
  auto* extract =
      app.add_subcommand("extract", "print the text of each FILE as the program reads it");
  auto files = std::make_shared<std::vector<std::string>>();
  extract->add_option("FILE", *files, "files to read")->required();
  extract->callback([&ctx, files] {
    ctx.action = [&ctx, files] {
      int status = 0;
      for (const auto& file : *files) {
        std::error_code ec;
        // The engine reads a missing file as empty text; on the command line that is a mistake.
        if (!std::filesystem::is_regular_file(file, ec)) {
          std::cout.flush();
          status = fail("no such file: " + file);
          continue;
        }
        std::cout << ctx.engine().extractor().ReadFileContent(file);
      }
      std::cout.flush();
      return std::cout ? status : 1;
    };
  });
}

const CommandRegistration registration("extract", setupExtract);

}  // namespace
}  // namespace morvane::cli
