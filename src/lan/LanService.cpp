/*
 * Keeps the LAN peer's public operations on one LAN thread. Almost every method hands a lambda to
 * thread_.run. Most of them capture locals by reference and read the result back afterwards. The
 * members are built in dependency order: the thread's jobs call into presence_ and receiver_.
 * Presence sends through sender_ and transport_, and it records peers in rows_. Networking on and
 * off changes the transport, the rows, the stored "NetworkStatus" and the notices together, on
 * that thread.
 */
#include "lan/LanService.h"

#include "base/DebugLog.h"
#include "base/SettingsFile.h"
#include "lan/LanIdentity.h"

#include <chrono>
#include <thread>

namespace morvane::lan {
namespace {

constexpr const char* kNetworkStatusKey = "NetworkStatus";

}  // namespace

// thread_ is built before presence_ and receiver_, but its jobs only capture this and are not
// called until start().
LanService::LanService(LanDeps deps)
    : deps_(deps),
      shares_(deps.settings, deps.folders),
      thread_(LanThread::Jobs{[this] { presence_.brocdcastPing(); },
                              [this] { presence_.checkOnlineOrNot(); },
                              [this] { return receiver_.handleBatch(); }}),
      sender_(transport_, identity_),
      presence_(PresenceDeps{options_, identity_, rows_, sender_, thread_, shares_, notices_}),
      receiver_(deps.state, deps.log, presence_, thread_) {
  configure(LanOptions{});
}

LanService::~LanService() { stop(); }

void LanService::configure(const LanOptions& options) {
  options_ = options;
  transport_.setPort(options.port);
  receiver_.setLimits(options.queueLimits);
  thread_.setIntervals(options.pingInterval, options.checkInterval);
}

void LanService::setEvents(LanEvents* events) {
  // Swapped on the LAN thread, so no notice is still running into the old listener after this.
  thread_.run([&] { notices_.listen(events); });
}

void LanService::start() {
  if (thread_.running()) return;
  // An empty name or address in the options is filled from the local machine.
  std::string name = options_.pcName.empty() ? localPcName() : options_.pcName;
  std::string ip = options_.myIp.empty() ? getLocalIp() : options_.myIp;
  identity_.set(name, ip, machineIdFrom(options_.machineIdFile));
  shares_.load();
  // Row 0 is always this computer.
  rows_.lock()->reset({name + "(My PC)", ip, std::nullopt, 0, true, 0});
  thread_.start();
}

void LanService::stop() {
  if (!thread_.running()) return;
  // The listener stops first, so nothing new is queued. The logout goes out before the sender is
  // deactivated, so it can still be sent.
  thread_.run([this] {
    transport_.stopListener();
    if (networkOn_) presence_.brocastLogout();
    transport_.deactivateSender();
    networkOn_ = false;
  });
  thread_.stop();
}

void LanService::receiveDatagram(std::string_view bytes, uint32_t sourceAddress) {
  receiver_.receiveDatagram(bytes, sourceAddress);
}

void LanService::dispatchPending() {
  thread_.run([this] { receiver_.handleAll(); });
}

void LanService::setHandler(LanCommand command, Handler handler) {
  thread_.run([&] { receiver_.setHandler(command, std::move(handler)); });
}

size_t LanService::brocastStr(std::string message) {
  size_t sent = 0;
  thread_.run([&] { sent = sender_.brocastStr(std::move(message)); });
  return sent;
}

size_t LanService::sendMsgToUsr(const std::string& ip, std::string content) {
  size_t sent = 0;
  thread_.run([&] { sent = sender_.sendMsgToUsr(ip, std::move(content)); });
  return sent;
}

void LanService::brocastLogin() {
  thread_.run([this] { presence_.brocastLogin(); });
}

void LanService::brocastLogout() {
  thread_.run([this] { presence_.brocastLogout(); });
}

void LanService::brocdcastPing() {
  thread_.run([this] { presence_.brocdcastPing(); });
}

void LanService::brocastMyState() {
  thread_.run([this] { presence_.brocastMyState(); });
}

void LanService::sendMyInfo(const std::string& ip) {
  thread_.run([this, ip] { presence_.sendMyInfo(ip); });
}

void LanService::BrocastShareSetting() {
  thread_.run([this] { presence_.BrocastShareSetting(); });
}

void LanService::checkOnlineOrNot() {
  thread_.run([this] { presence_.checkOnlineOrNot(); });
}

void LanService::setMyStatus(int stateNum) {
  thread_.run([this, stateNum] { presence_.setMyStatus(stateNum); });
}

std::string LanService::saveShareSetting(const std::vector<std::string>& textFolders,
                                         const std::vector<std::string>& nameFolders) {
  std::string failure;
  thread_.run([&] {
    // Both lists are attempted even when the first fails, and the two failures are joined with ";
    // ".
    if (!shares_.saveShareSetting(textFolders))
      failure = "cannot store the content share list in " + deps_.settings.path();
    if (!shares_.saveShareNameFolders(nameFolders))
      failure += (failure.empty() ? "" : "; ") + std::string("cannot write ") + shares_.nameListPath();
    if (!failure.empty()) deps_.log.write(failure);
    // Re-applying the current status broadcasts the share state that was just saved.
    presence_.setMyStatus(MyStatus());
  });
  return failure;
}

void LanService::resetRows(int ownIcon, bool withShareItem) {
  rows_.lock()->reset({MyPcName() + "(My PC)", MyIp(),
                       withShareItem ? std::optional<std::string>("") : std::nullopt, ownIcon,
                       true, 0});
  notices_.peersChanged();
}

LanService::NetworkOnResult LanService::networkOn(std::optional<uint16_t> port) {
  NetworkOnResult result = NetworkOnResult::On;
  thread_.run([&] { networkOnLocked(port, result); });
  return result;
}

void LanService::networkOnLocked(std::optional<uint16_t> port, NetworkOnResult& result) {
  if (networkOn_) return;
  // The address is looked up again only when neither the identity nor the options supply one.
  if (MyIp().empty() && options_.myIp.empty()) identity_.setIp(getLocalIp());
  int status = MyStatus();
  // Status 5 is shown with icon 1 on this computer's own row.
  resetRows(status == 5 ? 1 : status, true);
  if (port) transport_.setPort(*port);
  if (isPortInUse(transport_.port())) {
    result = NetworkOnResult::PortInUse;
    return;
  }
  std::string error;
  // The listener is started only after the sender is activated. If either step fails, the sender
  // is deactivated again and networking stays off.
  if (!transport_.activateSender(&error) ||
      !transport_.startListener(
          [this](std::string_view bytes, uint32_t source) { receiveDatagram(bytes, source); },
          &error)) {
    deps_.log.write("cannot listen on LAN port " + std::to_string(transport_.port()) + ": " +
                    error);
    transport_.deactivateSender();
    result = NetworkOnResult::ListenFailed;
    return;
  }
  networkOn_ = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  presence_.brocastLogin();
  if (options_.rememberNetworkStatus) deps_.settings.set(kNetworkStatusKey, "ON");
  notices_.networkChanged(true);
}

void LanService::networkOff() {
  thread_.run([this] { networkOffOnLanThread(); });
}

void LanService::networkOffOnLanThread() {
  transport_.stopListener();
  presence_.brocastLogout();
  transport_.deactivateSender();
  networkOn_ = false;
  // The queue is cleared after the listener stops, so no message heard before going off is handled
  // afterwards.
  receiver_.clear();
  resetRows(0, false);
  if (options_.rememberNetworkStatus) deps_.settings.set(kNetworkStatusKey, "Off");
  notices_.networkChanged(false);
}

LanService::NetworkOnResult LanService::applyStoredNetworkStatus() {
  NetworkOnResult result = NetworkOnResult::On;
  // Only the exact text "Off" counts; a missing key or any other value turns networking on.
  if (deps_.settings.get(kNetworkStatusKey).value_or("") == "Off") {
    networkOff();
    result = NetworkOnResult::Off;
  } else {
    result = networkOn();
  }
  // The share state is broadcast whichever way the status went.
  BrocastShareSetting();
  return result;
}

void LanService::setChecked(size_t row, bool checked) {
  thread_.run([&] {
    {
      auto rows = rows_.lock();
      // An out-of-range row changes nothing and sends no notice.
      if (row >= rows->size()) return;
      (*rows)[row].checked = checked;
    }
    notices_.peersChanged();
  });
}

void LanService::uncheckAll() {
  thread_.run([&] {
    {
      auto rows = rows_.lock();
      for (size_t i = 0; i < rows->size(); ++i) (*rows)[i].checked = false;
    }
    notices_.peersChanged();
  });
}

LanStats LanService::stats() {
  LanStats s;
  // The heard peers and the duplicate filter are read on the LAN thread, their only thread. The
  // other figures are read outside it, from the receiver's counters, presence and the locked row
  // table.
  thread_.run([&] {
    s.heardPeers = presence_.heardPeers();
    s.dedupSenders = receiver_.dedupSenders();
  });
  receiver_.countInto(s);
  s.rowsRefused = presence_.rowsRefused();
  s.rateLimited = presence_.rateLimited();
  s.rows = rows_.size();
  return s;
}

}  // namespace morvane::lan
