#pragma once

#include <string>

namespace morvane::lan {

// What the LAN layer reports upward. Called on the LAN thread, never while a lock is held;
// a window turns these into queued calls on its own thread and must not wait for that thread
// here (the window's own calls into LanService wait for the LAN thread).
class LanEvents {
public:
  virtual ~LanEvents() = default;
  // The rows changed; LanService::rows() gives them.
  virtual void peersChanged() {}
  // A tray notice: peer name + " Online !" or + " Offline". The name, which the peer chose,
  // comes with its control characters escaped and capped in length (Presence).
  virtual void balloon(const std::string& /*text*/) {}
  // Networking was switched on or off.
  virtual void networkChanged(bool /*on*/) {}
};

}  // namespace morvane::lan
