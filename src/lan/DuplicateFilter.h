#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace morvane::lan {

// Drops the copies of one send: every copy carries the same HardcodeAndPcName and ExactTime
// (a computer with several adapters sends one copy per adapter, and a broadcast goes out both
// to the adapter's broadcast address and to 255.255.255.255).
//
// Remembers the last few ExactTimes per sender rather than only the last one, so that copies
// still match when another message of the same sender slips between them; two messages with
// different ExactTimes are always both accepted. The number of senders is capped (the oldest
// sender is forgotten first), so a flood of invented names costs bounded memory.
class DuplicateFilter {
public:
  static constexpr size_t kTimesPerSender = 8;
  static constexpr size_t kMaxSenders = 1024;

  // True when the message is to be handled. A message without ExactTime always is.
  bool accept(const std::string& hardcodeAndPcName, const std::string& exactTime);

  size_t senderCount() const { return senders_.size(); }
  void clear();

private:
  std::unordered_map<std::string, std::deque<std::string>> senders_;
  std::deque<std::string> order_;  // senders, oldest first
};

}  // namespace morvane::lan
