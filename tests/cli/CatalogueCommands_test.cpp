/*
 * Runs the built morvane-cli against a temporary folder tree and checks the catalogue command.
 * With --list it prints one row per entry, and with --json each row is one JSON object per line;
 * without --list it prints a summary of counts. The second test writes catalogue settings through
 * the same binary and then lists again. Each test gets its own --home and --data folders, so
 * settings written in one test never reach another. Within a test the written settings persist
 * from one call to the next, which the second test depends on.
 */
#include "base/DosDateTime.h"
#include "base/FileDataRecord.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <sstream>

namespace morvane {
namespace {

// Standard error is thrown away, so the returned text is standard output only, and *status
// receives the program's exit status.
std::string cli(const test::TempDir& home, const std::string& args, int* status) {
  return test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + home.path() +
                              " --data " + home.path() + "/data " + args + " 2>/dev/null",
                          status);
}

TEST(CatalogueCommand, ListsFilesThenFoldersAsJsonRows) {
  test::TempDir home, tree;
  tree.write("top.txt", "12345");
  tree.write("docs/inner.txt", "");
  // The .git folder is hidden, so by default it is left out of the walk; that leaves three rows:
  // top.txt, docs/inner.txt and the docs folder itself.
  tree.write(".git/skipped.txt", "");
  // Both the access and modification times are set to one fixed second, so FileDate1 can be
  // compared with dosDateTimeOf of that same value.
  struct timeval tv[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimes(tree.file("top.txt").c_str(), tv);
  int status = -1;
  std::istringstream lines(cli(home, "--json --drive " + tree.path() + " catalogue --list", &status));
  EXPECT_EQ(status, 0);
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(rows.size(), 3u);
  // Once the first folder row has been seen, any later file row fails the order check.
  bool seenFolder = false;
  for (const auto& r : rows) {
    // The keys of search --json, for the same things.
    const bool folder = r["RecordType"] == kFolderNameRow;
    EXPECT_TRUE(folder || r["RecordType"] == kFileNameRow) << r;
    EXPECT_FALSE(seenFolder && !folder) << "files come first";
    seenFolder = seenFolder || folder;
    if (r["filePath"] == tree.file("top.txt")) {
      EXPECT_EQ(r["Size1"], 5);
      EXPECT_EQ(r["FileDate1"], dosDateTimeOf(1600000000));
    }
  }
  // docs is the only folder, so it must be the last row.
  EXPECT_EQ(rows.back()["filePath"], tree.file("docs"));

  auto summary = cli(home, "--drive " + tree.path() + " catalogue", &status);
  EXPECT_EQ(status, 0);
  // The three entries counted here include the one folder.
  EXPECT_NE(summary.find("entries: 3\nfolders: 1\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("bytes per entry: "), std::string::npos);
}

// The settings choose what the walk leaves out, for every program that catalogues.
TEST(CatalogueCommand, SettingsLetHiddenFoldersInAndLeaveNamedFoldersOut) {
  test::TempDir home, tree;
  tree.write(".config/app.conf", "");
  tree.write("node_modules/m.js", "");
  tree.write("src/main.c", "");
  int status = -1;
  const std::string list = "--drive " + tree.path() + " catalogue --list --null";
  const std::string before = cli(home, list, &status);
  // --null ends each path with NUL, so searching for path + '\0' matches a whole listed path and
  // not just a prefix of a longer one.
  EXPECT_EQ(before.find(".config"), std::string::npos) << "by default hidden folders stay out";
  EXPECT_NE(before.find(tree.file("node_modules/m.js") + '\0'), std::string::npos) << before;
  cli(home, "settings set catalogueHiddenFolders YES", &status);
  ASSERT_EQ(status, 0);
  // The value is quoted for the shell, so the | reaches the program as part of the value instead
  // of starting a pipe.
  cli(home, "settings set catalogueExcludeFolders 'node_modules|build'", &status);
  ASSERT_EQ(status, 0);
  const std::string listed = cli(home, list, &status);
  EXPECT_NE(listed.find(tree.file(".config/app.conf") + '\0'), std::string::npos) << listed;
  EXPECT_EQ(listed.find("node_modules"), std::string::npos) << listed;
  EXPECT_NE(listed.find(tree.file("src/main.c") + '\0'), std::string::npos) << listed;
  // Any value other than YES or NO is refused with a non-zero status.
  cli(home, "settings set catalogueHiddenFolders maybe", &status);
  EXPECT_NE(status, 0) << "YES or NO only";
}

}  // namespace
}  // namespace morvane
