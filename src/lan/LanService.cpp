#include "lan/LanService.h"
#include "base/Text.h"

#include "base/DataFolders.h"
#include "base/DebugLog.h"
#include "base/RunState.h"
#include "base/SettingsFile.h"
#include "lan/LanIdentity.h"
#include "lan/LanMessage.h"
#include "platform/NetworkAdapters.h"

#include <charconv>
#include <future>
#include <time.h>

namespace morvane::lan {
namespace {

constexpr const char* kNetworkStatusKey = "NetworkStatus";

bool isIpv4(const std::string& text) {
  uint32_t unused;
  return platform::parseIpv4(text, unused);
}

int64_t monotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::string portInUseMessage(uint16_t port) {
  return "Morvane default port " + std::to_string(port) + " is using by other program";
}

std::string portPromptText(uint16_t port) {
  return "Morvane default port " + std::to_string(port) +
         " is using by other program,enter new port";
}

std::optional<uint16_t> parsePortEntry(const std::string& entry) {
  if (entry.empty() || entry.size() > 5) return std::nullopt;
  for (char c : entry)
    if (c < '0' || c > '9') return std::nullopt;
  int port = std::stoi(entry);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

LanService::LanService(LanDeps deps) : deps_(deps), shares_(deps.settings, deps.folders) {}

LanService::~LanService() { stop(); }

void LanService::configure(const LanOptions& options) {
  options_ = options;
  transport_.setPort(options.port);
  queue_.setLimits(options.queueLimits);
}

void LanService::setEvents(LanEvents* events) {
  // Swapped on the LAN thread, so no notice is still running into the old listener after this.
  runOnLanThread([&] { events_ = events; });
}

void LanService::log(const std::string& text) { deps_.log.write(text); }

void LanService::start() {
  if (thread_.joinable()) return;
  std::string name = options_.pcName.empty() ? localPcName() : options_.pcName;
  std::string ip = options_.myIp.empty() ? getLocalIp() : options_.myIp;
  {
    std::lock_guard lock(identityMutex_);
    myPcName_ = name;
    myIp_ = ip;
    machineId_ = machineIdFrom(options_.machineIdFile);
  }
  shares_.load();
  {
    std::lock_guard lock(rowsMutex_);
    rows_.reset({name + "(My PC)", ip, std::nullopt, 0, true, 0});
  }
  nextCheck_ = std::chrono::steady_clock::now() + options_.checkInterval;
  std::promise<void> started;
  thread_ = std::jthread([this, &started](std::stop_token stop) {
    threadId_ = std::this_thread::get_id();
    started.set_value();
    loop(stop);
  });
  started.get_future().wait();
}

void LanService::stop() {
  if (!thread_.joinable()) return;
  runOnLanThread([this] {
    transport_.stopListener();
    if (networkOn_) brocastLogout();
    transport_.deactivateSender();
    networkOn_ = false;
  });
  thread_.request_stop();
  {
    std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
  }
  thread_.join();
}

bool LanService::onLanThread() const { return std::this_thread::get_id() == threadId_; }

void LanService::runOnLanThread(const std::function<void()>& task) {
  if (!thread_.joinable() || onLanThread()) {
    task();
    return;
  }
  std::packaged_task<void()> packaged(task);
  auto done = packaged.get_future();
  {
    std::lock_guard lock(wakeMutex_);
    tasks_.emplace_back([&packaged] { packaged(); });
  }
  wake_.notify_all();
  done.get();
}

void LanService::loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(wakeMutex_);
      tasks.swap(tasks_);
      pendingMessages_ = false;
    }
    for (auto& task : tasks) task();

    auto now = std::chrono::steady_clock::now();
    if (pingTimerOn_ && now >= nextPing_) {
      nextPing_ = now + options_.pingInterval;
      brocdcastPing();
    }
    if (now >= nextCheck_) {
      nextCheck_ = now + options_.checkInterval;
      checkOnlineOrNot();
    }

    // A bounded batch, so that timers and operations are never starved by a full queue.
    bool more = false;
    for (int i = 0; i < 64; ++i) {
      auto message = queue_.pop();
      if (!message) break;
      more = true;
      handleOne(*message);
    }
    if (more) continue;
    overflowLogged_ = false;  // the queue has drained: the next overflow is news again

    std::unique_lock lock(wakeMutex_);
    auto until = nextCheck_;
    if (pingTimerOn_ && nextPing_ < until) until = nextPing_;
    wake_.wait_until(lock, until, [&] {
      return stop.stop_requested() || !tasks_.empty() || pendingMessages_;
    });
  }
}

void LanService::receiveDatagram(std::string_view bytes, uint32_t sourceAddress) {
  if (!deps_.state.ProgramRunning) return;
  ++received_;
  // Anything but printable ASCII cannot be a message, and a message naming no command would
  // be ignored by dispatch anyway: both go before they take a queue slot.
  LanCommand command = isWireText(bytes) ? findLanCommand(bytes) : LanCommand::None;
  if (command == LanCommand::None) {
    ++junk_;
    return;
  }
  ReceivedMessage message{std::string(bytes), command, sourceAddress,
                          platform::formatIpv4(sourceAddress)};
  // Logged once per overflow, not once per dropped message: the log must not become the
  // flood's target.
  if (queue_.push(std::move(message)).dropped > 0 && !overflowLogged_.exchange(true))
    log("LAN message queue full: dropping the oldest messages of " +
        platform::formatIpv4(sourceAddress));
  {
    std::lock_guard lock(wakeMutex_);
    pendingMessages_ = true;
  }
  wake_.notify_one();
}

void LanService::handleOne(const ReceivedMessage& message) {
  try {
    receiveDate(message);
  } catch (const std::exception& e) {
    log(std::string("LAN message handler failed: ") + e.what());
  } catch (...) {
    log("LAN message handler failed");
  }
}

void LanService::dispatchPending() {
  runOnLanThread([this] {
    while (auto message = queue_.pop()) handleOne(*message);
  });
}

void LanService::receiveDate(const ReceivedMessage& message) {
  if (!duplicates_.accept(getNode(message.text, "HardcodeAndPcName"),
                          getNode(message.text, "ExactTime"))) {
    ++duplicateCount_;
    return;
  }
  ++handled_;
  switch (message.command) {
    case LanCommand::NewUser: receiveNewUser(message); return;
    case LanCommand::MyInfo: receiveMyInfo(message); return;
    case LanCommand::UserOffline: receiveUserOffline(message); return;
    case LanCommand::Ping: receivePing(message); return;
    case LanCommand::StateChange: receiveStateChange(message); return;
    case LanCommand::ShareSetting: receiveShareSetting(message); return;
    default: break;
  }
  // Commands served by later layers; those nothing here sends are recognised and ignored.
  auto it = handlers_.find(message.command);
  if (it != handlers_.end()) it->second(message);
}

void LanService::setHandler(LanCommand command, Handler handler) {
  runOnLanThread([&] { handlers_[command] = std::move(handler); });
}

void LanService::notifyPeersChanged() {
  if (auto* events = events_.load()) events->peersChanged();
}

void LanService::receiveNewUser(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string name = getNode(message.text, "UserName");
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(0);
  if (ip == MyIp() || !isIpv4(ip)) return;
  {
    std::lock_guard lock(rowsMutex_);
    if (rows_.findIp(ip, 0) != PeerList::npos) return;
    if (!rows_.add({name, ip, std::string(), status, false, message.sourceAddress})) {
      ++refused_;
      return;
    }
  }
  notifyPeersChanged();
  // The answer goes to the address the announcement came from, never to an address written
  // in it, so a forged [NewUser] cannot turn every peer against a third computer.
  sendMyInfo(message.sourceIp);
  heardPeers_.insert(ip);
  if (auto* events = events_.load()) events->balloon(name + " Online !");
  BrocastShareSetting();
}

void LanService::receiveMyInfo(const ReceivedMessage& message) {
  std::string name = getNode(message.text, "UserName");
  std::string ip = getNode(message.text, "IP");
  std::optional<int> status = parseDecimal<int>(getNode(message.text, "Status"));
  if (!isIpv4(ip)) return;
  {
    std::lock_guard lock(rowsMutex_);
    if (rows_.findName(name) != PeerList::npos) return;
    if (!rows_.add({name, ip, std::string(), status, false, message.sourceAddress})) {
      ++refused_;
      return;
    }
  }
  notifyPeersChanged();
}

void LanService::receivePing(const ReceivedMessage& message) {
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(2);
  std::string name = getNode(message.text, "UserName");
  std::string ip = getNode(message.text, "IP");
  if (ip == MyIp() || !isIpv4(ip)) return;
  bool added = false;
  {
    std::lock_guard lock(rowsMutex_);
    if (rows_.findIp(ip, 1) == PeerList::npos) {
      added = rows_.add({name, ip, std::nullopt, status, false, message.sourceAddress});
      if (!added) {
        ++refused_;
        return;
      }
    }
  }
  // Only listed addresses are remembered, which keeps HeardPeers as small as the table.
  heardPeers_.insert(ip);
  if (added) notifyPeersChanged();
}

void LanService::receiveStateChange(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  if (ip == MyIp()) return;
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(2);
  bool changed = false;
  {
    std::lock_guard lock(rowsMutex_);
    if (rows_.size() <= 1) return;
    for (size_t i = 1; i < rows_.size(); ++i)
      if (rows_[i].ip == ip && rows_[i].state != status) {
        rows_[i].state = status;
        changed = true;
      }
  }
  if (changed) notifyPeersChanged();
}

void LanService::receiveUserOffline(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string name;
  {
    std::lock_guard lock(rowsMutex_);
    size_t row = rows_.findIp(ip, 1);
    if (row == PeerList::npos) return;
    name = rows_[row].name;
    rows_.erase(row);
  }
  heardPeers_.erase(ip);
  if (auto* events = events_.load()) events->balloon(name + " Offline");
  notifyPeersChanged();
}

void LanService::receiveShareSetting(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string text = "ShareFileName:" + getNode(message.text, "ShareFileName") +
                     "  ShareFileText:" + getNode(message.text, "ShareFileText");
  {
    std::lock_guard lock(rowsMutex_);
    if (rows_.size() <= 1) return;
    size_t row = 1;
    for (; row < rows_.size(); ++row)
      if (rows_[row].share && rows_[row].ip == ip) break;
    if (row == rows_.size() || rows_[row].share == text) return;
    rows_[row].share = text;
  }
  notifyPeersChanged();
}

std::string LanService::completeMessage(std::string message) {
  // One value per send call: every copy of this send carries it, which is how receivers tell
  // copies from repeats. Strictly increasing, so two sends never share one.
  int64_t now = monotonicNanoseconds();
  int64_t last = lastExactTime_.load();
  int64_t stamp;
  do {
    stamp = now > last ? now : last + 1;
  } while (!lastExactTime_.compare_exchange_weak(last, stamp));
  message = setNode(std::move(message), "HardcodeAndPcName", MachineId() + "|" + MyPcName());
  return setNode(std::move(message), "ExactTime", std::to_string(stamp));
}

// Sends run on the LAN thread like every other operation: the adapter table is read there,
// and one thread sending is what keeps sends serialised.
size_t LanService::brocastStr(std::string message) {
  size_t sent = 0;
  runOnLanThread([&] {
    if (transport_.senderActive()) sent = transport_.broadcast(completeMessage(std::move(message)));
  });
  return sent;
}

size_t LanService::sendMsgToUsr(const std::string& ip, std::string content) {
  size_t sent = 0;
  runOnLanThread([&] {
    uint32_t address;
    if (transport_.senderActive() && platform::parseIpv4(ip, address))
      sent = transport_.unicast(address, completeMessage(std::move(content)));
  });
  return sent;
}

void LanService::brocastLogin() {
  runOnLanThread([this] {
    std::string m = "[NewUser]";
    m = setNode(m, "UserName", MyPcName());
    m = setNode(m, "IP", MyIp());
    m = setNode(m, "HardCode", MachineId());
    m = setNode(m, "Status", std::to_string(MyStatus()));
    brocastStr(m);
    pingTimerOn_ = true;
    nextPing_ = std::chrono::steady_clock::now() + options_.pingInterval;
  });
}

void LanService::brocastLogout() {
  runOnLanThread([this] {
    pingTimerOn_ = false;
    std::string ip = options_.myIp.empty() ? getLocalIp() : options_.myIp;
    brocastStr(setNode("[UserOffline]", "IP", ip));
  });
}

void LanService::brocdcastPing() {
  runOnLanThread([this] {
    std::string m = "[Ping]";
    m = setNode(m, "IP", MyIp());
    m = setNode(m, "UserName", MyPcName());
    m = setNode(m, "Status", std::to_string(MyStatus()));
    brocastStr(m);
  });
}

void LanService::brocastMyState() {
  runOnLanThread([this] {
    if (!transport_.senderActive()) return;
    std::string m = setNode("[StateChange]", "IP", MyIp());
    brocastStr(setNode(m, "Status", std::to_string(MyStatus())));
  });
}

void LanService::sendMyInfo(const std::string& ip) {
  runOnLanThread([this, ip] {
    std::string m = "[MyInfo]";
    m = setNode(m, "UserName", options_.pcName.empty() ? localPcName() : options_.pcName);
    m = setNode(m, "IP", options_.myIp.empty() ? getLocalIp() : options_.myIp);
    m = setNode(m, "HardCode", MachineId());
    m = setNode(m, "Status", std::to_string(MyStatus()));
    sendMsgToUsr(ip, m);
  });
}

void LanService::BrocastShareSetting() {
  runOnLanThread([this] {
    std::string m = setNode("[ShareSetting]", "IP", MyIp());
    m = setNode(m, "ShareFileName", shares_.sharesByName() ? "YES" : "NO");
    brocastStr(setNode(m, "ShareFileText", shares_.sharesByContent() ? "YES" : "NO"));
  });
}

void LanService::checkOnlineOrNot() {
  runOnLanThread([this] {
    bool changed = false;
    {
      std::lock_guard lock(rowsMutex_);
      if (rows_.size() > 1) {
        for (size_t i = rows_.size() - 1; i >= 1; --i)
          if (!heardPeers_.count(rows_[i].ip)) {
            rows_.erase(i);
            changed = true;
          }
      }
    }
    heardPeers_.clear();
    if (changed) notifyPeersChanged();
  });
}

void LanService::setMyStatus(int stateNum) {
  runOnLanThread([this, stateNum] {
    myStatus_ = stateNum;
    if (!transport_.senderActive()) return;
    if (stateNum == 1 || stateNum == 5) myStatus_ = shares_.sharesAnything() ? 5 : 1;
    {
      std::lock_guard lock(rowsMutex_);
      rows_[0].state = myStatus_.load();
    }
    notifyPeersChanged();
    brocastMyState();
  });
}

void LanService::saveShareSetting(const std::vector<std::string>& textFolders,
                                  const std::vector<std::string>& nameFolders) {
  runOnLanThread([&] {
    if (!shares_.saveShareSetting(textFolders)) log("cannot store the content share list");
    if (!shares_.saveShareNameFolders(nameFolders)) log("cannot write " + shares_.nameListPath());
    setMyStatus(MyStatus());
  });
}

void LanService::resetRows(int ownIcon, bool withShareItem) {
  {
    std::lock_guard lock(rowsMutex_);
    rows_.reset({MyPcName() + "(My PC)", MyIp(),
                 withShareItem ? std::optional<std::string>("") : std::nullopt, ownIcon, true, 0});
  }
  notifyPeersChanged();
}

LanService::NetworkOnResult LanService::networkOn(std::optional<uint16_t> port) {
  NetworkOnResult result = NetworkOnResult::On;
  runOnLanThread([&] { networkOnLocked(port, result); });
  return result;
}

void LanService::networkOnLocked(std::optional<uint16_t> port, NetworkOnResult& result) {
  if (networkOn_) return;
  if (MyIp().empty() && options_.myIp.empty()) {
    std::lock_guard lock(identityMutex_);
    myIp_ = getLocalIp();
  }
  int status = MyStatus();
  resetRows(status == 5 ? 1 : status, true);
  if (port) transport_.setPort(*port);
  if (isPortInUse(transport_.port())) {
    result = NetworkOnResult::PortInUse;
    return;
  }
  std::string error;
  if (!transport_.activateSender(&error) ||
      !transport_.startListener(
          [this](std::string_view bytes, uint32_t source) { receiveDatagram(bytes, source); },
          &error)) {
    log("cannot listen on LAN port " + std::to_string(transport_.port()) + ": " + error);
    transport_.deactivateSender();
    result = NetworkOnResult::ListenFailed;
    return;
  }
  networkOn_ = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  brocastLogin();
  if (options_.rememberNetworkStatus) deps_.settings.set(kNetworkStatusKey, "ON");
  if (auto* events = events_.load()) events->networkChanged(true);
}

void LanService::networkOff() {
  runOnLanThread([this] { networkOffOnLanThread(); });
}

void LanService::networkOffOnLanThread() {
  transport_.stopListener();
  brocastLogout();
  transport_.deactivateSender();
  networkOn_ = false;
  queue_.clear();
  resetRows(0, false);
  if (options_.rememberNetworkStatus) deps_.settings.set(kNetworkStatusKey, "Off");
  if (auto* events = events_.load()) events->networkChanged(false);
}

LanService::NetworkOnResult LanService::applyStoredNetworkStatus() {
  NetworkOnResult result = NetworkOnResult::On;
  if (deps_.settings.get(kNetworkStatusKey).value_or("") == "Off") {
    networkOff();
    result = NetworkOnResult::Off;
  } else {
    result = networkOn();
  }
  BrocastShareSetting();
  return result;
}

std::vector<LanPeerRow> LanService::rows() const {
  std::lock_guard lock(rowsMutex_);
  return rows_.rows();
}

void LanService::setChecked(size_t row, bool checked) {
  runOnLanThread([&] {
    {
      std::lock_guard lock(rowsMutex_);
      if (row >= rows_.size()) return;
      rows_[row].checked = checked;
    }
    notifyPeersChanged();
  });
}

void LanService::uncheckAll() {
  runOnLanThread([&] {
    {
      std::lock_guard lock(rowsMutex_);
      for (size_t i = 0; i < rows_.size(); ++i) rows_[i].checked = false;
    }
    notifyPeersChanged();
  });
}

std::string LanService::MyIp() const {
  std::lock_guard lock(identityMutex_);
  return myIp_;
}

std::string LanService::MyPcName() const {
  std::lock_guard lock(identityMutex_);
  return myPcName_;
}

std::string LanService::MachineId() const {
  std::lock_guard lock(identityMutex_);
  return machineId_;
}

LanStats LanService::stats() {
  LanStats s;
  runOnLanThread([&] {
    s.heardPeers = heardPeers_.size();
    s.dedupSenders = duplicates_.senderCount();
  });
  s.received = received_;
  s.junk = junk_;
  s.duplicates = duplicateCount_;
  s.handled = handled_;
  s.rowsRefused = refused_;
  s.queue = queue_.stats();
  {
    std::lock_guard lock(rowsMutex_);
    s.rows = rows_.size();
  }
  return s;
}

}  // namespace morvane::lan
