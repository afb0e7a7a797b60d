// LAN peers on separate hosts: each host is a network namespace with its own adapter(s) on a
// bridge that lives in a namespace of its own, addressed in the 192.0.2.0/24 test range. No
// traffic leaves these namespaces. Needs root; skipped otherwise.
#include "lan/LanMessage.h"
#include "lan/LanService.h"
#include "support/LanPeer.h"
#include "support/HostSocket.h"
#include "support/NetnsLab.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>
#include <random>
#include <thread>

namespace morvane::lan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::runCommand;
using test::sh;
using test::TempDir;
using test::inNamespace;

using Lab = test::NetnsLab;

LanOptions named(const std::string& name) {
  LanOptions options;
  options.pcName = name;
  return options;
}

// One real peer whose LAN thread, sockets and adapter table live in a host namespace.
struct Peer : test::LanPeer {
  Peer(Lab& lab, int n, const std::string& name) : LanPeer(named(name)) {
    inNamespace(lab.host(n), [&] { lan().start(); });
  }
  bool join() { return lan().networkOn() == LanService::NetworkOnResult::On; }

  // The row of the peer called `name`, if listed.
  std::optional<LanPeerRow> row(const std::string& name) {
    auto rows = lan().rows();
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].name == name) return rows[i];
    return std::nullopt;
  }
};

// Polls `condition` until it holds or `limit` has passed; returns the time it took, or
// nullopt. The limits are bounds on a hang, not speed goals.
std::optional<std::chrono::milliseconds> waitFor(std::chrono::milliseconds limit,
                                                 const std::function<bool()>& condition) {
  auto start = Clock::now();
  while (Clock::now() - start < limit) {
    if (condition()) return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

class LanNetns : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to create network namespaces";
    if (!sh("command -v ip")) GTEST_SKIP() << "needs the ip tool (iproute2)";
    lab_ = std::make_unique<Lab>("mv");
    ASSERT_TRUE(lab_->ok()) << "cannot create the bridge namespace";
  }
  void TearDown() override {
    peers_.clear();  // peers stop before their namespaces go
    lab_.reset();
  }
  Peer& addPeer(int n, const std::string& name) {
    peers_.push_back(std::make_unique<Peer>(*lab_, n, name));
    return *peers_.back();
  }

  std::unique_ptr<Lab> lab_;
  std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(LanNetns, PeersListEachOtherAndFollowStateSharesAndLogout) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(lab_->addAdapter(n, "eth0", n));
  Peer& a = addPeer(1, "alpha");
  Peer& b = addPeer(2, "bravo");
  Peer& c = addPeer(3, "charlie");
  ASSERT_TRUE(a.join());
  ASSERT_TRUE(b.join());
  ASSERT_TRUE(waitFor(4s, [&] { return a.row("bravo") && b.row("alpha"); }));

  // A newcomer is listed through the answers to its announcement, not a later ping: the
  // wait stays below the 5-second ping period.
  auto joinStart = Clock::now();
  ASSERT_TRUE(c.join());
  auto joined = waitFor(4s, [&] {
    return a.row("charlie") && b.row("charlie") && c.row("alpha") && c.row("bravo");
  });
  ASSERT_TRUE(joined) << "the newcomer was not listed before the first ping";
  std::printf("newcomer listed by all %lld ms after it joined\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - joinStart).count()));
  EXPECT_EQ(a.row("charlie")->ip, "192.0.2.3");
  EXPECT_EQ(c.row("alpha")->ip, "192.0.2.1");
  EXPECT_EQ(c.lan().MyIp(), "192.0.2.3");
  // Each existing peer sent its share flags to the newcomer.
  EXPECT_TRUE(waitFor(2s, [&] {
    auto r = c.row("alpha");
    return r && r->share == "ShareFileName:NO  ShareFileText:NO";
  }));

  // State changes propagate; sharing makes the idle state 5.
  c.lan().setMyStatus(3);
  EXPECT_TRUE(waitFor(2s, [&] { return a.row("charlie")->state == 3 && b.row("charlie")->state == 3; }));
  c.lan().saveShareSetting({}, {c.dir().path()});
  EXPECT_EQ(c.lan().MyStatus(), 3);  // a busy state is kept by Save
  c.lan().setMyStatus(1);
  EXPECT_EQ(c.lan().MyStatus(), 5);
  EXPECT_TRUE(waitFor(2s, [&] { return a.row("charlie")->state == 5; }));
  c.lan().BrocastShareSetting();
  EXPECT_TRUE(waitFor(2s, [&] {
    return a.row("charlie")->share == "ShareFileName:YES  ShareFileText:NO" &&
           b.row("charlie")->share == "ShareFileName:YES  ShareFileText:NO";
  }));
  // Own broadcasts heard back changed nothing of this computer's rows.
  EXPECT_EQ(c.lan().rows().size(), 3u);

  // [UserOffline] removes at once, well inside a presence window.
  b.lan().networkOff();
  EXPECT_TRUE(waitFor(3s, [&] { return !a.row("bravo") && !c.row("bravo"); }));
  EXPECT_EQ(b.lan().rows().size(), 1u);
  EXPECT_EQ(b.settings().get("NetworkStatus"), "Off");
}

TEST_F(LanNetns, AHostWithTwoAdaptersIsHandledOnce) {
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  ASSERT_TRUE(lab_->addAdapter(1, "eth1", 11));
  ASSERT_TRUE(lab_->addAdapter(2, "eth0", 2));
  Peer& a = addPeer(1, "alpha");
  Peer& b = addPeer(2, "bravo");
  std::atomic<int> handled{0};
  b.lan().setHandler(LanCommand::AskForSearch, [&](const ReceivedMessage&) { ++handled; });
  ASSERT_TRUE(a.join());
  ASSERT_TRUE(b.join());
  ASSERT_TRUE(waitFor(4s, [&] { return a.row("bravo") && b.row("alpha"); }));
  EXPECT_EQ(b.lan().rows().size(), 2u);
  // Listed under the address it is heard from: the copies from its second adapter name the
  // first one and are dropped, not counted as another peer.
  EXPECT_EQ(b.row("alpha")->ip, "192.0.2.1");
  EXPECT_GT(b.lan().stats().notFromSource, 0u);

  auto before = b.lan().stats();
  // Two adapters, each to its broadcast address and to 255.255.255.255.
  EXPECT_EQ(a.lan().brocastStr("[AskForSearch]"), 4u);
  ASSERT_TRUE(waitFor(2s, [&] { return handled == 1 && b.lan().stats().duplicates >= before.duplicates + 3; }));
  EXPECT_EQ(a.lan().sendMsgToUsr("192.0.2.2", "[AskForSearch]"), 2u);
  ASSERT_TRUE(waitFor(2s, [&] { return handled == 2; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(handled, 2);
}

TEST_F(LanNetns, APeerWhoseLinkGoesDownDisappears) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(lab_->addAdapter(n, "eth0", n));
  Peer& a = addPeer(1, "alpha");
  Peer& b = addPeer(2, "bravo");
  Peer& c = addPeer(3, "charlie");
  ASSERT_TRUE(a.join() && b.join() && c.join());
  ASSERT_TRUE(waitFor(4s, [&] { return a.row("charlie") && b.row("charlie") && a.row("bravo"); }));
  ASSERT_TRUE(lab_->setLink(3, "eth0", false));
  auto gone = waitFor(30s, [&] { return !a.row("charlie") && !b.row("charlie"); });
  ASSERT_TRUE(gone) << "a silent peer stayed listed";
  std::printf("silent peer removed after %lld ms\n", static_cast<long long>(gone->count()));
  // The peers still heard stay.
  EXPECT_TRUE(a.row("bravo"));
  EXPECT_TRUE(b.row("alpha"));
}

TEST_F(LanNetns, StoredStatusAndPortCheckDecideWhetherNetworkingStarts) {
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  Peer& a = addPeer(1, "alpha");
  struct Case {
    std::optional<std::string> stored;
    bool on;
  } cases[] = {{"Off", false}, {"off", true}, {"ON", true}, {std::nullopt, true}, {"no", true}};
  for (const auto& c : cases) {
    a.lan().networkOff();
    if (c.stored)
      a.settings().set("NetworkStatus", *c.stored);
    else
      a.settings().write("NetworkStatus", "NetworkStatus", "");
    a.lan().applyStoredNetworkStatus();
    EXPECT_EQ(a.lan().networkIsOn(), c.on) << c.stored.value_or("(missing)");
    EXPECT_EQ(a.settings().get("NetworkStatus"), c.on ? "ON" : "Off");
  }

  // Another program holding the TCP port keeps networking off with only this computer's row;
  // the port the user then types is used for this run.
  a.lan().networkOff();
  int holder = -1;
  inNamespace(lab_->host(1), [&] {
    holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kLanPort);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::listen(holder, 1);
  });
  EXPECT_EQ(a.lan().networkOn(), LanService::NetworkOnResult::PortInUse);
  EXPECT_FALSE(a.lan().networkIsOn());
  EXPECT_EQ(a.lan().rows().size(), 1u);
  EXPECT_EQ(a.lan().networkOn(parsePortEntry("9863")), LanService::NetworkOnResult::On);
  EXPECT_EQ(a.lan().port(), 9863);
  ::close(holder);
}

// A third host's socket on the LAN port: it forges presence messages and hears what comes back.
using Forger = test::HostSocket;

std::string message(const char* command, std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::string m = command;
  for (const auto& [name, value] : fields) m = setNode(m, name, value);
  return m;
}

// The answer to an announcement goes to the address it came from, once per interval however
// often the source announces itself and leaves; an announcement naming another address as its
// own gets nothing. Notices are limited per kind the same way and show the name escaped and
// capped.
TEST_F(LanNetns, TheAnswerToAnAnnouncementGoesToItsSenderOncePerInterval) {
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  ASSERT_TRUE(lab_->addAdapter(4, "eth0", 4));
  Peer& a = addPeer(1, "alpha");
  struct Notices : LanEvents {
    std::mutex m;
    std::vector<std::string> texts;
    void balloon(const std::string& text) override {
      std::lock_guard l(m);
      texts.push_back(text);
    }
  } notices;
  a.lan().setEvents(&notices);
  ASSERT_TRUE(a.join());
  Forger forger(*lab_, 4);

  forger.send("192.0.2.1", message("[NewUser]", {{"UserName", "forger"}, {"IP", "192.0.2.9"}, {"Status", "1"}}));
  EXPECT_TRUE(forger.heard("[MyInfo]", 1s).empty()) << "an announcement for another address was answered";
  EXPECT_FALSE(a.row("forger"));

  const std::string name = "\x1b]0;" + std::string(200, 'x');
  for (int i = 0; i < 5; ++i) {
    forger.send("192.0.2.1", message("[NewUser]", {{"UserName", name}, {"IP", "192.0.2.4"}, {"Status", "1"}}));
    forger.send("192.0.2.1", message("[UserOffline]", {{"IP", "192.0.2.4"}}));
  }
  const auto answers = forger.heard("[MyInfo]", 1500ms);
  ASSERT_EQ(answers.size(), 1u) << "five announcements, one answer";
  EXPECT_EQ(getNode(answers[0], "UserName"), "alpha");
  EXPECT_EQ(getNode(answers[0], "IP"), "192.0.2.1");
  a.lan().setEvents(nullptr);
  ASSERT_EQ(notices.texts.size(), 2u) << "one notice of each kind";
  for (const std::string& text : notices.texts) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_LE(text.size(), Presence::kBalloonNameChars + std::string("... Online !").size());
  }
  const auto stats = a.lan().stats();
  EXPECT_EQ(stats.notFromSource, 1u);
  EXPECT_EQ(stats.rateLimited, 4u + 8u);  // four answers, four notices of each kind
}

// A third host cannot remove another peer's row or rewrite its state or share text: the
// forged messages are dropped and counted, and the peer stays listed as it was.
TEST_F(LanNetns, AThirdHostCannotSpeakForAnotherPeer) {
  for (int n : {1, 2, 4}) ASSERT_TRUE(lab_->addAdapter(n, "eth0", n));
  Peer& a = addPeer(1, "alpha");
  Peer& b = addPeer(2, "bravo");
  ASSERT_TRUE(b.join() && a.join());  // bravo answers the newcomer with its share flags
  ASSERT_TRUE(waitFor(4s, [&] {
    auto r = a.row("bravo");
    return r && r->share == "ShareFileName:NO  ShareFileText:NO";
  }));
  const LanPeerRow before = *a.row("bravo");
  Forger forger(*lab_, 4);
  const std::string forged[] = {
      message("[UserOffline]", {{"IP", "192.0.2.2"}}),
      message("[StateChange]", {{"IP", "192.0.2.2"}, {"Status", "4"}}),
      message("[ShareSetting]", {{"IP", "192.0.2.2"}, {"ShareFileName", "YES"}, {"ShareFileText", "YES"}}),
  };
  for (const auto& m : forged) forger.send("192.0.2.1", m);
  ASSERT_TRUE(waitFor(3s, [&] { return a.lan().stats().notFromSource >= std::size(forged); }));
  std::this_thread::sleep_for(200ms);
  const auto after = a.row("bravo");
  ASSERT_TRUE(after) << "a forged [UserOffline] removed the peer";
  EXPECT_EQ(after->state, before.state);
  EXPECT_EQ(after->share, before.share);
  EXPECT_EQ(a.lan().stats().notFromSource, std::size(forged));
}

// Floods peer 1 from host 4 for `duration`: junk and valid-looking [Ping]s with invented
// addresses, names and times, broadcast and unicast, at a bounded rate.
size_t flood(Lab& lab, std::chrono::milliseconds duration) {
  size_t sent = 0;
  inNamespace(lab.host(4), [&] {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in bcast{}, direct{};
    bcast.sin_family = direct.sin_family = AF_INET;
    bcast.sin_port = direct.sin_port = htons(kLanPort);
    inet_pton(AF_INET, "192.0.2.255", &bcast.sin_addr);
    inet_pton(AF_INET, "192.0.2.1", &direct.sin_addr);
    std::mt19937 rng(4);
    auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      for (int i = 0; i < 20; ++i, ++sent) {
        std::string m;
        if (i % 2) {
          m.resize(1 + rng() % 1400);
          for (char& ch : m) ch = static_cast<char>(rng());
        } else {
          std::string ip = "198.51.100." + std::to_string(rng() % 254 + 1);
          m = setNode("[Ping]", "IP", ip);
          m = setNode(m, "UserName", "flood" + std::to_string(rng()));
          m = setNode(m, "Status", "1");
          m = setNode(m, "HardcodeAndPcName", std::to_string(rng()) + "|x");
          m = setNode(m, "ExactTime", std::to_string(rng()));
        }
        const sockaddr_in& to = i % 4 < 2 ? bcast : direct;
        ::sendto(fd, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
      std::this_thread::sleep_for(1ms);
    }
    ::close(fd);
  });
  return sent;
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

TEST_F(LanNetns, AFloodFromOneHostLeavesRealPeersListedAndMemoryBounded) {
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(lab_->addAdapter(n, "eth0", n));
  Peer& a = addPeer(1, "alpha");
  Peer& b = addPeer(2, "bravo");
  Peer& c = addPeer(3, "charlie");
  ASSERT_TRUE(a.join() && b.join() && c.join());
  ASSERT_TRUE(waitFor(4s, [&] { return a.row("bravo") && a.row("charlie") && b.row("alpha"); }));

  // What a window would be asked to redraw during the flood.
  struct Counter : LanEvents {
    std::atomic<int> changes{0};
    void peersChanged() override { ++changes; }
  } window;
  a.lan().setEvents(&window);

  // Peer 1 is kept busy for a while (as serving a long search would), so the flood meets a
  // full queue rather than an idle one.
  a.lan().setHandler(LanCommand::AskForSearch,
                     [](const ReceivedMessage&) { std::this_thread::sleep_for(3s); });
  b.lan().sendMsgToUsr("192.0.2.1", "[AskForSearch]");

  long rssBefore = residentKb();
  std::atomic<bool> flooding{true};
  std::atomic<int> missed{0};
  std::thread watcher([&] {
    // Presence as a window would see it, sampled through the flood.
    while (flooding) {
      if (!a.row("bravo") || !a.row("charlie") || !b.row("alpha")) ++missed;
      std::this_thread::sleep_for(100ms);
    }
  });
  size_t sent = flood(*lab_, 10s);
  flooding = false;
  watcher.join();

  auto stats = a.lan().stats();
  std::printf("flood: %zu datagrams sent; peer 1 received %llu, junk %llu, queue dropped %llu, "
              "peak queue %zu bytes, rows %zu (refused %llu), window updates %d, RSS %ld -> %ld kB\n",
              sent, (unsigned long long)stats.received, (unsigned long long)stats.junk,
              (unsigned long long)stats.queue.dropped, stats.queue.peakBytes, stats.rows,
              (unsigned long long)stats.rowsRefused, window.changes.load(), rssBefore,
              residentKb());
  a.lan().setEvents(nullptr);
  EXPECT_EQ(missed, 0) << "a real peer vanished from a list during the flood";
  // Only new rows (at most the flooding host's share) and expiries reach the window.
  EXPECT_LE(window.changes, static_cast<int>(2 * PeerList::kRowsPerSource));
  EXPECT_TRUE(a.row("bravo") && a.row("charlie") && b.row("alpha") && c.row("alpha"));
  EXPECT_GT(stats.junk, 0u);
  EXPECT_GT(stats.queue.dropped, 0u);
  // The overflow is logged, once per overflow rather than once per dropped message.
  std::string log = test::readFile(a.log().path());
  EXPECT_NE(log.find("LAN message queue full"), std::string::npos);
  EXPECT_LT(log.size(), 4096u);
  EXPECT_LE(stats.queue.peakBytes, LanMessageQueue::Limits{}.totalBytes);
  EXPECT_LE(stats.rows, 3 + PeerList::kRowsPerSource);
  EXPECT_LE(stats.dedupSenders, DuplicateFilter::kMaxSenders);
  EXPECT_LE(stats.heardPeers, stats.rows);
}

TEST_F(LanNetns, CommandLineDaemonIsHeardByLanPeers) {
  ASSERT_TRUE(lab_->addAdapter(1, "eth0", 1));
  ASSERT_TRUE(lab_->addAdapter(2, "eth0", 2));
  TempDir dir;
  std::string cli = std::string(MORVANE_BIN_DIR) + "/morvane-cli";
  const pid_t daemon = test::spawnInNamespace(lab_->host(1), "/dev/null",
                                              {cli, "--home", dir.path() + "/h1", "--data", dir.path() + "/d1",
                                               "--drive", dir.path(), "daemon", "--lan", "--name", "cli-daemon"});
  ASSERT_GE(daemon, 0);
  std::this_thread::sleep_for(500ms);
  int status = 0;
  std::string out = runCommand("ip netns exec " + lab_->host(2) + " " + cli + " --home " +
                                   dir.path() + "/h2 --data " + dir.path() +
                                   "/d2 lan peers --wait 2 --name listener",
                               &status);
  ::kill(daemon, SIGTERM);
  int daemonStatus = 0;
  ::waitpid(daemon, &daemonStatus, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "cli-daemon\t192.0.2.1\t1\tShareFileName:NO  ShareFileText:NO\n");
  EXPECT_TRUE(WIFEXITED(daemonStatus) && WEXITSTATUS(daemonStatus) == 0);
  // A one-off listen leaves the stored choice alone; the daemon records that it is on.
  EXPECT_EQ(test::readFile(dir.path() + "/h2/Setting.ini").find("NetworkStatus"), std::string::npos);
  EXPECT_NE(test::readFile(dir.path() + "/h1/Setting.ini").find("NetworkStatus=ON"), std::string::npos);
}

}  // namespace
}  // namespace morvane::lan
