/*
 * Keeps a short deque of recent ExactTimes per sender and a deque of senders in insertion order,
 * so accept can reject a repeated time and evict the oldest sender at the cap.
 */
#include "lan/DuplicateFilter.h"

#include <algorithm>

namespace morvane::lan {

bool DuplicateFilter::accept(const std::string& hardcodeAndPcName, const std::string& exactTime) {
  if (exactTime.empty()) return true;
  auto it = senders_.find(hardcodeAndPcName);
  if (it == senders_.end()) {
    // A new sender at the cap first evicts the one inserted earliest.
    if (senders_.size() >= kMaxSenders) {
      senders_.erase(order_.front());
      order_.pop_front();
    }
    it = senders_.emplace(hardcodeAndPcName, std::deque<std::string>{}).first;
    order_.push_back(hardcodeAndPcName);
  }
  auto& times = it->second;
  if (std::find(times.begin(), times.end(), exactTime) != times.end()) return false;
  times.push_back(exactTime);
  if (times.size() > kTimesPerSender) times.pop_front();
  return true;
}

void DuplicateFilter::clear() {
  senders_.clear();
  order_.clear();
}

}  // namespace morvane::lan
