#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace morvane::lan {

// At most one event per interval for each datagram source address: what a peer could otherwise
// make this computer do for it without limit (send a reply, show a notice). Remembers at most
// `maxSources` sources at a time; when all are recent, a new source waits too, so the table
// cannot grow with invented addresses. Used on the LAN thread only.
class SourceRateLimit {
public:
  using Clock = std::chrono::steady_clock;

  explicit SourceRateLimit(size_t maxSources = 1024) : maxSources_(maxSources) {}

  // True (and the time taken) when `source` had no event within `interval` before `now`.
  bool allow(uint32_t source, std::chrono::milliseconds interval, Clock::time_point now = Clock::now());
  uint64_t refused() const { return refused_; }

private:
  size_t maxSources_;
  std::unordered_map<uint32_t, Clock::time_point> last_;
  uint64_t refused_ = 0;
};

}  // namespace morvane::lan
