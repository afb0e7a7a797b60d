/*
 * Checks SettingsFile against a private-profile style INI file. read looks up a key in a section,
 * get and set use a section named like the key, and write adds or replaces a key in a given
 * section. Reads tolerate differences of case, blanks, line ends and junk lines, and an empty
 * value reads as absent. Writes rewrite the whole file with CRLF line ends and keep every other
 * line. The tests also check that concurrent writers, and a writer killed mid-write, never lose
 * what the file held.
 */
#include "base/SettingsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace morvane {
namespace {

using test::readFile;
using test::TempDir;

struct ReadCase {
  const char* name;
  const char* fileText;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, ReadsAsAPrivateProfileDoes) {
  TempDir dir;
  const auto& c = GetParam();
  SettingsFile settings(dir.write("Setting.ini", c.fileText));
  EXPECT_EQ(settings.read(c.section, c.key), c.expected);
}

// The case name becomes the test name, so names use only letters, digits and underscores, as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    ::testing::Values(
        ReadCase{"crlf", "[SearchMode]\r\nSearchMode=FileContent\r\n", "SearchMode", "SearchMode",
                 "FileContent"},
        ReadCase{"lf_written_by_hand", "[SearchMode]\nSearchMode=FileName\n", "SearchMode",
                 "SearchMode", "FileName"},
        ReadCase{"section_and_key_case", "[searchmode]\nSEARCHMODE=FileName\n", "SearchMode",
                 "SearchMode", "FileName"},
        ReadCase{"blanks_around_names", "[ SearchMode ]\n  SearchMode = FileName  \n",
                 "SearchMode", "SearchMode", "FileName"},
        ReadCase{"empty_value_is_absent", "[ExitTime]\r\nExitTime=\r\n", "ExitTime", "ExitTime",
                 std::nullopt},
        ReadCase{"key_in_other_section", "[Other]\r\nExitTime=5\r\n", "ExitTime", "ExitTime",
                 std::nullopt},
        ReadCase{"first_of_duplicates", "[A]\nA=1\nA=2\n", "A", "A", "1"},
        ReadCase{"value_keeps_equals_and_quotes", "[L]\nL=\"a b\"|c=d\n", "L", "L",
                 "\"a b\"|c=d"},
        ReadCase{"junk_lines_ignored", "garbage\n[A]\nnot a pair\nA=x\n", "A", "A", "x"},
        ReadCase{"no_final_line_end", "[A]\r\nA=last", "A", "A", "last"},
        ReadCase{"non_house_section", "[CurrentIndexFiles]\r\nCurrentIndexFiles=/a\r\nProgress=7\r\n",
                 "CurrentIndexFiles", "Progress", "7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, MissingFileReadsAbsentAndFirstWriteCreatesIt) {
  TempDir dir;
  SettingsFile settings(dir.file("Setting.ini"));
  EXPECT_EQ(settings.get("ExitTime"), std::nullopt);
  ASSERT_TRUE(settings.set("ExitTime", "123"));
  // The first write creates the file, holding the key's own section, with CRLF line ends.
  EXPECT_EQ(readFile(dir.file("Setting.ini")), "[ExitTime]\r\nExitTime=123\r\n");
}

TEST(SettingsFile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
  TempDir dir;
  const std::string path = dir.write("Setting.ini",
                                     "; written by hand\n[a]\nA=1\nother=keep\n\n[B]\nB=2\n");
  SettingsFile settings(path);
  ASSERT_TRUE(settings.set("A", "one"));
  // Every line comes back with CRLF, the hand comment and LF endings included, and only A's value
  // changes; the lower-case section header is kept as it was.
  EXPECT_EQ(readFile(path), "; written by hand\r\n[a]\r\nA=one\r\nother=keep\r\n\r\n[B]\r\nB=2\r\n");
  ASSERT_TRUE(settings.set("C", "3"));
  ASSERT_TRUE(settings.write("B", "extra", "x"));
  // A new key in an existing section goes after that section's last key, while a new section goes
  // at the end of the file.
  EXPECT_EQ(readFile(path),
            "; written by hand\r\n[a]\r\nA=one\r\nother=keep\r\n\r\n[B]\r\nB=2\r\nextra=x\r\n"
            "[C]\r\nC=3\r\n");
}

TEST(SettingsFile, ValueWithLineBreakCannotInjectAKey) {
  TempDir dir;
  SettingsFile settings(dir.file("Setting.ini"));
  ASSERT_TRUE(settings.set("A", "x\r\n[NetworkStatus]\r\nNetworkStatus=Off"));
  EXPECT_EQ(settings.get("NetworkStatus"), std::nullopt);
  // Each CR and LF in a value becomes a space, so the value stays on one line and cannot start a
  // section or key of its own.
  EXPECT_EQ(settings.get("A"), "x  [NetworkStatus]  NetworkStatus=Off");
}

TEST(SettingsFile, UnwritableFolderFailsAndLeavesNothing) {
  SettingsFile settings("/nonexistent-folder/Setting.ini");
  // set reports failure when the folder does not exist, and nothing is left to read back.
  EXPECT_FALSE(settings.set("A", "1"));
  EXPECT_EQ(settings.get("A"), std::nullopt);
}

TEST(SettingsFile, ConcurrentWritersNeverLoseKeys) {
  TempDir dir;
  const std::string path = dir.file("Setting.ini");
  SettingsFile shared(path);
  // The writers are split across two objects, so keys survive only if the protection holds across
  // objects and not just within one.
  SettingsFile secondObject(path);  // another object on the same file, as a second window would
  constexpr int kThreads = 6, kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      SettingsFile& s = t % 2 ? shared : secondObject;
      for (int k = 0; k < kKeys; ++k) s.set("K" + std::to_string(t) + "_" + std::to_string(k), std::to_string(k));
    });
  }
  for (auto& th : threads) th.join();
  SettingsFile reader(path);
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(reader.get("K" + std::to_string(t) + "_" + std::to_string(k)), std::to_string(k));
}

TEST(SettingsFile, InterruptedWriterLeavesOldFileWhole) {
  // A child writes in a loop and is killed at random moments; the file must always parse with
  // every key that was there before.
  TempDir dir;
  const std::string path = dir.file("Setting.ini");
  SettingsFile settings(path);
  ASSERT_TRUE(settings.set("Keep", "yes"));
  for (int round = 0; round < 20; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SettingsFile child(path);
      // The child loops until it is killed, so the kill can land at any point of a write.
      for (int i = 0;; ++i) child.set("Counter", std::string(1000, 'a' + i % 26));
    }
    ::usleep(2000 + round * 500);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(settings.get("Keep"), "yes") << "round " << round;
    auto counter = settings.get("Counter");
    if (counter) {
      // Whenever the kill lands, the file must hold either the old value or a complete new one,
      // never a partial one.
      EXPECT_EQ(counter->size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace morvane
