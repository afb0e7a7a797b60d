/*
 * Keeps the peer table in step with presence datagrams and announces this computer to the network.
 * receive() hands each presence command to a handler that reads its fields with getNode, changes
 * rows only inside a PeerTable lock block, and sends or posts notices only after that block ends.
 * New rows go through addRow, which stamps the datagram source and applies the unicast and
 * per-source caps. heardPeers_ collects the addresses heard between checks, and checkOnlineOrNot
 * drops any row not in it. Answers and balloons pass per-source SourceRateLimit gates.
 */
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
  // Only whether the text parses matters; the parsed value is discarded.
  uint32_t unused;
  return platform::parseIpv4(text, unused);
}

// A host's own address: not "this network" (0/8), loopback (127/8), multicast (224/4) or the
// reserved range (240/4, which holds the limited broadcast 255.255.255.255). Queries and
// answers go to row addresses, so no row may name a group or every host.
bool isUnicastHost(uint32_t address) {
  const uint32_t first = address >> 24;
  return first != 0 && first != 127 && first < 224;
}

bool isPresenceCommand(LanCommand command) {
  switch (command) {
    case LanCommand::NewUser:
    case LanCommand::MyInfo:
    case LanCommand::UserOffline:
    case LanCommand::Ping:
    case LanCommand::StateChange:
    case LanCommand::ShareSetting: return true;
    default: return false;
  }
}

// At most `chars` UTF-8 characters of `text`, with "..." when it was longer.
std::string capChars(const std::string& text, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < chars; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at < text.size() ? text.substr(0, at) + "..." : text;
}

}  // namespace

bool Presence::speaksForItsSource(const ReceivedMessage& message) {
  // Other commands pass. For presence commands the IP field must equal the source IP exactly as
  // text.
  return !isPresenceCommand(message.command) || getNode(message.text, "IP") == message.sourceIp;
}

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

bool Presence::addRow(PeerList& rows, LanPeerRow row, const ReceivedMessage& message) {
  // The source is stamped before add() so the per-source cap counts this row; a non-unicast source
  // is refused before the table is touched, and both refusals are counted.
  row.source = message.sourceAddress;
  if (!isUnicastHost(message.sourceAddress) || !rows.add(std::move(row))) {
    ++refused_;
    return false;
  }
  return true;
}

void Presence::showBalloon(SourceRateLimit& kind, const ReceivedMessage& message, const std::string& name,
                           const char* what) {
  // Each kind has its own limiter, so an online and an offline balloon from one source do not hold
  // each other back.
  if (!kind.allow(message.sourceAddress, deps_.options.replyInterval)) {
    ++rateLimited_;
    return;
  }
  // The name is escaped before it is capped, so control characters in a peer's name appear escaped
  // and count toward the 40 characters.
  deps_.notices.balloon(capChars(escapeControlCharacters(name), kBalloonNameChars) + what);
}

void Presence::receiveNewUser(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  std::string name = getNode(message.text, "UserName");
  // A missing Status gives 0 here, whereas [Ping] and [StateChange] use 2.
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(0);
  if (ip == deps_.identity.MyIp() || !isIpv4(ip)) return;
  {
    auto rows = deps_.rows.lock();
    // A peer that is already listed gets no answer and no balloon, so repeated announcements from
    // it do nothing.
    if (rows->findIp(ip, 0) != PeerList::npos) return;
    // The share text starts as an empty string, not nullopt, which lets [ShareSetting] fill it in
    // later.
    if (!addRow(*rows, {name, ip, std::string(), status, false, 0}, message)) return;
  }
  // Notices are sent only after the Locked block ends, as the table requires.
  deps_.notices.peersChanged();
  heardPeers_.insert(ip);
  // The answer goes to the address the announcement came from, never to an address written
  // in it; and once per interval a source, so that announcing, leaving and announcing again
  // cannot make this computer send for it without end.
  if (replies_.allow(message.sourceAddress, deps_.options.replyInterval)) {
    sendMyInfo(message.sourceIp);
    BrocastShareSetting();
  } else {
    ++rateLimited_;
  }
  showBalloon(onlineNotices_, message, name, " Online !");
}

void Presence::receiveMyInfo(const ReceivedMessage& message) {
  std::string name = getNode(message.text, "UserName");
  std::string ip = getNode(message.text, "IP");
  // A missing Status stays nullopt, so the row shows no state icon.
  std::optional<int> status = parseDecimal<int>(getNode(message.text, "Status"));
  if (!isIpv4(ip)) return;
  {
    auto rows = deps_.rows.lock();
    // Duplicates are found by caption, not by IP.
    if (rows->findName(name) != PeerList::npos) return;
    if (!addRow(*rows, {name, ip, std::string(), status, false, 0}, message)) return;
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
    // Searching from 1 skips this computer's row; its own IP was already rejected above.
    if (rows->findIp(ip, 1) == PeerList::npos) {
      added = addRow(*rows, {name, ip, std::nullopt, status, false, 0}, message);
      if (!added) return;
    }
  }
  // Only listed addresses are remembered, which keeps HeardPeers as small as the table.
  heardPeers_.insert(ip);
  // An already-listed peer is only marked as heard; the list changes only when a row was added.
  if (added) deps_.notices.peersChanged();
}

void Presence::receiveStateChange(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  // No IPv4 check is needed: only rows whose IP matches exactly are changed.
  if (ip == deps_.identity.MyIp()) return;
  int status = parseDecimal<int>(getNode(message.text, "Status")).value_or(2);
  bool changed = false;
  {
    auto rows = deps_.rows.lock();
    if (rows->size() <= 1) return;
    // Every row with that IP is updated, not just the first.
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
    // Starting at 1 keeps row 0 from ever being removed; only the first match goes.
    size_t row = rows->findIp(ip, 1);
    if (row == PeerList::npos) return;
    name = (*rows)[row].name;
    rows->erase(row);
  }
  heardPeers_.erase(ip);
  // The name was copied under the lock, so the balloon can be shown after the row is gone.
  showBalloon(offlineNotices_, message, name, " Offline");
  deps_.notices.peersChanged();
}

void Presence::receiveShareSetting(const ReceivedMessage& message) {
  std::string ip = getNode(message.text, "IP");
  // With YES and NO this gives "ShareFileName:YES  ShareFileText:NO", the same form as a row's
  // share text.
  std::string text = "ShareFileName:" + getNode(message.text, "ShareFileName") +
                     "  ShareFileText:" + getNode(message.text, "ShareFileText");
  {
    auto rows = deps_.rows.lock();
    if (rows->size() <= 1) return;
    size_t row = 1;
    for (; row < rows->size(); ++row)
      if ((*rows)[row].share && (*rows)[row].ip == ip) break;
    // When the setting has not changed, no notice is sent.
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
  // The first ping goes out one ping interval after this announcement.
  deps_.thread.startPingTimer();
}

void Presence::brocastLogout() {
  // The timer is stopped first so that no [Ping] follows the logout.
  deps_.thread.stopPingTimer();
  // The IP comes from the options or the local adapter, not from LocalIdentity.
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
  // Name and IP come from the options, falling back to this machine's own, as in brocastLogout.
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
      // Walking backwards lets erase() leave the rows not yet visited in place; at i == 1 the
      // decrement makes i 0 and the loop ends, so row 0 is never examined.
      for (size_t i = rows->size() - 1; i >= 1; --i)
        if (!heardPeers_.count((*rows)[i].ip)) {
          rows->erase(i);
          changed = true;
        }
    }
  }
  // Each window starts empty: a row survives a check only if its IP was heard through [NewUser] or
  // [Ping] since the previous check.
  heardPeers_.clear();
  if (changed) deps_.notices.peersChanged();
}

void Presence::setMyStatus(int stateNum) {
  LocalIdentity& me = deps_.identity;
  // The new state is stored even while networking is off; only showing and broadcasting it need
  // the sender.
  me.setMyStatus(stateNum);
  if (!deps_.sender.active()) return;
  // 1 with shares becomes 5, 5 with nothing shared becomes 1, and 3 is kept as it is.
  if (stateNum == 1 || stateNum == 5) me.setMyStatus(deps_.shares.sharesAnything() ? 5 : 1);
  {
    auto rows = deps_.rows.lock();
    (*rows)[0].state = me.MyStatus();
  }
  deps_.notices.peersChanged();
  brocastMyState();
}

}  // namespace morvane::lan
