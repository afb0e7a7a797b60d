/*
 * Remembers the last allowed time for each source in a map capped at maxSources_. Entries older
 * than the interval are pruned only when a new source arrives and the table is full.
 */
#include "lan/SourceRateLimit.h"

#include <iterator>

namespace morvane::lan {

bool SourceRateLimit::allow(uint32_t source, std::chrono::milliseconds interval, Clock::time_point now) {
  auto it = last_.find(source);
  if (it != last_.end()) {
    // A refused event does not move the stored time: with a 1000 ms interval, a source sending
    // every 1 ms is allowed about once a second.
    if (now - it->second < interval) {
      ++refused_;
      return false;
    }
    it->second = now;
    return true;
  }
  if (last_.size() >= maxSources_) {
    for (auto old = last_.begin(); old != last_.end();)
      old = now - old->second >= interval ? last_.erase(old) : std::next(old);
    if (last_.size() >= maxSources_) {
      ++refused_;
      return false;
    }
  }
  last_.emplace(source, now);
  return true;
}

}  // namespace morvane::lan
