// File transfer and remote line views between LAN peers on separate hosts: each host is a
// network namespace on a bridge in the 192.0.2.0/24 test range, and each peer runs the real
// LanService and FileTransmission (UDP requests, TCP port 1997). Needs root; skipped otherwise.
#include "base/FileIO.h"
#include "lan/FileTransmission.h"
#include "lan/LanMessage.h"
#include "lan/LanService.h"
#include "support/Eventually.h"
#include "support/LanPeer.h"
#include "support/NetnsLab.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace morvane::lan {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::inNamespace;
using test::readFile;
using test::sh;
namespace fs = std::filesystem;

// Builds LanOptions that differ from the defaults only in the PC name, so each peer announces
// itself under its own name, such as "alpha" or "bravo".
LanOptions named(const std::string& name) {
  LanOptions options;
  options.pcName = name;
  return options;
}

// Short limits, so that the failures show within a test's patience; the defaults are 30 s.
TransferOptions quickOptions() {
  TransferOptions options;
  // With 3 s limits, a requester whose owner never connects or goes quiet fails after about 3 s.
  // The vanishing-peer test checks this with its 15 s bound.
  options.receiver.connectWait = 3s;
  options.receiver.stallTimeout = 3s;
  options.sender.stallTimeout = 3s;
  return options;
}

// What a requester is told.
class Recorder : public TransferEvents {
public:
  // Records each match as "line|sentence", giving entries such as "0|Network settings" and bare
  // markers such as "Begin|" and "End|". The lock is there because callbacks and the test's reads
  // can come from different threads.
  void wordMatch(const std::string& line, const std::string& sentence, const std::string&) override {
    std::lock_guard lock(mutex);
    lines.push_back(line + "|" + sentence);
  }
  void viewReady(const std::string& localPath, const std::string&) override {
    std::lock_guard lock(mutex);
    viewed = localPath;
  }
  void progress(size_t index, uint64_t received, uint64_t) override {
    // Counts only reports whose index is not SIZE_MAX and that carry at least one byte, so the
    // first test can tell that progress was reported while bytes arrived. The counter is atomic
    // because the test reads it without the mutex.
    if (index != SIZE_MAX && received > 0) ++progressReports;
  }
  std::vector<std::string> linesSeen() {
    std::lock_guard lock(mutex);
    return lines;
  }
  std::string viewedPath() {
    std::lock_guard lock(mutex);
    return viewed;
  }
  std::atomic<int> progressReports{0};

private:
  std::mutex mutex;
  std::vector<std::string> lines;
  std::string viewed;
};

// A peer with file transfer, started inside its host's namespace.
struct TransferPeer : test::LanPeer {
  // The base LanPeer is built first, so lan(), settings(), folders() and log() already exist when
  // tx is given them. The lambda hands tx a file's text as a string.
  TransferPeer(test::NetnsLab& lab, int n, const std::string& name)
      : LanPeer(named(name)),
        tx(TransferDeps{lan(), settings(), folders(), log(),
                        [](const std::string& path) {
                          std::string text;
                          readFileContent(path, text);
                          return text;
                        }},
           quickOptions()) {
    // The recorder is attached before start, so no callback from the running transfer can miss it.
    tx.setEvents(&events);
    // Starting inside host n's namespace makes the LAN service and the transfer bind their sockets
    // on that host's network rather than the test's own.
    inNamespace(lab.host(n), [&] {
      lan().start();
      // Checked by addPeer, so a peer that could not join its network fails the test at once.
      joined = lan().networkOn() == LanService::NetworkOnResult::On;
      tx.start();
    });
  }
  // Stops the transfer first, while events and the services taken from LanPeer still exist.
  ~TransferPeer() { tx.stop(); }

  std::string shared() const { return dir().path() + "/shared"; }
  void share() {
    fs::create_directories(shared());
    // The first list is left empty; the second names the shared folder, so files under shared()
    // can be sent.
    lan().saveShareSetting({}, {shared()});
  }
  // True when no entry is waiting or receiving. An empty queue counts as settled, so tests call
  // this only after files have been queued.
  bool settled() {
    for (auto& e : tx.queue().entries())
      if (e.Status == QueueRecord::Waiting || e.Status == QueueRecord::Receiving) return false;
    return true;
  }

  Recorder events;
  FileTransmission tx;
  bool joined = false;
};

// A file of `size` pseudo-random bytes (repeating a 1 MiB block, so it is quick to make).
void writeRandom(const std::string& path, size_t size) {
  // One 1 MiB block is filled once from a fixed seed, so every run produces the same file.
  std::string block(1 << 20, '\0');
  std::mt19937 random(42);
  for (auto& c : block) c = static_cast<char>(random());
  std::ofstream out(path, std::ios::binary);
  // Writes whole blocks and then a shorter last one: 64 MiB is 64 full blocks, while 1.5 MiB would
  // be one block and then 0.5 MiB.
  for (size_t done = 0; done < size; done += block.size()) {
    block[0] = static_cast<char>(done >> 20);  // no two blocks alike
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
  }
}

bool sameContent(const std::string& a, const std::string& b) {
  // cmp -s prints nothing and succeeds only on identical bytes, so true means equal contents.
  return sh("cmp -s '" + a + "' '" + b + "'");
}

class FileTransferNetns : public ::testing::Test {
protected:
  void SetUp() override {
    // Skips rather than fails, so ordinary runs without root still pass.
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to create network namespaces";
    if (!sh("command -v ip")) GTEST_SKIP() << "needs the ip tool (iproute2)";
    // Creates one bridge namespace per test; host namespaces are added later by addPeer or
    // addAdapter.
    lab_ = std::make_unique<test::NetnsLab>("mt");
    ASSERT_TRUE(lab_->ok()) << "cannot create the bridge namespace";
  }
  void TearDown() override {
    // Peers go first, so they stop while their namespaces and the bridge still exist.
    peers_.clear();
    lab_.reset();
  }
  TransferPeer& addPeer(int n, const std::string& name) {
    // Gives host n an eth0 on the bridge; the tests below reach host n at 192.0.2.n.
    EXPECT_TRUE(lab_->addAdapter(n, "eth0", n));
    peers_.push_back(std::make_unique<TransferPeer>(*lab_, n, name));
    EXPECT_TRUE(peers_.back()->joined);
    return *peers_.back();
  }

  std::unique_ptr<test::NetnsLab> lab_;
  std::vector<std::unique_ptr<TransferPeer>> peers_;
};

TEST_F(FileTransferNetns, QueuedFilesArriveWholeOneAfterTheOther) {
  TransferPeer& requester = addPeer(1, "alpha");
  TransferPeer& owner = addPeer(2, "bravo");
  owner.share();
  std::string big = owner.shared() + "/big.bin";
  // 64u << 20 is 64 MiB, large enough for several progress reports.
  writeRandom(big, 64u << 20);
  std::string named = owner.shared() + "/Grüße 東京.txt";
  std::ofstream(named) << "non-ASCII name\n";
  // Flushing the temporary stream creates the file with no bytes, which tests a zero-length
  // transfer.
  std::ofstream(owner.shared() + "/empty.txt").flush();

  std::string into = requester.dir().path() + "/into";
  fs::create_directories(into);
  // The last field is the size text; the log check below expects it back as "size".
  auto from = [&](const std::string& path) { return RemoteFile{"bravo", "192.0.2.2", path, "size"}; };
  // getFiles returns how many entries were queued; all three must be accepted before the wait.
  ASSERT_EQ(requester.tx.getFiles({from(big), from(named), from(owner.shared() + "/empty.txt")}, into), 3u);
  // 60 s allows for the 64 MiB file crossing the namespace network.
  ASSERT_TRUE(eventually([&] { return requester.settled(); }, 60s));
  auto entries = requester.tx.queue().entries();
  for (auto& e : entries) EXPECT_EQ(e.Status, QueueRecord::Received) << e.filename << ": " << e.progress;
  EXPECT_TRUE(sameContent(big, into + "/big.bin"));
  EXPECT_EQ(readFile(into + "/Grüße 東京.txt"), "non-ASCII name\n");
  EXPECT_EQ(readFile(into + "/empty.txt"), "");
  EXPECT_GT(requester.events.progressReports, 0);
  // The owner counts sends on its own side and may finish after the requester already has the
  // bytes, hence the wait.
  EXPECT_TRUE(eventually([&] { return owner.tx.sender().sent() == 3; }, 5s));
  // Received entries are in the receive log, blanks marked.
  std::string log = readFile(requester.tx.receiveLog().path());
  // The space in the name is written as "#@", followed by the size text and the owner name.
  EXPECT_NE(log.find("Grüße#@東京.txt|size|bravo|"), std::string::npos) << log;

  // A receive folder deleted since it was chosen: the default receive folder takes the file.
  std::string gone = requester.dir().path() + "/gone";
  // gone was never created, so this entry must land in the default receive folder.
  ASSERT_EQ(requester.tx.getFiles({from(owner.shared() + "/empty.txt")}, gone), 1u);
  ASSERT_TRUE(eventually([&] { return requester.settled(); }, 20s));
  auto last = requester.tx.queue().entries().back();
  EXPECT_EQ(last.Status, QueueRecord::Received) << last.progress;
  EXPECT_EQ(last.savePath, requester.tx.defaultReceiveFolder());
  // The default folder path ends in a separator, so the file name is appended directly.
  EXPECT_TRUE(fs::exists(requester.tx.defaultReceiveFolder() + "empty.txt"));
  EXPECT_FALSE(fs::exists(gone));

  // "View Text" fetches into the view folder.
  requester.tx.viewFile("192.0.2.2", named);
  // viewFile reports through viewReady; the recorded path stays empty until the text has been
  // fetched.
  ASSERT_TRUE(eventually([&] { return !requester.events.viewedPath().empty(); }, 20s));
  EXPECT_EQ(requester.events.viewedPath(), requester.folders().getViewFileTempPath() + "Grüße 東京.txt");
  EXPECT_EQ(readFile(requester.events.viewedPath()), "non-ASCII name\n");
}

// Connects from the current namespace to `ip`:1997 and writes a file's worth of bytes.
void deliverUninvited(const std::string& ip) {
  // Acts as a host that was never asked for a file.
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kFileTransferPort);
  ::inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    // The header announces 6 bytes and exactly 6 follow, so the delivery itself is well formed and
    // the test turns on the sender's address.
    std::string bytes = buildSendFileHeader("planted.txt", 6) + "EVIL!\n";
    (void)!::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Holding the connection for 300 ms gives the receiver time to accept it before the close.
    std::this_thread::sleep_for(300ms);
  }
  ::close(sock);
}

TEST_F(FileTransferNetns, UnsharedPathsLinksOutAndThirdHostsAreRefused) {
  TransferPeer& requester = addPeer(1, "alpha");
  TransferPeer& owner = addPeer(2, "bravo");
  ASSERT_TRUE(lab_->addAdapter(3, "eth0", 3));
  owner.share();
  // The secret lies outside the shared folder; the link below puts a name for it inside.
  std::string secret = owner.dir().write("private/secret.txt", "secret");
  fs::create_symlink(secret, owner.shared() + "/innocent.txt");
  std::string into = requester.dir().path() + "/into";
  fs::create_directories(into);

  // Both requests reach bravo, which must refuse both the direct outside path and the link that
  // leads outside.
  ASSERT_EQ(requester.tx.getFiles({{"bravo", "192.0.2.2", secret, ""},
                                   {"bravo", "192.0.2.2", owner.shared() + "/innocent.txt", ""}},
                                  into),
            2u);
  // While the requester waits for bravo, a third host delivers a file: it is closed unread.
  std::this_thread::sleep_for(500ms);
  // Host 3 connects to the requester's transfer port while the requester is still waiting on
  // bravo.
  inNamespace(lab_->host(3), [] { deliverUninvited("192.0.2.1"); });
  ASSERT_TRUE(eventually([&] { return requester.settled(); }, 20s));
  for (auto& e : requester.tx.queue().entries()) {
    EXPECT_EQ(e.Status, QueueRecord::Failed);
    // bravo refused both files, so the receiver's connect wait ran out with no connection from it.
    EXPECT_EQ(e.progress, "the owner did not connect");
  }
  // Exactly two refusals, one for each requested path.
  EXPECT_EQ(owner.tx.sender().refused(), 2u);
  // At least one refused connection: host 3's, which wrote nothing into the receive folder.
  EXPECT_GE(requester.tx.receiver().refusedConnections(), 1u);
  EXPECT_TRUE(fs::is_empty(into));
}

TEST_F(FileTransferNetns, APeerThatVanishesMidTransferLeavesNothingAndTheQueueGoesOn) {
  TransferPeer& requester = addPeer(1, "alpha");
  TransferPeer& owner = addPeer(2, "bravo");
  TransferPeer& other = addPeer(3, "charlie");
  owner.share();
  other.share();
  // 1 GB, sparse: made at once, and cut off long before its end.
  std::string huge = owner.shared() + "/huge.bin";
  { std::ofstream(huge).flush(); }
  // Resizing an empty file to 1 GiB makes it sparse, so it costs no time or disk space to create.
  fs::resize_file(huge, 1ull << 30);
  std::ofstream(other.shared() + "/small.txt") << "still here";
  std::string into = requester.dir().path() + "/into";
  fs::create_directories(into);
  // Slow bravo's link so that the cut surely falls inside the transfer.
  sh("ip netns exec " + lab_->host(2) + " tc qdisc add dev eth0 root tbf rate 100mbit burst 64kb latency 50ms");

  // The tc rule above caps bravo at 100 Mbit/s, so 1 GiB needs about 86 s (8.6 Gbit at 100
  // Mbit/s), far longer than the test waits before cutting the link.
  ASSERT_EQ(requester.tx.getFiles({{"bravo", "192.0.2.2", huge, ""},
                                   {"charlie", "192.0.2.3", other.shared() + "/small.txt", ""}},
                                  into),
            2u);
  // Waits until the first entry has bytes, so the cut falls inside the transfer and not before it.
  ASSERT_TRUE(eventually([&] {
    auto e = requester.tx.queue().entries();
    return e[0].Status == QueueRecord::Receiving && e[0].received > 0;
  }, 20s));
  // With bravo's link down, its connection stays open but silent, so the receiver sees a stall
  // rather than a close.
  ASSERT_TRUE(lab_->setLink(2, "eth0", false));
  auto cut = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return requester.settled(); }, 30s));
  auto failedAfter = std::chrono::steady_clock::now() - cut;
  auto entries = requester.tx.queue().entries();
  EXPECT_EQ(entries[0].Status, QueueRecord::Failed);
  EXPECT_EQ(entries[0].progress.rfind("the transfer stalled after ", 0), 0u) << entries[0].progress;
  // With the 3 s stall limit, the failure should come well within 15 s of the cut.
  EXPECT_LT(failedAfter, 15s);
  // The second entry, from charlie on host 3, still runs after the first one fails.
  EXPECT_EQ(entries[1].Status, QueueRecord::Received) << entries[1].progress;
  std::vector<std::string> left;
  for (auto& f : fs::directory_iterator(into)) left.push_back(f.path().filename());
  // Only small.txt remains, so no partial huge.bin was left behind.
  EXPECT_EQ(left, std::vector<std::string>{"small.txt"});
}

TEST_F(FileTransferNetns, LineViewsListSharedFilesOnly) {
  TransferPeer& asker = addPeer(1, "alpha");
  TransferPeer& owner = addPeer(2, "bravo");
  ASSERT_TRUE(lab_->addAdapter(3, "eth0", 3));
  owner.share();
  std::string doc = owner.shared() + "/notes.txt";
  std::ofstream(doc) << "Network settings\nnothing here\r\nthe network is down\n";
  std::string secret = owner.dir().write("private/notes.txt", "network secret\n");

  // A line view is complete once the "End|" marker has arrived.
  auto done = [&] {
    auto lines = asker.events.linesSeen();
    return !lines.empty() && lines.back() == "End|";
  };
  // The spaces around " network " do not stop the match, and case is ignored.
  ASSERT_TRUE(asker.tx.SendAskViewWordMatch("192.0.2.2", doc, " network "));
  ASSERT_TRUE(eventually(done, 10s));
  EXPECT_EQ(asker.events.linesSeen(),
            (std::vector<std::string>{"Begin|", "0|Network settings", "2|the network is down", "End|"}));

  // Lines from a host that was not asked are not shown.
  inNamespace(lab_->host(3), [&] {
    // Sends a datagram from host 3 to the requester's LAN port, carrying a match line as if the
    // owner had sent it.
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kLanPort);
    ::inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
    std::string forged = findAWordMatchMessage("7", "forged") + "[ExactTime]%u0031[ExactTime]";
    ::sendto(sock, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(sock);
  });

  ASSERT_TRUE(asker.tx.SendAskViewWordMatch("192.0.2.2", secret, "network"));
  // The four lines from the first view plus "Begin|" and "End|" from the second make six.
  ASSERT_TRUE(eventually([&] { return asker.events.linesSeen().size() == 6; }, 10s));
  // The pause lets any late or forged line arrive, so the exact comparison below also proves that
  // none was added.
  std::this_thread::sleep_for(300ms);
  auto lines = asker.events.linesSeen();
  // The file outside the share is answered with no lines between the markers.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"Begin|", "End|"}));
  // The owner counts both requests as served, including the one that listed nothing.
  EXPECT_EQ(owner.tx.lineServer().served(), 2u);
}

}  // namespace
}  // namespace morvane::lan
