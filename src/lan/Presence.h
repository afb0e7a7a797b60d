#pragma once

#include "lan/PeerList.h"
#include "lan/SourceRateLimit.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace morvane::lan {

class LanNotices;
class LanSender;
class LanThread;
class LocalIdentity;
class PeerTable;
class ShareLists;
struct LanOptions;
struct ReceivedMessage;

// What presence works with; each must outlive it.
struct PresenceDeps {
  const LanOptions& options;
  LocalIdentity& identity;
  PeerTable& rows;
  LanSender& sender;
  LanThread& thread;  // the ping timer
  const ShareLists& shares;
  const LanNotices& notices;
};

// Presence: who is on the network and in which state. Keeps the peer rows from [NewUser],
// [MyInfo], [Ping], [StateChange], [UserOffline] and [ShareSetting], drops peers not heard
// within a presence window, and announces this computer the same way.
//
// A peer is who it is heard from: a presence message speaks only for the address it came from
// (speaksForItsSource), a row is created only for a unicast host address, a datagram source
// can create only a few rows, and what one source makes this computer do (answer a [NewUser],
// show a notice) is rate-limited. Used on the LAN thread only.
class Presence {
public:
  // Longest peer name shown in a notice, in characters.
  static constexpr size_t kBalloonNameChars = 40;

  explicit Presence(PresenceDeps deps) : deps_(deps) {}
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

  // Handles a presence command; false for any other command.
  bool receive(const ReceivedMessage& message);
  // False for a presence message whose IP field names another address than the datagram's
  // source: it would act on another computer's row. Checked before the duplicate filter, so
  // that the honest copy of a send (from the adapter its IP names) is the one kept.
  static bool speaksForItsSource(const ReceivedMessage& message);

  void brocastLogin();
  void brocastLogout();
  void brocdcastPing();
  void brocastMyState();
  void BrocastShareSetting();
  void sendMyInfo(const std::string& ip);
  void checkOnlineOrNot();
  // A new state; idle (1 or 5) becomes 5 while something is shared, else 1. Shown and
  // broadcast only while networking is on.
  void setMyStatus(int stateNum);

  size_t heardPeers() const { return heardPeers_.size(); }
  // Readable from any thread.
  uint64_t rowsRefused() const { return refused_.load(); }
  // Answers and notices held back by the per-source limit. Readable from any thread.
  uint64_t rateLimited() const { return rateLimited_.load(); }

private:
  void receiveNewUser(const ReceivedMessage& message);
  void receiveMyInfo(const ReceivedMessage& message);
  void receivePing(const ReceivedMessage& message);
  void receiveStateChange(const ReceivedMessage& message);
  void receiveUserOffline(const ReceivedMessage& message);
  void receiveShareSetting(const ReceivedMessage& message);
  // Adds `row` for the peer heard from `message`'s source; false (counted) when refused.
  bool addRow(PeerList& rows, LanPeerRow row, const ReceivedMessage& message);
  // The notice "<name><what>", the name escaped and capped, at most once per interval for each
  // source and kind (a peer that comes and goes at once still shows both).
  void showBalloon(SourceRateLimit& kind, const ReceivedMessage& message, const std::string& name,
                   const char* what);

  PresenceDeps deps_;
  // The peers heard since the last presence check.
  std::set<std::string> heardPeers_;
  std::atomic<uint64_t> refused_{0};
  std::atomic<uint64_t> rateLimited_{0};
  SourceRateLimit replies_;
  SourceRateLimit onlineNotices_;
  SourceRateLimit offlineNotices_;
};

}  // namespace morvane::lan
