/*
 * Runs morvane-cli through test::runCli for its basic behaviour. This covers version and help,
 * settings shared through Setting.ini, usage errors with messages, global options in any position,
 * drive checks, escaping of control characters, and word extraction. The text that runCli returns
 * contains the error messages as well, and the checks below rely on finding them there. Each test
 * uses a fresh home folder, so settings do not carry over from one test to another.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morvane {
namespace {

std::string cli(const test::TempDir& home, const std::string& args, int* status) {
  return test::runCli(home, args, status);
}

TEST(Cli, VersionAndHelp) {
  int status = -1;
  // This runs without --home; --version prints only the name and version line.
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
  // The setting is stored as a section named after the key, with CRLF line ends. get finds it even
  // when the key is given in lower case.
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
      {"nosuchcommand", "unknown command \"nosuchcommand\""},
      {"settings set OnlyKey", "VALUE"},
  };
  // Each misuse must exit non-zero, and its message must appear in the output.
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

// Global options are read anywhere on the line; a drive that is no folder is an error.
TEST(Cli, GlobalOptionsAnywhereAndDrivesMustBeFolders) {
  test::TempDir home, tree;
  const std::string file = tree.write("docs/fox.txt", "x");
  // The blanks on both sides let the drive option be placed before, after or between the other
  // arguments, as the rows below do.
  const std::string drive = " --drive " + tree.path() + " ";
  struct Row {
    std::string args;
    int status;
    std::string output;  // found in the output
  } rows[] = {
      {drive + "--json search fox", 0, "\"filePath\":\"" + file + "\""},
      {"search --json fox" + drive, 0, "\"filePath\":\"" + file + "\""},
      {"search fox" + drive, 0, "file\t" + file + "\t"},
      {"search" + drive + "fox", 0, "1 rows\n"},
      {"--drive '' search fox", 1, "empty name"},
      {"search fox --drive /nonexistent-morvane-drive", 1, "/nonexistent-morvane-drive"},
      {"catalogue --drive " + file, 1, "not a folder"},
  };
  for (const auto& r : rows) {
    int status = -1;
    const std::string out = cli(home, r.args, &status);
    EXPECT_EQ(status, r.status) << r.args << ": " << out;
    EXPECT_NE(out.find(r.output), std::string::npos) << r.args << ": " << out;
  }
}

// A file name holding a tab, a newline or ESC keeps to its one line and column, escaped.
TEST(Cli, PrintedNamesHaveControlCharactersEscaped) {
  test::TempDir home, tree;
  // The name holds a tab, ESC, a newline and a backslash. In the printed form they become \t,
  // \x1B, \n and a doubled backslash.
  tree.write("a\tb\x1b[31m\nfox\\.txt", "x");
  const std::string escaped = tree.path() + "/a\\tb\\x1B[31m\\nfox\\\\.txt";
  int status = -1;
  const std::string listed = cli(home, "--drive " + tree.path() + " catalogue --list", &status);
  EXPECT_EQ(status, 0);
  // No raw ESC byte may reach the output, in either the catalogue listing or the search result.
  EXPECT_EQ(listed.find('\x1b'), std::string::npos);
  EXPECT_NE(listed.find("file\t" + escaped + "\t1 Byte\t"), std::string::npos) << listed;
  const std::string found = cli(home, "--drive " + tree.path() + " search fox", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(found.find('\x1b'), std::string::npos);
  // rfind with position 0 returning 0 means the search output begins with this row.
  EXPECT_EQ(found.rfind("file\t" + escaped + "\t1 Byte\t", 0), 0u) << found;
  EXPECT_NE(found.find("\n1 rows\n"), std::string::npos) << found;
}

// An error message that names a path holding ESC or a newline keeps to its one line, escaped.
TEST(Cli, ErrorMessagesHaveControlCharactersEscaped) {
  test::TempDir home, tree;
  int status = -1;
  // The single quotes make the shell pass the ESC and newline to the program inside one argument.
  const std::string out = cli(home, "--drive '" + tree.path() + "/no\x1b[31m\nmorvane: pe' search fox", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_NE(out.find("cannot use drive " + tree.path() + "/no\\x1B[31m\\nmorvane: pe: "), std::string::npos) << out;
  // With the newline escaped, the whole output holds just one newline: the one that ends the error
  // message.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(Cli, ExtractWordsPrintsDistinctLowerCaseWords) {
  test::TempDir home;
  // "Hello hello" gives hello once, because words are lower-cased and deduplicated. The hyphen
  // splits e-mail into e and mail, digits form a word, and the accented word comes out as cafe.
  const auto file = home.write("w.txt", "Hello hello WORLD e-mail 2012 caf\xc3\xa9\n");
  int status = -1;
  EXPECT_EQ(cli(home, "extract --words " + file, &status), "hello\nworld\ne\nmail\n2012\ncafe\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace morvane
