#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

std::string cli(const test::TempDir& home, const std::string& args, int* status) {
  return test::runCli(home, args, status);
}

TEST(Cli, VersionAndHelp) {
  int status = -1;
  EXPECT_EQ(test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --version", &status),
            "Morvane 1.2.5\n");
  EXPECT_EQ(status, 0);
  auto help = test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("settings"), std::string::npos);
}

TEST(Cli, SettingsGetAndSetShareTheFile) {
  test::TempDir home;
  int status = -1;
  cli(home, "settings set SearchMode FileContent", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::readFile(home.file("Setting.ini")), "[SearchMode]\r\nSearchMode=FileContent\r\n");
  EXPECT_EQ(cli(home, "settings get searchmode", &status), "FileContent\n");
  EXPECT_EQ(status, 0);
}

TEST(Cli, BadUseFailsWithAMessage) {
  test::TempDir home;
  struct Row {
    const char* args;
    const char* message;
  } rows[] = {
      {"settings get Missing", "\"Missing\" is not set"},
      {"settings", "subcommand is required"},
      {"nosuchcommand", "subcommand is required"},
      {"settings set OnlyKey", "VALUE"},
  };
  for (const auto& r : rows) {
    int status = 0;
    auto out = cli(home, r.args, &status);
    EXPECT_NE(status, 0) << r.args;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.args << ": " << out;
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(Cli, ExtractWordsPrintsDistinctLowerCaseWords) {
  test::TempDir home;
  const auto file = home.write("w.txt", "Hello hello WORLD e-mail 2012 caf\xc3\xa9\n");
  int status = -1;
  EXPECT_EQ(cli(home, "extract --words " + file, &status), "hello\nworld\ne\nmail\n2012\ncafe\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace morvane
