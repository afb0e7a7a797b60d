#pragma once

#include "lan/LanMessageQueue.h"

#include <cstddef>
#include <cstdint>

namespace morvane::lan {

// Counters for the hardening of the receive path.
struct LanStats {
  uint64_t received = 0;         // datagrams handed to the receive path
  uint64_t junk = 0;             // not printable ASCII, or holding no known command
  uint64_t duplicates = 0;       // copies dropped by the duplicate filter
  uint64_t handled = 0;          // messages dispatched
  uint64_t notFromSource = 0;    // presence messages dropped: their IP field is not the sender's
  uint64_t rowsRefused = 0;      // new rows refused: not a unicast host, or the table's caps
  uint64_t rateLimited = 0;      // answers and notices held back by the per-source limit
  LanMessageQueue::Stats queue;
  size_t rows = 0;
  size_t heardPeers = 0;
  size_t dedupSenders = 0;
};

}  // namespace morvane::lan
