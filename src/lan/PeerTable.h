#pragma once

#include "lan/PeerList.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace morvane::lan {

// The peer rows behind a lock: the LAN thread changes them, windows read copies.
class PeerTable {
public:
  // The rows, with the lock held for as long as this lives: keep it to a block, and call
  // nothing outside the table (no notice, no send) while holding it.
  class Locked {
  public:
    Locked(std::mutex& mutex, PeerList& list) : lock_(mutex), list_(list) {}
    PeerList* operator->() const { return &list_; }
    PeerList& operator*() const { return list_; }

  private:
    std::lock_guard<std::mutex> lock_;
    PeerList& list_;
  };

  Locked lock() { return {mutex_, list_}; }

  std::vector<LanPeerRow> rows() const {
    std::lock_guard lock(mutex_);
    return list_.rows();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return list_.size();
  }

private:
  mutable std::mutex mutex_;
  PeerList list_;
};

}  // namespace morvane::lan
