#pragma once

#include "lan/DuplicateFilter.h"
#include "lan/LanCommand.h"
#include "lan/LanMessageQueue.h"
#include "lan/PeerList.h"
#include "lan/ShareLists.h"
#include "lan/UdpTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
class DataFolders;
class DebugLog;
class SettingsFile;
struct RunState;
}  // namespace morvane

namespace morvane::lan {

// What the LAN peer uses of the program around it; each must outlive the service.
struct LanDeps {
  SettingsFile& settings;  // "NetworkStatus", the share state
  DataFolders& folders;    // where the share lists are stored
  DebugLog& log;
  const RunState& state;   // ProgramRunning
};

struct LanOptions {
  uint16_t port = kLanPort;
  std::string pcName;   // empty: the host name
  std::string myIp;     // empty: the first up, non-loopback IPv4 address
  std::string machineIdFile = "/etc/machine-id";
  std::chrono::milliseconds pingInterval{5000};
  std::chrono::milliseconds checkInterval{10000};
  LanMessageQueue::Limits queueLimits;
  // Whether switching networking on or off is stored as "NetworkStatus" (a one-off listen
  // from the command line leaves the user's choice alone).
  bool rememberNetworkStatus = true;
};

// What the LAN layer reports upward. Called on the LAN thread, never while a lock is held;
// a window turns these into queued calls on its own thread and must not wait for that thread
// here (the window's own calls into LanService wait for the LAN thread).
class LanEvents {
public:
  virtual ~LanEvents() = default;
  // The rows changed; LanService::rows() gives them.
  virtual void peersChanged() {}
  // A tray notice: peer name + " Online !" or + " Offline".
  virtual void balloon(const std::string& /*text*/) {}
  // Networking was switched on or off.
  virtual void networkChanged(bool /*on*/) {}
};

// Counters for the hardening of the receive path.
struct LanStats {
  uint64_t received = 0;         // datagrams handed to the receive path
  uint64_t junk = 0;             // not printable ASCII, or holding no known command
  uint64_t duplicates = 0;       // copies dropped by the duplicate filter
  uint64_t handled = 0;          // messages dispatched
  uint64_t rowsRefused = 0;      // new rows refused by the peer table's caps
  LanMessageQueue::Stats queue;
  size_t rows = 0;
  size_t heardPeers = 0;
  size_t dedupSenders = 0;
};

// The LAN peer: message transport, duplicate filter, dispatch, presence and share state.
//
// All handling runs on one LAN thread, which stands for the program's main thread: messages
// from the queue one at a time, the ping and presence-check timers, and the public
// operations, which are handed to it and waited for. The peer rows, HeardPeers and the
// duplicate filter are touched only there (the rows are copied out under a lock).
class LanService {
public:
  explicit LanService(LanDeps deps);
  LanService(const LanService&) = delete;
  LanService& operator=(const LanService&) = delete;
  ~LanService();

  // Before start().
  void configure(const LanOptions& options);
  // At any time; null for none. The listener must outlive its registration.
  void setEvents(LanEvents* events);

  // Reads this computer's identity and the share lists and starts the LAN thread with the
  // presence check running. Networking stays off until networkOn or the stored status.
  void start();
  // Exit: the listener stops, [UserOffline] goes out while networking is on, the thread ends.
  void stop();

  enum class NetworkOnResult { On, Off, PortInUse, ListenFailed };
  // "Connect to Network". `port` replaces the port for this run (the answer to the port
  // prompt). PortInUse leaves networking off with only this computer's row; the window then
  // shows portInUseMessage, asks with portPromptText and calls again with parsePortEntry's port.
  NetworkOnResult networkOn(std::optional<uint16_t> port = std::nullopt);
  // "Disconnect from Network".
  void networkOff();
  // The start-up step: "NetworkStatus" exactly "Off" keeps networking off, anything else
  // (missing included) switches it on; then the share state is broadcast.
  NetworkOnResult applyStoredNetworkStatus();

  void setMyStatus(int stateNum);
  void BrocastShareSetting();
  // Save of the share window: both lists stored, then the state re-applied and broadcast.
  void saveShareSetting(const std::vector<std::string>& textFolders,
                        const std::vector<std::string>& nameFolders);

  // The presence operations, run on the LAN thread (also reachable for tests and windows).
  void brocastLogin();
  void brocastLogout();
  void brocdcastPing();
  void brocastMyState();
  void checkOnlineOrNot();
  void sendMyInfo(const std::string& ip);

  // Sending; both add HardcodeAndPcName and ExactTime and do nothing while networking is off.
  // They return the number of datagrams sent.
  size_t brocastStr(std::string message);
  size_t sendMsgToUsr(const std::string& ip, std::string content);

  // Handlers for the commands that later layers serve (search, transfer, viewing). Set
  // at any time; run on the LAN thread.
  using Handler = std::function<void(const ReceivedMessage&)>;
  void setHandler(LanCommand command, Handler handler);

  // The listener's path for one datagram (also the seam through which tests feed bytes):
  // junk is dropped here, before it costs a queue slot.
  void receiveDatagram(std::string_view bytes, uint32_t sourceAddress);
  // Handles every message queued so far, on the LAN thread, before returning.
  void dispatchPending();

  std::vector<LanPeerRow> rows() const;
  void setChecked(size_t row, bool checked);
  void uncheckAll();

  int MyStatus() const { return myStatus_.load(); }
  std::string MyIp() const;
  std::string MyPcName() const;
  std::string MachineId() const;
  bool networkIsOn() const { return networkOn_.load(); }
  uint16_t port() const { return transport_.port(); }
  ShareLists& shares() { return shares_; }
  // Read on the LAN thread, so the figures are consistent with each other.
  LanStats stats();

private:
  void runOnLanThread(const std::function<void()>& task);
  void loop(std::stop_token stop);
  void handleOne(const ReceivedMessage& message);
  void receiveDate(const ReceivedMessage& message);
  void receiveNewUser(const ReceivedMessage& message);
  void receiveMyInfo(const ReceivedMessage& message);
  void receivePing(const ReceivedMessage& message);
  void receiveStateChange(const ReceivedMessage& message);
  void receiveUserOffline(const ReceivedMessage& message);
  void receiveShareSetting(const ReceivedMessage& message);
  void resetRows(int ownIcon, bool withShareItem);
  void networkOnLocked(std::optional<uint16_t> port, NetworkOnResult& result);
  void networkOffOnLanThread();
  std::string completeMessage(std::string message);
  void notifyPeersChanged();
  bool onLanThread() const;
  void log(const std::string& text);

  LanDeps deps_;
  LanOptions options_;
  std::atomic<LanEvents*> events_{nullptr};
  UdpTransport transport_;
  ShareLists shares_;
  LanMessageQueue queue_;
  std::map<LanCommand, Handler> handlers_;

  mutable std::mutex identityMutex_;
  std::string myIp_, myPcName_, machineId_;
  std::atomic<int> myStatus_{2};
  std::atomic<bool> networkOn_{false};
  std::atomic<int64_t> lastExactTime_{0};

  mutable std::mutex rowsMutex_;
  PeerList rows_;

  // LAN thread only.
  DuplicateFilter duplicates_;
  std::set<std::string> heardPeers_;
  bool pingTimerOn_ = false;
  std::chrono::steady_clock::time_point nextPing_, nextCheck_;

  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool pendingMessages_ = false;
  std::jthread thread_;
  std::thread::id threadId_;

  std::atomic<uint64_t> received_{0}, junk_{0}, duplicateCount_{0}, handled_{0}, refused_{0};
  std::atomic<bool> overflowLogged_{false};
};

// The texts of the port check.
std::string portInUseMessage(uint16_t port);
std::string portPromptText(uint16_t port);
inline constexpr const char* kPortPromptTitle = "Set Port";
inline constexpr const char* kPortMustBeInteger = "Port must be integer";
// The port typed at the prompt: digits only, 1 to 65535; nullopt gives kPortMustBeInteger.
std::optional<uint16_t> parsePortEntry(const std::string& entry);

}  // namespace morvane::lan
