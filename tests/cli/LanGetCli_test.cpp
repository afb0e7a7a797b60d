// `morvane-cli lan get` against `morvane-cli daemon --lan` on another host: each host is a
// network namespace on a bridge in the 192.0.2.0/24 test range. Needs root; skipped otherwise.
#include "support/NetnsLab.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace morvane {
namespace {

using test::readFile;
using test::runCommand;
using test::TempDir;

TEST(LanGetCli, FetchesASharedFileFromADaemonPeer) {
  if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to create network namespaces";
  if (!test::sh("command -v ip")) GTEST_SKIP() << "needs the ip tool (iproute2)";
  test::NetnsLab lab("mg");
  // Both hosts get an adapter named eth0. Host 2 is the daemon's side and is later reached as
  // 192.0.2.2.
  ASSERT_TRUE(lab.ok() && lab.addAdapter(1, "eth0", 1) && lab.addAdapter(2, "eth0", 2));
  TempDir dir;
  const std::string cli = std::string(MORVANE_BIN_DIR) + "/morvane-cli";
  // The size is 3 MiB plus 17 bytes, so it is not a round multiple. Every 4093rd byte takes the
  // low byte of its own offset; for example, offset 4093 becomes 253. A copy with chunks
  // misplaced, dropped or repeated would therefore not compare equal.
  std::string content(3 * 1024 * 1024 + 17, 'x');
  for (size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>(i);
  const std::string shared = dir.path() + "/shared";
  dir.write("shared/data.bin", content);
  dir.write("shared/Grüße.txt", "hallo");
  // The peer's share list names the shared folder as one line ending in CRLF. It is written under
  // the --data folder the daemon is started with.
  dir.write("peer/data/Morvane/ShareSetting/ShareFileByName.dat", shared + "\r\n");

  const std::string peerLog = dir.path() + "/peer.log";
  const pid_t daemon = test::spawnInNamespace(lab.host(2), peerLog,
                                              {cli, "--home", dir.path() + "/peer", "--data", dir.path() + "/peer/data",
                                               "daemon", "--lan", "--name", "peerpc"});
  ASSERT_GE(daemon, 0);
  bool joined = false;
  // Polls the peer log up to 100 times, 100 ms apart, for about 10 seconds. The check is EXPECT
  // rather than ASSERT, so the fetches still run and show their own failure.
  for (int i = 0; i < 100 && !joined; ++i) {
    joined = readFile(peerLog).find("joined the LAN") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(joined);

  const std::string into = dir.path() + "/into";
  std::filesystem::create_directories(into);
  const std::string me = "ip netns exec " + lab.host(1) + " " + cli + " --home " + dir.path() +
                         "/me --data " + dir.path() + "/me/data lan ";
  int status = -1;
  // Stderr is discarded, so out holds only stdout, which must be exactly the saved path.
  std::string out = runCommand(me + "get 192.0.2.2 '" + shared + "/data.bin' --to " + into + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, into + "/data.bin\n");
  EXPECT_TRUE(readFile(into + "/data.bin") == content);

  // By the peer's name, into the receive folder.
  out = runCommand(me + "get peerpc '" + shared + "/Grüße.txt' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  // Without --to, the file lands in the receive folder under the caller's --data folder. The
  // non-ASCII name is kept as it is.
  const std::string received = dir.path() + "/me/data/MorvaneRecieve/Grüße.txt";
  EXPECT_NE(out.find(received + "\n"), std::string::npos) << out;
  EXPECT_EQ(readFile(received), "hallo");

  // A --to folder that does not exist makes the command exit with status 1.
  out = runCommand(me + "get 192.0.2.2 /x --to " + dir.path() + "/missing 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("not a folder"), std::string::npos) << out;

  ::kill(daemon, SIGTERM);
  int exitStatus = -1;
  ::waitpid(daemon, &exitStatus, 0);
  // The daemon must end on SIGTERM with exit status 0. Its log is printed if it does not.
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << readFile(peerLog);
}

}  // namespace
}  // namespace morvane
