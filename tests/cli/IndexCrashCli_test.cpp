#include "support/CliDrive.h"
#include "support/IndexInvariants.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace morvane {
namespace {

// The real program, killed at random moments while it builds or adds, on a small drive. After
// every kill the stored index must load whole and keep its promises (IndexInvariants): the old
// index or the new one, or a paused one with its resume record, and never a listed file
// without its words.
struct CrashDrive : test::CliDrive {
  int run(const std::string& args) const {
    int status = -1;
    CliDrive::run(args + " > /dev/null", &status);
    return status;
  }
  pid_t spawn(const std::string& args) const { return CliDrive::spawn(args, dir.file("cmd.log")); }
  size_t expectConsistent() const {
    return test::expectStoredIndexConsistent(data(), home() + "/Setting.ini", test::textOf, test::textOf);
  }
};

using test::wordOf;

void waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(IndexCrashCli, KilledBuildsLeaveTheOldIndexOrAResumableOne) {
  CrashDrive d;
  // Texts long enough that the slowest speed spreads the word pass over the whole kill window.
  std::string filler;
  for (unsigned i = 0; i < 120; ++i) filler += " " + wordOf(i * 3);
  for (unsigned k = 0; k < 40; ++k)
    d.dir.write("docs/f" + std::to_string(k) + ".txt", "common " + wordOf(k * 7 + 3) + " " + wordOf(k) + "x" + filler);
  const std::string build = "index build --speed 0 --scope " + d.dir.file("docs") + " --types .txt";
  ASSERT_EQ(d.run(build), 0);
  std::mt19937 rng(14);
  int resumed = 0;
  for (unsigned round = 0; round < 24; ++round) {
    d.dir.write("docs/n" + std::to_string(round) + ".txt", "fresh " + wordOf(1000 + round));
    pid_t pid = d.spawn(build);
    if (round % 3 == 0) {
      // Every third round asks for a pause once the build holds the data folder (and Ctrl-C
      // pauses it), and kills during or after the pause's save.
      const std::string lock = d.data() + "/Morvane/IndexWriter.lock";
      for (int i = 0; i < 1000 && test::textOf(lock).find(std::to_string(pid) + " ") != 0; ++i) ::usleep(5000);
      ::usleep(rng() % 300000);
      ::kill(pid, SIGINT);
      ::usleep(rng() % 600000);
    } else {
      ::usleep(rng() % 600000);
    }
    ::kill(pid, SIGKILL);
    waitFor(pid);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_GE(d.expectConsistent(), 40u) << "the old index was lost";
    const std::string settings = test::textOf(d.home() + "/Setting.ini");
    if (settings.find("CurrentIndexFiles=/") != std::string::npos) {
      ASSERT_EQ(d.run("index resume"), 0) << test::textOf(d.dir.file("cmd.log"));
      EXPECT_GE(d.expectConsistent(), 40u);
      ++resumed;
    }
  }
  // The last build completes: every file has its words.
  ASSERT_EQ(d.run(build), 0);
  EXPECT_EQ(d.expectConsistent(), 40u + 24u);
  std::cout << "resumed after " << resumed << " of 24 kills\n";
}

TEST(IndexCrashCli, KilledAddsListNoFileWithoutItsWords) {
  CrashDrive d;
  d.dir.write("docs/a.txt", "alpha");
  ASSERT_EQ(d.run("index build --scope " + d.dir.file("docs") + " --types .txt"), 0);
  std::mt19937 rng(15);
  size_t listed = 1;
  for (unsigned round = 0; round < 30; ++round) {
    const std::string path = d.dir.write("added/a" + std::to_string(round) + ".txt",
                                         "added " + wordOf(500 + round) + " " + wordOf(round * 13));
    pid_t pid = d.spawn("index add " + path);
    ::usleep(rng() % 250000);
    ::kill(pid, SIGKILL);
    waitFor(pid);
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t now = d.expectConsistent();
    EXPECT_GE(now, listed);
    listed = now;
  }
}

}  // namespace
}  // namespace morvane
