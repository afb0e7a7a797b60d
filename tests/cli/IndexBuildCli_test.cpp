/*
 * Drives index build, add and resume, the daemon, and an interrupted build through the real binary
 * on a temporary drive. CliDrive places home, data and the drive in one temporary folder and
 * merges standard error into the returned text. Tests that start a background process read its pid
 * from the shell's echo $!. They wait by polling log, lock or settings files with bounded loops,
 * then stop the process with SIGINT.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace morvane {
namespace {

// home and data are subfolders of the drive folder itself, so the index data lives on the drive
// being catalogued.
struct CliDrive {
  test::TempDir dir;
  std::string options() const {
    return " --home " + dir.file("home") + " --data " + dir.file("data") + " --drive " + dir.path() + " ";
  }
  std::string run(const std::string& args, int* status) const {
    // 2>&1 puts error messages into the returned text, which the refusal checks search.
    return test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli" + options() + args + " 2>&1",
                            status);
  }
};

TEST(IndexBuildCli, BuildAddAndResume) {
  CliDrive d;
  d.dir.write("docs/a.txt", "alpha beta");
  // A real PDF under an upper-case extension: read through the PDF reader.
  d.dir.write("docs/b.PDF", test::readFile(std::string(MORVANE_FIXTURES) + "/docs/sample.pdf"));
  d.dir.write("docs/c.doc", "delta");
  d.dir.write("other/e.txt", "epsilon");
  int status = -1;
  const std::string out = d.run("index build --scope " + d.dir.file("docs") + " --types .txt,PDF", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2 files in"), std::string::npos) << out;
  // Numbers follow catalogue order; the .PDF file is of a listed type as well.
  const std::string words = d.run("index words alp", &status) + d.run("index words quarterl", &status);
  // Which file number alpha and the PDF's word get depends on catalogue order, so both orders are
  // accepted.
  EXPECT_TRUE(words == "alpha|1\nquarterly|2\n" || words == "alpha|2\nquarterly|1\n") << words;
  // The scope file names the drive path, then on a tab-indented line the scope folder relative to
  // that drive, with CRLF line ends.
  EXPECT_EQ(test::readFile(d.dir.file("home/IndexPath.txt")),
            "3|1|1|" + d.dir.path() + "\r\n\t2|2|2|docs\r\n");

  // Adding a file that is already indexed is not an error. A file outside the build scope is added
  // anyway and takes the next number, 3.
  EXPECT_EQ(d.run("index add " + d.dir.file("docs/a.txt"), &status), "File already indexed\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d.run("index add " + d.dir.file("other/e.txt"), &status), "added as file 3\n");
  EXPECT_EQ(d.run("index words eps", &status), "epsilon|3\n");
  d.run("index add " + d.dir.file("docs/missing.txt"), &status);
  // Adding a file that does not exist fails with status 1.
  EXPECT_EQ(status, 1);

  // With no paused build recorded, resume exits 1 and says so.
  const std::string resume = d.run("index resume", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(resume.find("there is no paused build to resume"), std::string::npos) << resume;
}

TEST(IndexBuildCli, BadBuildsAreRefused) {
  CliDrive d;
  d.dir.write("docs/a.txt", "alpha");
  struct Row {
    std::string args;
    const char* message;
  } rows[] = {
      {"index build --scope " + d.dir.file("docs") + " --types ,", "Index file type can not be empty."},
      {"index build --scope " + d.dir.file("none") + " --types .txt", "not a folder"},
      {"index build --scope /proc --types .txt", "not on a catalogued disk"},
      {"index build --scope " + d.dir.file("docs") + " --types .txt --speed 3", "speed"},
  };
  // Each bad build must exit non-zero and print its reason. A type list of only "," holds no type,
  // /proc is not on the drive, and speed 3 is refused.
  for (const auto& r : rows) {
    int status = 0;
    const std::string out = d.run(r.args, &status);
    EXPECT_NE(status, 0) << r.args;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.args << "\n" << out;
  }
}

// The process was started by a shell with &, so it is checked through /proc instead of being
// waited on. A state of Z after the closing parenthesis means it has exited but was not reaped,
// and it counts as gone.
bool alive(const std::string& pid) {
  struct stat st {};
  return ::stat(("/proc/" + pid).c_str(), &st) == 0 &&
         test::readFile("/proc/" + pid + "/stat").find(") Z") == std::string::npos;
}

TEST(IndexBuildCli, DaemonMakesAChangeSearchableFromTheStoredIndex) {
  CliDrive d;
  d.dir.write("docs/a.txt", "alpha");
  int status = -1;
  d.run("index build --scope " + d.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0);
  const std::string pid = test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli" + d.options() +
                                           "daemon > " + d.dir.file("daemon.log") + " 2>&1 & echo $!");
  ASSERT_FALSE(pid.empty());
  // The first output line of `echo $!` is the background daemon's pid.
  const std::string id = pid.substr(0, pid.find('\n'));
  // Changes made once the daemon watches reach the stored index.
  for (int i = 0; i < 500 && test::readFile(d.dir.file("daemon.log")).find("running") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The file is written only after the daemon logs "running" (polled for up to 500 × 20 ms), so
  // the change happens while it watches.
  d.dir.write("docs/fresh.txt", "zebra crossing");
  std::string found;
  // A content search is retried every 50 ms, up to 300 times, until the daemon's update of the
  // stored index shows fresh.txt.
  for (int i = 0; i < 300 && found.find("fresh.txt") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = d.run("search --mode content zebra", &status);
  }
  EXPECT_NE(found.find(d.dir.file("docs/fresh.txt")), std::string::npos) << found;
  ::kill(std::stoi(id), SIGINT);
  for (int i = 0; i < 500 && alive(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(alive(id));
  // After SIGINT the daemon exits and Setting.ini gains an [ExitTime] section.
  EXPECT_NE(test::readFile(d.dir.file("home/Setting.ini")).find("[ExitTime]"), std::string::npos);
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(IndexBuildCli, InterruptPausesAndResumeFinishesTheSameIndex) {
  CliDrive d;
  std::string text;
  // There are 300 words, "w" followed by one letter repeated 1 to 23 times. Each file adds its own
  // "u" plus 1 to 30 q's, so the files differ and each has many words to index.
  for (int i = 0; i < 300; ++i) text += "w" + std::string(1 + i % 23, 'a' + i % 26) + " ";
  for (int i = 0; i < 200; ++i) d.dir.write("docs/f" + std::to_string(i) + ".txt", text + "u" + std::string(i % 30 + 1, 'q'));
  int status = -1;
  // The slowest speed keeps the build running long enough to be interrupted in its word pass.
  const std::string pid = test::runCommand(
      std::string(MORVANE_BIN_DIR) + "/morvane-cli" + d.options() + "index build --speed 0 --scope " +
      d.dir.file("docs") + " --types .txt > " + d.dir.file("build.log") + " 2>&1 & echo $!");
  // The first output line of `echo $!` is the pid of the build running in the background.
  const std::string id = pid.substr(0, pid.find('\n'));
  // Once the build holds the data folder, Ctrl-C pauses it.
  const std::string lock = d.dir.file("data/Morvane/IndexWriter.lock");
  // The lock file begins with "<pid> " once this build holds the data folder; it is polled every
  // 10 ms, up to 1000 times.
  for (int i = 0; i < 1000 && test::readFile(lock).find(id + " ") != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(std::stoi(id), SIGINT);
  for (int i = 0; i < 1000 && alive(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(alive(id));
  EXPECT_NE(test::readFile(d.dir.file("build.log")).find("paused after " + d.dir.file("docs/f")),
            std::string::npos)
      << test::readFile(d.dir.file("build.log"));
  const std::string settings = test::readFile(d.dir.file("home/Setting.ini"));
  // The pause leaves a resume record in Setting.ini: CurrentIndexFiles naming a file under docs.
  EXPECT_NE(settings.find("CurrentIndexFiles=" + d.dir.file("docs/f")), std::string::npos) << settings;

  const std::string resumed = d.run("index resume", &status);
  ASSERT_EQ(status, 0) << resumed;
  std::string afterResume;
  // All 20 word buckets are joined after the resume, so they can be compared with a fresh build.
  for (int b = 1; b <= 20; ++b)
    afterResume += test::readFile(d.dir.file("data/Morvane/WordIndex/" + std::to_string(b) + ".txt"));
  // Once the resume finishes, no CurrentIndexFiles path remains.
  EXPECT_EQ(test::readFile(d.dir.file("home/Setting.ini")).find("CurrentIndexFiles=/"), std::string::npos);

  d.run("index build --scope " + d.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0);
  std::string whole;
  for (int b = 1; b <= 20; ++b)
    whole += test::readFile(d.dir.file("data/Morvane/WordIndex/" + std::to_string(b) + ".txt"));
  // A full build over the same scope must give byte-for-byte the same buckets as the interrupted
  // and resumed one.
  EXPECT_EQ(afterResume, whole);
}

}  // namespace
}  // namespace morvane
