#include "lan/Presence.h"

#include "base/Text.h"
#include "lan/LanIdentity.h"
#include "lan/LanMessage.h"
#include "lan/LanMessageQueue.h"
#include "lan/LanNotices.h"
#include "lan/LanOptions.h"
#include "lan/LanSender.h"
#include "lan/LanThread.h"
#include "lan/LocalIdentity.h"
#include "lan/PeerTable.h"
#include "lan/ShareLists.h"
#include "platform/NetworkAdapters.h"

namespace morvane::lan {
namespace {

bool isIpv4(const std::string& text) {
  uint32_t unused;
  return platform::parseIpv4(text, unused);
}

}  // namespace

bool Presence::receive(const ReceivedMessage& message) {
  switch (message.command) {
    case LanCommand::NewUser: receiveNewUser(message); return true;
    case LanCommand::MyInfo: receiveMyInfo(message); return true;
    case LanCommand::UserOffline: receiveUserOffline(message); return true;
    case LanCommand::Ping: receivePing(message); return true;
    case LanCommand::StateChange: receiveStateChange(message); return true;
    case LanCommand::ShareSetting: receiveShareSetting(message); return true;
    default: return false;
  }
}

void Presence::receiveNewUser(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string name = getNode(message.text, "UserName");
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(0);
  if (ip == deps_.identity.MyIp() || !isIpv4(ip)) return;
  {
    auto rows = deps_.rows.lock();
    if (rows->findIp(ip, 0) != PeerList::npos) return;
    if (!rows->add({name, ip, std::string(), status, false, message.sourceAddress})) {
      ++refused_;
      return;
    }
  }
  deps_.notices.peersChanged();
  // The answer goes to the address the announcement came from, never to an address written
  // in it, so a forged [NewUser] cannot turn every peer against a third computer.
  sendMyInfo(message.sourceIp);
  heardPeers_.insert(ip);
  deps_.notices.balloon(name + " Online !");
  BrocastShareSetting();
}

void Presence::receiveMyInfo(const ReceivedMessage& message) {
  std::string name = getNode(message.text, "UserName");
  std::string ip = getNode(message.text, "IP");
  std::optional<int> status = parseDecimal<int>(getNode(message.text, "Status"));
  if (!isIpv4(ip)) return;
  {
    auto rows = deps_.rows.lock();
    if (rows->findName(name) != PeerList::npos) return;
    if (!rows->add({name, ip, std::string(), status, false, message.sourceAddress})) {
      ++refused_;
      return;
    }
  }
  deps_.notices.peersChanged();
}

void Presence::receivePing(const ReceivedMessage& message) {
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(2);
  std::string name = getNode(message.text, "UserName");
  std::string ip = getNode(message.text, "IP");
  if (ip == deps_.identity.MyIp() || !isIpv4(ip)) return;
  bool added = false;
  {
    auto rows = deps_.rows.lock();
    if (rows->findIp(ip, 1) == PeerList::npos) {
      added = rows->add({name, ip, std::nullopt, status, false, message.sourceAddress});
      if (!added) {
        ++refused_;
        return;
      }
    }
  }
  // Only listed addresses are remembered, which keeps HeardPeers as small as the table.
  heardPeers_.insert(ip);
  if (added) deps_.notices.peersChanged();
}

void Presence::receiveStateChange(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  if (ip == deps_.identity.MyIp()) return;
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(2);
  bool changed = false;
  {
    auto rows = deps_.rows.lock();
    if (rows->size() <= 1) return;
    for (size_t i = 1; i < rows->size(); ++i)
      if ((*rows)[i].ip == ip && (*rows)[i].state != status) {
        (*rows)[i].state = status;
        changed = true;
      }
  }
  if (changed) deps_.notices.peersChanged();
}

void Presence::receiveUserOffline(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string name;
  {
    auto rows = deps_.rows.lock();
    size_t row = rows->findIp(ip, 1);
    if (row == PeerList::npos) return;
    name = (*rows)[row].name;
    rows->erase(row);
  }
  heardPeers_.erase(ip);
  deps_.notices.balloon(name + " Offline");
  deps_.notices.peersChanged();
}

void Presence::receiveShareSetting(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string text = "ShareFileName:" + getNode(message.text, "ShareFileName") +
                     "  ShareFileText:" + getNode(message.text, "ShareFileText");
  {
    auto rows = deps_.rows.lock();
    if (rows->size() <= 1) return;
    size_t row = 1;
    for (; row < rows->size(); ++row)
      if ((*rows)[row].share && (*rows)[row].ip == ip) break;
    if (row == rows->size() || (*rows)[row].share == text) return;
    (*rows)[row].share = text;
  }
  deps_.notices.peersChanged();
}

void Presence::brocastLogin() {
  const LocalIdentity& me = deps_.identity;
  std::string m = "[NewUser]";
  m = setNode(m, "UserName", me.MyPcName());
  m = setNode(m, "IP", me.MyIp());
  m = setNode(m, "HardCode", me.MachineId());
  m = setNode(m, "Status", std::to_string(me.MyStatus()));
  deps_.sender.brocastStr(m);
  deps_.thread.startPingTimer();
}

void Presence::brocastLogout() {
  deps_.thread.stopPingTimer();
  std::string ip = deps_.options.myIp.empty() ? getLocalIp() : deps_.options.myIp;
  deps_.sender.brocastStr(setNode("[UserOffline]", "IP", ip));
}

void Presence::brocdcastPing() {
  const LocalIdentity& me = deps_.identity;
  std::string m = "[Ping]";
  m = setNode(m, "IP", me.MyIp());
  m = setNode(m, "UserName", me.MyPcName());
  m = setNode(m, "Status", std::to_string(me.MyStatus()));
  deps_.sender.brocastStr(m);
}

void Presence::brocastMyState() {
  if (!deps_.sender.active()) return;
  std::string m = setNode("[StateChange]", "IP", deps_.identity.MyIp());
  deps_.sender.brocastStr(setNode(m, "Status", std::to_string(deps_.identity.MyStatus())));
}

void Presence::sendMyInfo(const std::string& ip) {
  const LanOptions& options = deps_.options;
  std::string m = "[MyInfo]";
  m = setNode(m, "UserName", options.pcName.empty() ? localPcName() : options.pcName);
  m = setNode(m, "IP", options.myIp.empty() ? getLocalIp() : options.myIp);
  m = setNode(m, "HardCode", deps_.identity.MachineId());
  m = setNode(m, "Status", std::to_string(deps_.identity.MyStatus()));
  deps_.sender.sendMsgToUsr(ip, m);
}

void Presence::BrocastShareSetting() {
  std::string m = setNode("[ShareSetting]", "IP", deps_.identity.MyIp());
  m = setNode(m, "ShareFileName", deps_.shares.sharesByName() ? "YES" : "NO");
  m = setNode(m, "ShareFileText", deps_.shares.sharesByContent() ? "YES" : "NO");
  deps_.sender.brocastStr(m);
}

void Presence::checkOnlineOrNot() {
  bool changed = false;
  {
    auto rows = deps_.rows.lock();
    if (rows->size() > 1) {
      for (size_t i = rows->size() - 1; i >= 1; --i)
        if (!heardPeers_.count((*rows)[i].ip)) {
          rows->erase(i);
          changed = true;
        }
    }
  }
  heardPeers_.clear();
  if (changed) deps_.notices.peersChanged();
}

void Presence::setMyStatus(int stateNum) {
  LocalIdentity& me = deps_.identity;
  me.setMyStatus(stateNum);
  if (!deps_.sender.active()) return;
  if (stateNum == 1 || stateNum == 5) me.setMyStatus(deps_.shares.sharesAnything() ? 5 : 1);
  {
    auto rows = deps_.rows.lock();
    (*rows)[0].state = me.MyStatus();
  }
  deps_.notices.peersChanged();
  brocastMyState();
}

}  // namespace morvane::lan
