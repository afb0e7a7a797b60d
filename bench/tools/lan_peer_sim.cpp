// Plays many LAN peers from many addresses of one host (each address must be assigned to an
// adapter of the network namespace it runs in), or asks them as a real Morvane asker does.
//
//   lan_peer_sim peers FIRST_IP COUNT ROWS SECONDS
//     COUNT peers at FIRST_IP and the addresses after it announce themselves, ping every five
//     seconds, and answer each [AskForSearch2] with ROWS results (2 ms apart) and the end
//     marker. Prints converged_ms: from the first announcement until every simulated peer had
//     the real peer's [MyInfo] answer (the real peer heard and listed it).
//   lan_peer_sim ask MY_IP FIRST_IP PEERS [HOME]
//     A real engine at MY_IP asks PEERS peers from FIRST_IP on (checked, in list order) and
//     prints ask_to_last_row_ms: from the request until the last peer's rows could be shown,
//     and the rows received.
#include "engine/Engine.h"
#include "lan/LanMessage.h"
#include "lan/LanRemoteSearch.h"
#include "lan/LanService.h"
#include "lan/FindAResultMessage.h"
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kPort = lan::kLanPort;

// Opens a UDP socket on the LAN port at one address, and exits the process if bind fails.
// SO_REUSEADDR lets the per-address sockets and the wildcard socket share the port. SO_BROADCAST
// permits sending to the broadcast address, and the 1 MiB receive buffer absorbs bursts.
int udpSocket(uint32_t address) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  int buffer = 1 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kPort);
  sa.sin_addr.s_addr = htonl(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    std::perror(("bind " + platform::formatIpv4(address)).c_str());
    std::exit(1);
  }
  return fd;
}

// Every datagram goes to the LAN port of the target address; the send result is not checked.
void sendTo(int fd, uint32_t to, const std::string& message) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kPort);
  sa.sin_addr.s_addr = htonl(to);
  ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// The receiver thread sets answered and the main loop reads it, so it is atomic.
struct SimPeer {
  uint32_t address = 0;
  std::string ip, name;
  int fd = -1;
  std::atomic<bool> answered{false};
};

// Shared by the main thread and every answering thread; each stamped message takes the next value.
std::atomic<long long> exactTime{1};

// Adds the sender identity and an increasing ExactTime node to a message.
std::string stamped(const SimPeer& p, std::string m) {
  m = lan::setNode(std::move(m), "HardcodeAndPcName", "sim-" + p.ip + "|" + p.name);
  return lan::setNode(std::move(m), "ExactTime", std::to_string(exactTime++));
}

// Builds the presence message for the given command, used for both the announcement and the pings.
std::string presence(const char* command, const SimPeer& p) {
  std::string m = command;
  m = lan::setNode(m, "UserName", p.name);
  m = lan::setNode(m, "IP", p.ip);
  m = lan::setNode(m, "HardCode", "sim" + p.ip);
  m = lan::setNode(m, "Status", "1");
  return stamped(p, m);
}

// Runs on its own thread for each request. It sends ROWS results 2 ms apart to the asker's
// address, then the end marker.
void answerSearch(SimPeer& p, uint32_t asker, int rows) {
  for (int i = 0; i < rows; ++i) {
    FileDataRecord row{"/srv/share/sim-" + std::to_string(i) + ".txt", "sim", 1000 + i, 0x58a6'4000 + i,
                       kContentRow};
    sendTo(p.fd, asker, stamped(p, lan::FindAResultMessage(p.ip, row)));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  sendTo(p.fd, asker, stamped(p, lan::ResultEndMessage(p.ip)));
}

// Returns 2 if FIRST_IP does not parse. The peers take consecutive addresses base, base + 1, and
// so on, each with its own socket.
int playPeers(const std::string& first, int count, int rows, int seconds) {
  uint32_t base = 0;
  if (!platform::parseIpv4(first, base)) return 2;
  std::vector<std::unique_ptr<SimPeer>> peers;
  for (int i = 0; i < count; ++i) {
    auto p = std::make_unique<SimPeer>();
    p->address = base + uint32_t(i);
    p->ip = platform::formatIpv4(p->address);
    p->name = "sim" + std::to_string(i);
    p->fd = udpSocket(p->address);
    peers.push_back(std::move(p));
  }
  // Broadcasts reach the wildcard socket; unicasts the socket of their address.
  const int any = udpSocket(INADDR_ANY);
  std::atomic<bool> running{true};
  std::vector<std::thread> answers;
  std::mutex answersMutex;
  // The 100 ms poll timeout makes the thread recheck running at least that often, so it can be
  // stopped.
  std::thread receiver([&] {
    std::vector<pollfd> polls;
    for (auto& p : peers) polls.push_back({p->fd, POLLIN, 0});
    polls.push_back({any, POLLIN, 0});
    char buffer[lan::kMaxDatagram];
    while (running) {
      if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
      for (size_t i = 0; i < polls.size(); ++i) {
        if (!(polls[i].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(polls[i].fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        // The last poll entry is the wildcard socket. Its datagrams are read and dropped, because
        // only a per-address socket ties a message to one peer.
        if (n <= 0 || i == peers.size()) continue;
        const std::string_view text(buffer, size_t(n));
        SimPeer& p = *peers[i];
        if (text.find("[MyInfo]") != std::string_view::npos) p.answered = true;
        if (text.find("[AskForSearch2]") != std::string_view::npos) {
          std::lock_guard lock(answersMutex);
          // Each search request gets its own thread, so the 2 ms spacing never stalls receiving.
          // The mutex guards the vector of threads.
          answers.emplace_back(answerSearch, std::ref(p), ntohl(from.sin_addr.s_addr), rows);
        }
      }
    }
  });
  const uint32_t broadcast = (base & 0xffffff00u) | 0xffu;
  const auto start = Clock::now();
  for (auto& p : peers) sendTo(p->fd, broadcast, presence("[NewUser]", *p));
  long long converged = -1;
  // Pings go out every five seconds, measured from the start.
  auto nextPing = start + std::chrono::seconds(5);
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    // The 5 ms sleep sets the resolution of converged_ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (converged < 0) {
      size_t heard = 0;
      for (auto& p : peers) heard += p->answered ? 1 : 0;
      if (heard == peers.size()) {
        converged = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::printf("converged_ms=%lld peers_answered=%zu of %zu\n", converged, heard, peers.size());
        std::fflush(stdout);
      }
    }
    if (Clock::now() >= nextPing) {
      for (auto& p : peers) sendTo(p->fd, broadcast, presence("[Ping]", *p));
      nextPing += std::chrono::seconds(5);
    }
  }
  // When not every peer answered in time, the count that did is printed instead of a time.
  if (converged < 0) {
    size_t heard = 0;
    for (auto& p : peers) heard += p->answered ? 1 : 0;
    std::printf("converged_ms=none peers_answered=%zu of %zu\n", heard, peers.size());
  }
  // The receiver is joined before the answer threads, so no thread can be added to answers while
  // they are being joined.
  running = false;
  receiver.join();
  for (auto& t : answers) t.join();
  return 0;
}

// Counts each showResult call as one answering peer, adds its rows, and records the time of the
// latest call. The fields are public so that ask can read them under mutex_.
class Shown : public lan::RemoteSearchEvents {
public:
  void showResult(int, const lan::UserInfoRecord&, const std::vector<lan::UserDataRecord>& records) override {
    std::lock_guard lock(mutex_);
    ++peers_;
    rows_ += records.size();
    last_ = Clock::now();
    changed_.notify_all();
  }
  // Returns false if fewer than peers calls arrived within the limit.
  bool waitFor(size_t peers, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return peers_ >= peers; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t peers_ = 0, rows_ = 0;
  Clock::time_point last_;
};

// Returns 2 if FIRST_IP does not parse, and 1 if the network does not come on or not every asked
// peer answered in ten seconds.
int ask(const std::string& myIp, const std::string& first, int count, const std::string& home) {
  uint32_t base = 0;
  if (!platform::parseIpv4(first, base)) return 2;
  Engine engine(EngineOptions{home + "/home", home + "/data", {home}});
  engine.state().ProgramRunning = true;
  lan::LanOptions options;
  options.myIp = myIp;
  options.pcName = "asker";
  options.rememberNetworkStatus = false;
  engine.lan().configure(options);
  engine.lan().start();
  if (engine.lan().networkOn() != lan::LanService::NetworkOnResult::On) return 1;
  // The list starts with the asker's own row, then one row for each simulated peer in address
  // order.
  std::vector<lan::LanPeerRow> rows{{"asker(My PC)", myIp, std::nullopt, 1, true, 0}};
  for (int i = 0; i < count; ++i) {
    const std::string ip = platform::formatIpv4(base + uint32_t(i));
    rows.push_back({"sim" + std::to_string(i), ip, std::nullopt, 1, true, 0});
  }
  Shown shown;
  auto& asker = engine.lanSearch().asker();
  asker.setEvents(&shown);
  const auto start = Clock::now();
  // The number of peers actually asked, taken from the returned collection, is the count to wait
  // for.
  const size_t asked = asker.AskForSearch(lan::makeRemoteSearchRequest("sim", {}, {true, false, false}), rows).size();
  const bool all = shown.waitFor(asked, std::chrono::seconds(10));
  asker.setEvents(nullptr);
  std::lock_guard lock(shown.mutex_);
  // The elapsed time runs from the request to the last showResult call, or prints "none" when the
  // wait timed out.
  std::printf("asked=%zu answered=%zu rows=%zu ask_to_last_row_ms=%s\n", asked, shown.peers_, shown.rows_,
              all ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(shown.last_ - start).count()).c_str()
                  : "none");
  engine.lanSearch().stop();
  engine.lan().stop();
  return all ? 0 : 1;
}

}  // namespace

// Dispatches on the mode and argument count; HOME defaults to /tmp. Anything else prints the usage
// and returns 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "peers" && argc == 6) return playPeers(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "ask" && argc >= 5) return ask(argv[2], argv[3], std::atoi(argv[4]), argc > 5 ? argv[5] : "/tmp");
  std::fprintf(stderr, "usage: lan_peer_sim peers FIRST_IP COUNT ROWS SECONDS | ask MY_IP FIRST_IP PEERS [HOME]\n");
  return 2;
}
