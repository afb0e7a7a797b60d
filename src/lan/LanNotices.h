#pragma once

#include "lan/LanEvents.h"

#include <atomic>
#include <string>

namespace morvane::lan {

// Where the LAN notices go: the registered listener, or nowhere. The listener is swapped only
// on the LAN thread, where every notice is sent, so no notice still runs into a listener
// after its replacement has returned.
class LanNotices {
public:
  void listen(LanEvents* events) { events_ = events; }

  void peersChanged() const {
    if (auto* events = events_.load()) events->peersChanged();
  }
  void balloon(const std::string& text) const {
    if (auto* events = events_.load()) events->balloon(text);
  }
  void networkChanged(bool on) const {
    if (auto* events = events_.load()) events->networkChanged(on);
  }

private:
  std::atomic<LanEvents*> events_{nullptr};
};

}  // namespace morvane::lan
