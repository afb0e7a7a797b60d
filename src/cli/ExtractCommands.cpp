#include "cli/CliContext.h"
#include "index/Tokenizer.h"

#include <filesystem>
#include <iostream>

namespace morvane::cli {
namespace {

void setupExtract(CLI::App& app, CliContext& ctx) {
  auto* extract =
      app.add_subcommand("extract", "print the text of each FILE as the program reads it");
  auto files = std::make_shared<std::vector<std::string>>();
  extract->add_option("FILE", *files, "files to read")->required();
  auto words = std::make_shared<bool>(false);
  extract->add_flag("--words", *words, "print the distinct words of each file, one per line");
  extract->callback([&ctx, files, words] {
    ctx.action = [&ctx, files, words] {
      int status = 0;
      for (const auto& file : *files) {
        std::error_code ec;
        // The engine reads a missing file as empty text; on the command line that is a mistake.
        if (!std::filesystem::is_regular_file(file, ec)) {
          std::cout.flush();
          status = fail("no such file: " + file);
          continue;
        }
        const std::string text = ctx.engine().extractor().ReadFileContent(file);
        if (!*words) {
          std::cout << text;
          continue;
        }
        // Speed 2: no pauses, as when the index builder runs at full speed.
        static const std::atomic<int> fullSpeed{2};
        for (const auto& w : GetDistinctWords(text, {nullptr, &fullSpeed})) std::cout << w << '\n';
      }
      std::cout.flush();
      return std::cout ? status : 1;
    };
  });
}

const CommandRegistration registration("extract", setupExtract);

}  // namespace
}  // namespace morvane::cli
