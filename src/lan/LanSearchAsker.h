#pragma once

#include "lan/FindAResultMessage.h"
#include "lan/PeerList.h"
#include "lan/RemoteSearchRequest.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace morvane::lan {

struct ReceivedMessage;

// One remote result tab's peer.
struct UserInfoRecord {
  std::string IP;        // the peer's address as listed
  int32_t FileNum = 0;   // results received
  std::string UserName;  // the peer's row caption
  bool hasBeenShow = false;
};

// What the asking side reports; called on the LAN thread, never with a lock held.
class RemoteSearchEvents {
public:
  virtual ~RemoteSearchEvents() = default;
  // Slot `slot` (0 to 6) got its end marker: its peer and every record it holds.
  virtual void showResult(int /*slot*/, const UserInfoRecord& /*peer*/,
                          const std::vector<UserDataRecord>& /*records*/) {}
};

// The asking side of remote search: up to seven peer slots, one per remote result tab, each
// holding up to 121 received records that are shown once the peer's end marker arrives.
//
// A result counts for a slot only when its datagram came from the slot's address (the IP field
// of a result is not trusted): a third host cannot put rows into another peer's tab.
// AskForSearch and refresh run on any thread; ReceiveFindAResult on the LAN thread.
class LanSearchAsker {
public:
  static constexpr int kSlots = 7;
  static constexpr int kSlotRecords = 121;

  using Send = std::function<size_t(const std::string& ip, std::string message)>;
  LanSearchAsker(Send send, std::function<std::string()> myIp)
      : send_(std::move(send)), myIp_(std::move(myIp)) {}

  // Null for none; the listener must outlive its registration.
  void setEvents(RemoteSearchEvents* events);

  // Clears every slot, then asks the checked peer rows (row 0, this computer, is skipped) in
  // list order, at most seven, each getting the next slot. Returns the slots assigned.
  std::vector<UserInfoRecord> AskForSearch(const RemoteSearchRequest& request,
                                           const std::vector<LanPeerRow>& rows);
  // "Refresh" on a remote tab: slot `slot` is emptied and asked again. False when the slot
  // holds no peer.
  bool refresh(int slot, const RemoteSearchRequest& request);

  // Dispatcher target of "[FindAResult]".
  void ReceiveFindAResult(const ReceivedMessage& message);

  // Copies, for windows and tests.
  std::vector<UserInfoRecord> peerSlots() const;
  std::vector<UserDataRecord> records(int slot) const;

private:
  struct Slot {
    UserInfoRecord peer;
    std::vector<UserDataRecord> records;
    bool used = false;
  };

  Send send_;
  std::function<std::string()> myIp_;
  mutable std::mutex mutex_;
  std::array<Slot, kSlots> slots_;
  // Held while a report runs, so that after setEvents returns no report reaches the old one.
  std::mutex eventsMutex_;
  RemoteSearchEvents* events_ = nullptr;  // guarded by eventsMutex_
};

}  // namespace morvane::lan
