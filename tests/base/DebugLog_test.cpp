#include "base/DebugLog.h"
#include "base/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
namespace {

using test::readFile;
using test::TempDir;

TEST(DebugLog, StartReplacesTheLogWithOneLine) {
  TempDir dir;
  const auto path = dir.write("DebugLog.txt", "old line\r\nanother\r\n");
  DebugLog log(path);
  log.start();
  const auto text = readFile(path);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[[0-9-]+ [0-9:]+\] program start\r\n)")))
      << text;
}

TEST(DebugLog, WriteStartsAMissingLogThenAppends) {
  TempDir dir;
  DebugLog log(dir.file("DebugLog.txt"));
  log.write("catalogue failed");
  log.write("index check failed");
  const auto lines = splitLines(readFile(dir.file("DebugLog.txt")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with("] program start"));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\]  catalogue failed)")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[\d\d:\d\d:\d\d\]  index check failed)")))
      << lines[2];
}

TEST(DebugLog, ConcurrentWritersKeepWholeLines) {
  TempDir dir;
  DebugLog log(dir.file("DebugLog.txt"));
  log.start();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.write("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  const auto text = readFile(dir.file("DebugLog.txt"));
  const auto lines = splitLines(text);
  ASSERT_EQ(lines.size(), 801u);
  std::regex form(R"(\[\d\d:\d\d:\d\d\]  thread \d line \d+)");
  for (size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(std::regex_match(lines[i], form)) << lines[i];
}

// Everything below `root`, each entry with whether it is a folder: what a dropped write must
// leave as it was.
std::vector<std::string> listTree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out.push_back(e.path().string() + (e.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

// A log that cannot be written: start and write return as if nothing happened and leave the
// disk as it was, and once the obstacle is gone the next write starts the log afresh, so a
// failure never leaves the log broken for the rest of the run.
struct UnwritableCase {
  const char* name;
  const char* logName;  // below the temporary folder
  std::function<void(const TempDir&)> block, unblock;
};

TEST(DebugLog, UnwritableLogDoesNotDisturbTheCaller) {
  const std::vector<UnwritableCase> cases = {
      {"folder missing", "missing/DebugLog.txt", [](const TempDir&) {},
       [](const TempDir& d) { std::filesystem::create_directory(d.file("missing")); }},
      {"path is a folder", "DebugLog.txt",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("DebugLog.txt")); },
       [](const TempDir& d) { std::filesystem::remove(d.file("DebugLog.txt")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.block(dir);
    const auto before = listTree(dir.path());
    DebugLog log(dir.file(c.logName));
    EXPECT_NO_THROW(log.start());
    EXPECT_NO_THROW(log.write("nobody will read this"));
    EXPECT_EQ(listTree(dir.path()), before);

    c.unblock(dir);
    log.write("written later");
    const auto lines = splitLines(readFile(dir.file(c.logName)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("] program start")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("]  written later")) << lines[1];
  }
}

}  // namespace
}  // namespace morvane
