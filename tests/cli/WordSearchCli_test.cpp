// Content search through the real programs: files indexed by `index build`, a changed file
// taken up by the daemon's start-up check and a new one by its change monitor, queries run by
// `search`, all under the one word rule.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

namespace morvane {
namespace {

struct CliDrive {
  test::TempDir dir;
  std::string run(const std::string& args, int* status) const {
    return test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + dir.file("home") +
                                " --data " + dir.file("data") + " --drive " + dir.path() + " " + args + " 2>&1",
                            status);
  }
  // The names of the files a content search lists.
  std::set<std::string> found(const std::string& query) const {
    int status = -1;
    const std::string out = run("search --mode content '" + query + "'", &status);
    EXPECT_EQ(status, 0) << out;
    std::set<std::string> names;
    const std::string prefix = dir.file("docs") + "/";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
      const size_t start = at + prefix.size();
      names.insert(out.substr(start, out.find('\t', start) - start));
    }
    return names;
  }
};

using Names = std::set<std::string>;

TEST(WordSearchCli, QueriesFindWordsOfEveryScript) {
  CliDrive d;
  d.dir.write("docs/a.txt", "Résumé of the candidate");
  d.dir.write("docs/b.txt", "my resume, attached");
  d.dir.write("docs/c.txt", "budget 2024 report");
  d.dir.write("docs/d.txt", "全文搜索引擎");
  d.dir.write("docs/e.txt", "搜索 and 引擎 apart");
  d.dir.write("docs/f.txt", "STRASSE und Weg");
  int status = -1;
  const std::string built = d.run("index build --scope " + d.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << built;

  const struct {
    const char* query;
    Names files;
  } rows[] = {
      {"résumé", {"a.txt", "b.txt"}},
      {"RESUME ", {"a.txt", "b.txt"}},
      {"2024", {"c.txt"}},
      {"搜索", {"d.txt", "e.txt"}},
      {"文搜索引", {"d.txt"}},
      {"Straße", {"f.txt"}},
      {"strasse weg", {"f.txt"}},
      {"résumé 2024", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(d.found(r.query), r.files) << r.query;

  // The daemon's start-up check reads a file changed while nothing watched, and its change
  // monitor enters a file written while it runs.
  d.dir.write("docs/c.txt", "Привет, мир: budget 2025");
  const std::string log = d.dir.file("daemon.log");
  const std::string pid = d.run("daemon > " + log + " 2>&1 & echo $!", &status);
  const int id = std::stoi(pid);
  for (int i = 0; i < 500 && test::readFile(log).find("running") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  d.dir.write("docs/g.txt", "Καλημέρα κόσμε");
  const auto eventually = [&](const std::string& query, const Names& files) {
    for (int i = 0; i < 300 && d.found(query) != files; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(d.found(query), files) << query;
  };
  eventually("καλημερα", {"g.txt"});
  eventually("ПРИВЕТ", {"c.txt"});
  EXPECT_EQ(d.found("2024"), Names{});
  ::kill(id, SIGINT);
  for (int i = 0; i < 500 && test::processAlive(id); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(test::processAlive(id));
}

}  // namespace
}  // namespace morvane
