#pragma once

#include "lan/LanCommand.h"
#include "lan/LanEvents.h"
#include "lan/LanMessageQueue.h"
#include "lan/LanNotices.h"
#include "lan/LanOptions.h"
#include "lan/LanReceiver.h"
#include "lan/LanSender.h"
#include "lan/LanStats.h"
#include "lan/LanThread.h"
#include "lan/LocalIdentity.h"
#include "lan/PeerList.h"
#include "lan/PeerTable.h"
#include "lan/PortPrompt.h"  // what a caller shows for NetworkOnResult::PortInUse
#include "lan/Presence.h"
#include "lan/ShareLists.h"
#include "lan/UdpTransport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// The LAN peer: message transport, duplicate filter, dispatch, presence and share state.
//
// All handling runs on one LAN thread (LanThread), which stands for the program's main
// thread: messages from the queue one at a time, the ping and presence-check timers, and the
// public operations, which are handed to it and waited for. The peer rows, HeardPeers and the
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
  // Returns what could not be stored (also written to the debug log); empty when both were.
  std::string saveShareSetting(const std::vector<std::string>& textFolders,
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
  using Handler = LanReceiver::Handler;
  void setHandler(LanCommand command, Handler handler);

  // The listener's path for one datagram (also the seam through which tests feed bytes):
  // junk is dropped here, before it costs a queue slot.
  void receiveDatagram(std::string_view bytes, uint32_t sourceAddress);
  // Handles every message queued so far, on the LAN thread, before returning.
  void dispatchPending();

  std::vector<LanPeerRow> rows() const { return rows_.rows(); }
  void setChecked(size_t row, bool checked);
  void uncheckAll();

  int MyStatus() const { return identity_.MyStatus(); }
  std::string MyIp() const { return identity_.MyIp(); }
  std::string MyPcName() const { return identity_.MyPcName(); }
  std::string MachineId() const { return identity_.MachineId(); }
  bool networkIsOn() const { return networkOn_.load(); }
  uint16_t port() const { return transport_.port(); }
  ShareLists& shares() { return shares_; }
  // Read on the LAN thread, so the figures are consistent with each other.
  LanStats stats();

private:
  void resetRows(int ownIcon, bool withShareItem);
  void networkOnLocked(std::optional<uint16_t> port, NetworkOnResult& result);
  void networkOffOnLanThread();

  LanDeps deps_;
  LanOptions options_;
  LanNotices notices_;
  UdpTransport transport_;
  ShareLists shares_;
  LocalIdentity identity_;
  PeerTable rows_;
  std::atomic<bool> networkOn_{false};
  LanThread thread_;
  LanSender sender_;
  Presence presence_;
  LanReceiver receiver_;
};

}  // namespace morvane::lan
