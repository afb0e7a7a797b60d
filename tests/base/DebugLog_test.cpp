#include "base/DebugLog.h"
#include "base/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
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
  const auto lines = splitLines(readFile(dir.file("DebugLog.txt")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] program start"));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\]  catalogue failed)")))
      << lines[1];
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

TEST(DebugLog, UnwritableLogDoesNotDisturbTheCaller) {
  DebugLog log("/nonexistent-folder/DebugLog.txt");
  log.start();
  log.write("nobody will read this");
  SUCCEED();
}

}  // namespace
}  // namespace morvane
