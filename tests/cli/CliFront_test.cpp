// morvane-cli is a front (src/cli/front/) that starts morvane-cli-engine for every line it does
// not answer from a running program: each such line prints and ends exactly as the engine's.
#include "support/CliDrive.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(CliFront, EveryLineItDoesNotAnswerPrintsAndEndsAsTheEngines) {
  test::CliDrive d;
  d.dir.write("docs/alpha one.txt", "a");
  d.dir.write("docs/Alpha two.md", "bb");
  const std::string front = d.program;
  const std::string engine = std::string(MORVANE_BIN_DIR) + "/morvane-cli-engine";
  const std::string missing = d.dir.file("no such folder");
  const std::vector<std::string> lines = {
      "--help",
      "--version",
      "search --help",
      "status",
      "settings get SearchMode",
      "frobnicate",
      "serch alpha",
      "search",
      "search --mode nope alpha",
      "search --date-mode 6 --date-from yesterday alpha",
      "search --limit 0 alpha",
      "search --sort name --desc alpha",
      "--drive '" + missing + "' search alpha",
      // No program runs: the engine searches, quietly.
      "search alpha",
      "search --json --limit 1 alpha",
      "search alpha --color always",
      "search --mode content alpha",
  };
  for (const std::string& args : lines) {
    int frontStatus = -1, engineStatus = -2;
    d.program = front;
    const std::string viaFront = d.run(args, &frontStatus);
    d.program = engine;
    const std::string direct = d.run(args, &engineStatus);
    EXPECT_EQ(viaFront, direct) << args;
    EXPECT_EQ(frontStatus, engineStatus) << args << "\n" << direct;
  }
}

}  // namespace
}  // namespace morvane
