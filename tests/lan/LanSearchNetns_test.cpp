// Remote search between hosts: each host is a network namespace on a bridge (192.0.2.0/24),
// each serving peer a real `morvane-cli daemon --lan` with its own catalogue, index and shares,
// the asking peer `morvane-cli lan search`. No traffic leaves these namespaces. Needs root;
// skipped otherwise.
#include "engine/Engine.h"
#include "lan/LanMessage.h"
#include "lan/RemoteSearchRequest.h"
#include "lan/ShareLists.h"
#include "lan/LanService.h"
#include "support/Eventually.h"
#include "support/HostSocket.h"
#include "support/NetnsLab.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::lan {
namespace {

using namespace std::chrono_literals;
using test::runCommand;
using test::sh;
using test::TempDir;

// Both the serving daemons and the asking client run this binary, each inside a namespace through
// `ip netns exec`.
const std::string kCli = std::string(MORVANE_BIN_DIR) + "/morvane-cli";

std::string ipOf(int host) { return "192.0.2." + std::to_string(host); }

// One serving peer: its files (a shared folder, a sibling whose name merely begins with the
// shared one's, and `hits` files named hitNNN), its index and shares, and its daemon.
class ServingPeer {
public:
  // Files, index and share settings are all written before the fork, so the daemon starts against
  // a complete home, data and drive.
  ServingPeer(test::NetnsLab& lab, int host, const std::string& name, int hits) {
    dir_.write("srv/share/" + name + "-report.txt", "report of " + name);
    dir_.write("srv/share/Plans.txt", "plans reports");
    dir_.write("srv/share2/secret-report.txt", "report secret");
    for (int i = 0; i < hits; ++i) {
      char file[40];
      std::snprintf(file, sizeof file, "srv/share/hits/hit%03d.dat", i);
      dir_.write(file, "x");
    }
    {
      // This block ends the Engine before the fork. The child then does not inherit it, and the
      // daemon opens the same home and data directories on its own.
      Engine engine(options());
      engine.state().ProgramRunning = true;
      test::buildIndex(engine, root(), {".txt"});
      // The folder is saved in both share lists. share2 begins with the same letters but is a
      // separate folder, and its files must never reach the asker.
      engine.lan().shares().saveShareSetting({srv("share")});
      engine.lan().shares().saveShareNameFolders({srv("share")});
    }
    // The child runs `sh -c "exec ip netns exec …"`. The shell replaces itself, so pid_ ends up
    // naming the daemon's process chain, not a lingering shell. Output goes to the log that
    // ready() reads.
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string line = "exec ip netns exec " + lab.host(host) + " " + kCli + " --home " + home() +
                               " --data " + data() + " --drive " + root() + " daemon --lan --name " + name +
                               " >" + log() + " 2>&1";
      ::execlp("sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // SIGTERM stops the daemon and waitpid reaps it, so no process outlives the test. pid_ stays -1
  // if fork failed, and then nothing is signalled.
  ~ServingPeer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // On the LAN and its catalogue and index loaded (the two happen in either order).
  bool ready() const {
    // The whole log is reread on each poll. Both lines must be present, in either order.
    const std::string text = test::readFile(log());
    return text.find("serving searches") != std::string::npos && text.find("joined the LAN") != std::string::npos;
  }
  std::string root() const { return dir_.path() + "/srv"; }
  std::string srv(const std::string& name) const { return root() + "/" + name; }
  std::string home() const { return dir_.path() + "/home"; }
  std::string data() const { return dir_.path() + "/data"; }
  std::string log() const { return dir_.path() + "/daemon.log"; }
  EngineOptions options() const { return {home(), data(), {root()}}; }

private:
  TempDir dir_;
  pid_t pid_ = -1;
};

class LanSearchNetns : public ::testing::Test {
protected:
  // The test is skipped rather than failed without root or iproute2, because it cannot create
  // namespaces.
  void SetUp() override {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to create network namespaces";
    if (!sh("command -v ip")) GTEST_SKIP() << "needs the ip tool (iproute2)";
    lab_ = std::make_unique<test::NetnsLab>("ms");
    ASSERT_TRUE(lab_->ok()) << "cannot create the bridge namespace";
  }
  // Peers are destroyed first, so each daemon is killed and reaped before its namespace and bridge
  // are removed.
  void TearDown() override {
    peers_.clear();
    lab_.reset();
  }
  // The adapter must exist before the daemon starts, so the daemon finds its address in the
  // namespace.
  ServingPeer& serve(int host, const std::string& name, int hits) {
    EXPECT_TRUE(lab_->addAdapter(host, "eth0", host));
    peers_.push_back(std::make_unique<ServingPeer>(*lab_, host, name, hits));
    return *peers_.back();
  }
  // `morvane-cli lan search` from host `host` with `args`; its standard output.
  std::string lanSearch(int host, const std::string& args, int* status = nullptr) {
    // The asker uses its own TempDir home and data, apart from every peer. Standard error is
    // discarded, so the returned text holds only result lines and the summary.
    return runCommand("ip netns exec " + lab_->host(host) + " " + kCli + " --home " + asker_.path() +
                          "/home --data " + asker_.path() + "/data lan search " + args + " 2>/dev/null",
                      status);
  }

  std::unique_ptr<test::NetnsLab> lab_;
  std::vector<std::unique_ptr<ServingPeer>> peers_;
  TempDir asker_;
};

// Each non-empty line is parsed as one JSON object; a line that is not JSON makes
// nlohmann::json::parse throw.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
  std::vector<nlohmann::json> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) rows.push_back(nlohmann::json::parse(line));
  return rows;
}

TEST_F(LanSearchNetns, ThreePeersSearchEachOthersSharedFilesOnly) {
  ServingPeer& bravo = serve(2, "bravo", 150);
  ServingPeer& charlie = serve(3, "charlie", 0);
  // The asker's adapter is added only after the serving peers are set up.
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  ASSERT_TRUE(test::eventually([&] { return bravo.ready() && charlie.ready(); }, 60s));

  // Asked without addresses: the peers heard. Content and names, from the shared folder only.
  int status = 0;
  const auto rows = jsonLines(lanSearch(1, "--mode both --wait 5 report --json", &status));
  EXPECT_EQ(status, 0);
  std::map<std::string, std::vector<std::string>> byPeer;
  for (const auto& row : rows) {
    const std::string path = row["filePath"];
    const std::string peer = row["peer"];
    const ServingPeer& owner = peer == ipOf(2) ? bravo : charlie;
    // rfind(prefix, 0) == 0 is a prefix test. The trailing slash makes share2 paths fail it.
    EXPECT_EQ(path.rfind(owner.srv("share/"), 0), 0u) << path;  // never share2, never outside
    byPeer[peer].push_back(path.substr(owner.srv("").size()) + " " + std::to_string(int(row["RecordType"])));
  }
  // Rows are compared in the order they arrived from each peer, as relative path plus RecordType.
  EXPECT_EQ(byPeer[ipOf(2)], (std::vector<std::string>{"share/bravo-report.txt 2", "share/Plans.txt 2",
                                                       "share/bravo-report.txt 1"}));
  EXPECT_EQ(byPeer[ipOf(3)], (std::vector<std::string>{"share/charlie-report.txt 2", "share/Plans.txt 2",
                                                       "share/charlie-report.txt 1"}));
  EXPECT_EQ(rows.size(), 6u);

  // 150 matches on one peer: exactly 100 rows and its end marker.
  const std::string out = lanSearch(1, "--peer " + ipOf(2) + " --wait 10 hit", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("100 rows from 192.0.2.2\n"), std::string::npos) << out;
  // 101 newlines are the 100 result lines plus the one summary line.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 101);
}

TEST_F(LanSearchNetns, EightPeersGivenOnlySevenAsked) {
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  std::vector<std::unique_ptr<test::HostSocket>> hosts;
  std::string args;
  // Hosts 4 to 11 are eight bare sockets with no daemon, so no answer ever comes. Each one only
  // records what it hears.
  for (int h = 4; h <= 11; ++h) {
    ASSERT_TRUE(lab_->addAdapter(h, "eth0", h));
    hosts.push_back(std::make_unique<test::HostSocket>(*lab_, h));
    ASSERT_TRUE(hosts.back()->ok());
    args += "--peer " + ipOf(h) + " ";
  }
  int status = 0;
  lanSearch(1, args + "--wait 0.5 report", &status);
  EXPECT_NE(status, 0);  // nobody answered
  for (size_t i = 0; i < hosts.size(); ++i)
    EXPECT_EQ(hosts[i]->heard("[AskForSearch2]", 200ms).size(), i < 7 ? 1u : 0u) << ipOf(int(4 + i));
}

TEST_F(LanSearchNetns, ARequestNamingAThirdHostIsAnsweredToItsSenderOnly) {
  ServingPeer& bravo = serve(2, "bravo", 0);
  ASSERT_TRUE(lab_->addAdapter(12, "eth0", 12));
  ASSERT_TRUE(lab_->addAdapter(13, "eth0", 13));
  test::HostSocket asker(*lab_, 12), third(*lab_, 13);
  ASSERT_TRUE(asker.ok() && third.ok());
  ASSERT_TRUE(test::eventually([&] { return bravo.ready(); }, 60s));
  // The request is sent from a raw socket on host 12 but names host 13 as the asker.
  asker.send(ipOf(2), AskForSearch2Message(ipOf(13), makeRemoteSearchRequest("report", {}, {true, true, true})));
  const auto answers = asker.heard("[FindAResult]", 2s);
  ASSERT_FALSE(answers.empty());
  // setNode on an empty message gives the bare Size=ResultEnd node text, so this checks that the
  // last datagram heard is the end marker.
  EXPECT_NE(answers.back().find(setNode("", "Size", "ResultEnd")), std::string::npos);
  // The host named inside the request must receive no result at all.
  EXPECT_TRUE(third.heard("[FindAResult]", 500ms).empty());
}

}  // namespace
}  // namespace morvane::lan
