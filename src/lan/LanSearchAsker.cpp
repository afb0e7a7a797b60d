/*
 * Tracks up to seven peers asked for a remote search, and collects each peer's results into that
 * peer's slot. AskForSearch and refresh fill or reset slots under mutex_, then send outside it.
 * ReceiveFindAResult finds the slot by the datagram's source address and stores the record. It
 * reports a slot once, when the end marker arrives, after releasing mutex_. The report runs under
 * eventsMutex_, so setEvents waits for a report in progress.
 */
#include "lan/LanSearchAsker.h"

#include "lan/LanMessageQueue.h"

namespace morvane::lan {

void LanSearchAsker::setEvents(RemoteSearchEvents* events) {
  std::lock_guard lock(eventsMutex_);
  events_ = events;
}

std::vector<UserInfoRecord> LanSearchAsker::AskForSearch(const RemoteSearchRequest& request,
                                                         const std::vector<LanPeerRow>& rows) {
  std::vector<UserInfoRecord> asked;
  {
    std::lock_guard lock(mutex_);
    for (auto& slot : slots_) slot = Slot{};
    // Slot index equals the number asked so far. For example, with rows 2 and 5 checked, row 2
    // gets slot 0 and row 5 gets slot 1. Row 0 is never read.
    for (size_t r = 1; r < rows.size() && asked.size() < kSlots; ++r) {
      if (!rows[r].checked) continue;
      Slot& slot = slots_[asked.size()];
      slot.peer = {rows[r].ip, 0, rows[r].name, false};
      slot.used = true;
      asked.push_back(slot.peer);
    }
  }
  // One message is built for every peer, and it is sent after mutex_ is released.
  const std::string message = AskForSearch2Message(myIp_(), request);
  for (const auto& peer : asked) send_(peer.IP, message);
  return asked;
}

bool LanSearchAsker::refresh(int slot, const RemoteSearchRequest& request) {
  std::string ip;
  {
    std::lock_guard lock(mutex_);
    if (slot < 0 || slot >= kSlots || !slots_[slot].used) return false;
    Slot& s = slots_[slot];
    s.peer.FileNum = 0;
    s.peer.hasBeenShow = false;
    s.records.clear();
    ip = s.peer.IP;
  }
  send_(ip, AskForSearch2Message(myIp_(), request));
  return true;
}

void LanSearchAsker::ReceiveFindAResult(const ReceivedMessage& message) {
  const ReceivedResult result = parseFindAResult(message.text);
  int shown = -1;
  UserInfoRecord peer;
  std::vector<UserDataRecord> records;
  {
    std::lock_guard lock(mutex_);
    int i = 0;
    while (i < kSlots && !(slots_[i].used && slots_[i].peer.IP == message.sourceIp)) ++i;
    if (i == kSlots) return;
    Slot& slot = slots_[i];
    if (result.end) {
      if (slot.peer.hasBeenShow) return;
      slot.peer.hasBeenShow = true;
      shown = i;
      peer = slot.peer;
      records = slot.records;
    } else if (slot.records.size() < kSlotRecords) {
      slot.records.push_back(result.record);
      slot.peer.FileNum = static_cast<int32_t>(slot.records.size());
    }
  }
  if (shown < 0) return;
  std::lock_guard lock(eventsMutex_);
  if (events_) events_->showResult(shown, peer, records);
}

std::vector<UserInfoRecord> LanSearchAsker::peerSlots() const {
  std::lock_guard lock(mutex_);
  std::vector<UserInfoRecord> out;
  for (const auto& s : slots_)
    if (s.used) out.push_back(s.peer);
  return out;
}

std::vector<UserDataRecord> LanSearchAsker::records(int slot) const {
  std::lock_guard lock(mutex_);
  if (slot < 0 || slot >= kSlots) return {};
  return slots_[slot].records;
}

}  // namespace morvane::lan
