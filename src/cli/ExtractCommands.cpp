#include "cli/CliContext.h"

#include <iostream>

namespace morvane::cli {
namespace {

void setupExtract(CLI::App& app, CliContext& ctx) {
  auto* extract = app.add_subcommand("extract", "print the text of each FILE as the program reads it");
  auto files = std::make_shared<std::vector<std::string>>();
  extract->add_option("FILE", *files, "files to read")->required();
  extract->callback([&ctx, files] {
    ctx.action = [&ctx, files] {
      for (const auto& file : *files) std::cout << ctx.engine().extractor().ReadFileContent(file);
      std::cout.flush();
      return std::cout ? 0 : 1;
    };
  });
}

const CommandRegistration registration("extract", setupExtract);

}  // namespace
}  // namespace morvane::cli
