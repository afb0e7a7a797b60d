/*
 * Uses the real binary to check how the stored index holds up when a write cannot go ahead. The
 * cases are one writer per data folder while readers go on, a full disk that keeps the previous
 * index, and unreadable index, settings or scope files that are left as they were.
 * Drive.storedIndex takes a snapshot of the file list and all 20 buckets; comparing snapshots
 * before and after a failing run shows nothing was written. Tests that need root, setpriv or a
 * tmpfs mount skip themselves when these are not available.
 */
#include "support/CliDrive.h"
#include "support/IndexInvariants.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace morvane {
namespace {

struct Drive : test::CliDrive {
  std::string storedIndex() const {
    std::string all = test::readFile(data() + "/Morvane/FileIndex/file.txt");
    for (int b = 1; b <= 20; ++b) all += "|" + test::readFile(data() + "/Morvane/WordIndex/" + std::to_string(b) + ".txt");
    return all;
  }
};

// The process was spawned as a child of the test, so waitpid with WNOHANG returns 0 while it runs
// and reaps it once it has ended.
bool alive(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

TEST(IndexDurabilityCli, OneWriterPerDataFolderAndReadersStillWork) {
  Drive d;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "w" + std::string(1 + i % 23, 'a' + i % 26) + " ";
  for (int i = 0; i < 150; ++i) d.dir.write("docs/f" + std::to_string(i) + ".txt", text);
  d.dir.write("other/o.txt", "other");
  int status = -1;
  // This first small build gives readers a stored index to read while the slow build below runs.
  d.run("index build --scope " + d.dir.file("other") + " --types .txt", &status);
  ASSERT_EQ(status, 0);

  // A slow build holds the data folder.
  const pid_t a = d.spawn("index build --speed 0 --scope " + d.dir.file("docs") + " --types .txt", d.dir.file("a.log"));
  const std::string lockFile = d.data() + "/Morvane/IndexWriter.lock";
  for (int i = 0; i < 1000 && test::readFile(lockFile).find(std::to_string(a) + " ") != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The lock must name a's pid before the refusals below mean anything.
  ASSERT_EQ(test::readFile(lockFile).find(std::to_string(a) + " "), 0u) << test::readFile(lockFile);

  const std::string holder = "morvane-cli (pid " + std::to_string(a) + ")";
  // Another build, an add and the daemon are each refused with status 1, and the refusal names the
  // process holding the lock.
  for (const std::string& args : {"index build --scope " + d.dir.file("other") + " --types .txt",
                                 "index add " + d.dir.file("docs/f1.txt"), std::string("daemon")}) {
    const std::string out = d.run(args, &status);
    EXPECT_EQ(status, 1) << args << "\n" << out;
    EXPECT_NE(out.find("is being written by " + holder), std::string::npos) << args << "\n" << out;
  }
  // Readers read the stored index meanwhile: the old one.
  EXPECT_EQ(d.run("index words other", &status), "other|1\n");
  EXPECT_EQ(status, 0);

  ::kill(a, SIGINT);  // pauses
  int aStatus = 0;
  ::waitpid(a, &aStatus, 0);
  // A pause on SIGINT is a normal exit with status 0.
  EXPECT_TRUE(WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0) << test::readFile(d.dir.file("a.log"));
  d.run("index resume", &status);
  EXPECT_EQ(status, 0);
  // After the resume, the consistent index lists the 150 docs files.
  EXPECT_EQ(test::expectStoredIndexConsistent(d.data(), d.home() + "/Setting.ini", test::textOf, test::textOf), 150u);
}

TEST(IndexDurabilityCli, FullDiskKeepsTheOldIndexAndFails) {
  if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs in a mount namespace";
  Drive d;
  d.dir.write("small/a.txt", "alpha");
  for (int i = 0; i < 40; ++i) d.dir.write("big/f" + std::to_string(i) + ".txt", "word" + std::string(i % 19 + 1, 'k') + " bulk");
  std::filesystem::create_directories(d.data());
  // One mount namespace for the whole story: a 200 KiB data folder, an index that fits, a
  // disk filled up, a build that cannot be stored, room again.
  const std::string script =
      "mount -t tmpfs -o size=200k tmpfs " + d.data() + " || exit 99\n" +
      d.cli("index build --scope " + d.dir.file("small") + " --types .txt") + " >/dev/null 2>&1; echo first=$?\n" +
      "cat /dev/zero > " + d.data() + "/filler 2>/dev/null\n" +
      d.cli("index build --scope " + d.dir.file("big") + " --types .txt") + " 2>&1; echo second=$?\n" +
      d.cli("index words alpha") + "; echo words=$?\n" +
      "rm " + d.data() + "/filler\n" +
      d.cli("index build --scope " + d.dir.file("big") + " --types .txt") + " >/dev/null 2>&1; echo third=$?\n" +
      d.cli("index words bulk") + " | cut -c1-12\n";
  d.dir.write("script.sh", script);
  int status = -1;
  // unshare -m gives the script its own mount namespace, so the tmpfs mount stays within it.
  // Status 99 comes only from the failed mount.
  const std::string out = test::runCommand("unshare -m sh " + d.dir.file("script.sh") + " 2>&1", &status);
  if (status == 99) GTEST_SKIP() << "cannot mount a tmpfs here: " << out;
  // The sequence is: the small build fits; the disk is filled; the big build fails and keeps the
  // old index (alpha still answers); the filler is removed; the big build then succeeds. cut keeps
  // the first 12 characters of the bulk line.
  EXPECT_NE(out.find("first=0"), std::string::npos) << out;
  EXPECT_NE(out.find("second=1"), std::string::npos) << out;
  EXPECT_NE(out.find("the index could not be saved; the stored index is the previous one"), std::string::npos) << out;
  EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;
  EXPECT_NE(out.find("alpha|1\nwords=0"), std::string::npos) << out;
  EXPECT_NE(out.find("third=0\nbulk|1|2|3|4\n"), std::string::npos) << out;
}

// Files that exist but cannot be read, as a user who is not root (root reads everything).
struct Unprivileged : Drive {
  // ready is set only when the test runs as root and setpriv exists; otherwise skip holds the
  // reason.
  bool ready = false;
  std::string skip;
  Unprivileged() {
    if (!test::runningAsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0) {
      skip = "needs root and setpriv to run the program as an unprivileged user";
      return;
    }
    ready = true;
  }
  // This runs the program as uid and gid 65534 with no supplementary groups.
  static constexpr const char* kSetpriv = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  std::string as(const std::string& args, int* status) const { return run(args, status, kSetpriv); }
  // Ownership goes to that user so it can build in the folder. A later chmod 0 then hides a file
  // from it while the test, still root, can read it.
  void giveAway() const { test::runCommand("chown -R 65534:65534 " + dir.path()); }
};

TEST(IndexDurabilityCli, UnreadableStoredIndexIsNeverWrittenOver) {
  Unprivileged u;
  if (!u.ready) GTEST_SKIP() << u.skip;
  u.dir.write("docs/a.txt", "elephant giraffe");
  u.dir.write("other/b.txt", "zebra");
  u.giveAway();
  int status = -1;
  std::string out = u.as("index build --scope " + u.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << out;
  // elephant has 8 letters, so it sits alone in bucket 8; giraffe goes to bucket 7.
  const std::string bucket = u.data() + "/Morvane/WordIndex/8.txt";
  ASSERT_EQ(test::readFile(bucket), "elephant|1\r\n");
  ::chmod(bucket.c_str(), 0);
  const std::string before = u.storedIndex();

  // Both add and stats fail and name the unreadable bucket, and the snapshot must not change.
  out = u.as("index add " + u.dir.file("other/b.txt"), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find(bucket + ": Permission denied"), std::string::npos) << out;
  out = u.as("index stats", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find(bucket), std::string::npos) << out;
  EXPECT_EQ(u.storedIndex(), before);
}

TEST(IndexDurabilityCli, UnreadableSettingsAreNeitherWipedNorActedOn) {
  Unprivileged u;
  if (!u.ready) GTEST_SKIP() << u.skip;
  u.dir.write("docs/a.txt", "elephant");
  u.giveAway();
  int status = -1;
  std::string out = u.as("index build --scope " + u.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << out;
  u.as("settings set NetworkStatus Off", &status);
  const std::string settingsPath = u.home() + "/Setting.ini";
  ::chmod(settingsPath.c_str(), 0);
  const std::string settings = test::readFile(settingsPath);
  const std::string index = u.storedIndex();

  // A set must fail instead of writing a new settings file over the unreadable one.
  out = u.as("settings set SearchMode FileName", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
  out = u.as("settings get NetworkStatus", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find(settingsPath + ": Permission denied"), std::string::npos) << out;
  // get reports the read error instead of treating the key as unset.
  EXPECT_EQ(out.find("is not set"), std::string::npos) << out;

  // A daemon on those settings has no scope: its start-up check must not mark the index's
  // files removed.
  const pid_t daemon = u.spawn("daemon", u.dir.file("daemon.log"), Unprivileged::kSetpriv);
  // The log is polled every 10 ms, up to 1000 times, for the daemon's notice before it is stopped.
  for (int i = 0; i < 1000 && test::readFile(u.dir.file("daemon.log")).find("not checked") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(daemon, SIGINT);
  for (int i = 0; i < 1000 && alive(daemon); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string log = test::readFile(u.dir.file("daemon.log"));
  EXPECT_NE(log.find("The index was not checked, because the settings could not be read: "), std::string::npos) << log;
  // Neither the index nor the settings file may have changed.
  EXPECT_EQ(u.storedIndex(), index);
  EXPECT_EQ(test::readFile(settingsPath), settings);
}

TEST(IndexDurabilityCli, AnUnreadableScopeFileIsNotWrittenOverByANewBuild) {
  Unprivileged u;
  if (!u.ready) GTEST_SKIP() << u.skip;
  u.dir.write("docs/a.txt", "elephant");
  u.dir.write("other/b.txt", "zebra");
  u.giveAway();
  int status = -1;
  std::string out = u.as("index build --scope " + u.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << out;
  const std::string scopePath = u.home() + "/IndexPath.txt";
  const std::string scope = test::readFile(scopePath);
  ASSERT_FALSE(scope.empty());
  ::chmod(scopePath.c_str(), 0);
  const std::string index = u.storedIndex();

  // A build with a new scope must fail on the unreadable IndexPath.txt, leaving that file and the
  // index as they were.
  out = u.as("index build --scope " + u.dir.file("other") + " --types .txt", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find(scopePath + ": Permission denied"), std::string::npos) << out;
  EXPECT_EQ(test::readFile(scopePath), scope);
  EXPECT_EQ(u.storedIndex(), index);
}

}  // namespace
}  // namespace morvane
