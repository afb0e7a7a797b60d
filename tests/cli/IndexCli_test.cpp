/*
 * Checks index stats and index words against a stored index written by hand into the data folder,
 * so no build runs. FileIndex/file.txt gives one path per line, numbered by its position. Each
 * WordIndex/N.txt holds lines of a word followed by the numbers of the files that contain it. In
 * these fixtures each bucket N holds words of N characters.
 */
#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

std::string cli(const test::TempDir& home, const std::string& args, int* status) {
  return test::runCli(home, args, status);
}

TEST(IndexCli, StatsAndWords) {
  test::TempDir home;
  int status = -1;
  EXPECT_NE(cli(home, "index stats", &status).find("no stored index"), std::string::npos);
  EXPECT_NE(status, 0);

  const std::string root = home.path() + "/data/Morvane/";
  // The "@@@" line counts as a removed file, which gives "files: 3 (1 removed)". Postings add up
  // to 5: fox 2, fog 1, foxes 1 and horse 1. Bucket 3 has 2 words and the one empty line.
  home.write("data/Morvane/FileIndex/file.txt", "/x/a.txt\r\n@@@\r\n/x/c.txt\r\n");
  home.write("data/Morvane/WordIndex/3.txt", "fox|1|2\r\n\r\nfog|3\r\n");
  home.write("data/Morvane/WordIndex/5.txt", "foxes|3\r\nhorse|1\r\n");

  auto out = cli(home, "index stats", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("files: 3 (1 removed)"), std::string::npos) << out;
  EXPECT_NE(out.find("bucket 3: 2 words, 1 empty lines"), std::string::npos) << out;
  EXPECT_NE(out.find("postings: 5"), std::string::npos) << out;

  // The prefix is lower-cased, and matches are gathered across buckets 3 and 5.
  EXPECT_EQ(cli(home, "index words FOX", &status), "fox|1|2\nfoxes|3\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cli(home, "--json index words foxe", &status),
            "{\"bucket\":5,\"files\":[{\"number\":3,\"path\":\"/x/c.txt\"}],\"line\":1,\"word\":\"foxes\"}\n");
  // A prefix that contains a blank is refused.
  cli(home, "index words 'f x'", &status);
  EXPECT_NE(status, 0) << "a prefix of two words";
}

TEST(IndexCli, WordsOfAnyScript) {
  test::TempDir home;
  home.write("data/Morvane/FileIndex/file.txt", "/x/a.txt\r\n/x/b.txt\r\n");
  home.write("data/Morvane/WordIndex/2.txt", "搜索|2\r\n");
  home.write("data/Morvane/WordIndex/3.txt", "x86|1\r\n");
  home.write("data/Morvane/WordIndex/6.txt", "resume|1|2\r\nпривет|2\r\n");
  const struct {
    const char* prefix;
    const char* lines;
  } rows[] = {{"Résumé", "resume|1|2\n"}, {"ПРИВ", "привет|2\n"}, {"搜", "搜索|2\n"}, {"X8", "x86|1\n"}};
  for (const auto& r : rows) {
    int status = -1;
    EXPECT_EQ(cli(home, std::string("index words '") + r.prefix + "'", &status), r.lines) << r.prefix;
    EXPECT_EQ(status, 0) << r.prefix;
  }
}

}  // namespace
}  // namespace morvane
