/*
 * Runs the CLI's scan command, a content search over folders limited to chosen file types. The
 * test compares its tab-separated rows and row count, or its JSON, against values built from the
 * files' own stat data. Bad arguments must fail with a message.
 */
#include "base/DosDateTime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>


namespace morvane {
namespace {

TEST(ScanCli, PrintsRowsAsTextOrJson) {
  test::TempDir home, dir;
  const std::string root = dir.path() + "/";
  const auto a = dir.write("a/notes.txt", "intro\nannual REPORT 2011\n");
  const auto md = dir.write("b/other.md", "report in markdown\n");
  dir.write("c.txt", "no match\n");
  // Builds the expected row from the file itself. It holds the type "content", the path, the size
  // in bytes with " Byte", the local modification time to the minute, and the matching line.
  auto rowOf = [](const std::string& path, const std::string& line) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    const auto t = localDateTimeOf(st.st_mtime);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return "content\t" + path + "\t" + std::to_string(st.st_size) + " Byte\t" + date + "\t" + line + "\n";
  };
  const std::string row = rowOf(a, "annual REPORT 2011");
  int status = -1;
  // Types as the type box takes them: with or without the dot, any case; stdout not a terminal,
  // so no progress line.
  EXPECT_EQ(test::runCli(home, "scan --text ' report ' --types TXT,.Rtf " + dir.path(), &status), row + "1 rows\n");
  EXPECT_EQ(status, 0);
  // Folder b is given before a, so its row comes first.
  EXPECT_EQ(test::runCli(home, "scan --text report --types .txt,.md " + root + "b " + root + "a", &status),
            rowOf(md, "report in markdown") + row + "2 rows\n")
      << "scope folders in the order given";
  // --json goes before the subcommand. With one match, the output parses as a single object whose
  // fields are read directly.
  const auto json = nlohmann::json::parse(test::runCli(home, "--json scan --text REPORT --types .txt " + root, &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(json["filePath"], a);
  EXPECT_EQ(json["WordStr"], "annual REPORT 2011");
  EXPECT_EQ(json["RecordType"], 3);
}

TEST(ScanCli, BadUseFailsWithAMessage) {
  test::TempDir home, dir;
  struct Row {
    std::string args;
    std::string message;
  } rows[] = {
      {"scan --text '  ' --types .txt " + dir.path(), "Enter the text to search."},
      {"scan --text x --types 'my type' " + dir.path(), "my type is not the right file type."},
      {"scan --text x --types . " + dir.path(), "Please select file types to search."},
      {"scan --text x --types .txt " + dir.path() + "/gone", "not a folder: " + dir.path() + "/gone"},
      {"scan --text x " + dir.path(), "--types is required"},
  };
  // Every case must exit nonzero, and its output must contain the given message.
  for (const Row& r : rows) {
    int status = 0;
    const auto out = test::runCli(home, r.args, &status);
    EXPECT_NE(status, 0) << r.args;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.args << ": " << out;
  }
}

}  // namespace
}  // namespace morvane
