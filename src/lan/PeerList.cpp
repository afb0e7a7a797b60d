/*
 * Keeps the peer rows with this computer fixed at row 0, and refuses new rows past the overall and
 * per-source caps.
 */
#include "lan/PeerList.h"

namespace morvane::lan {

void PeerList::reset(LanPeerRow own) {
  rows_.clear();
  rows_.push_back(std::move(own));
}

bool PeerList::add(LanPeerRow row) {
  // The total cap counts row 0 too.
  if (rows_.size() >= kMaxRows) return false;
  size_t fromSource = 0;
  // Counting starts at 1, skipping this computer's row; with four rows already from source S, a
  // fifth from S is refused.
  for (size_t i = 1; i < rows_.size(); ++i)
    if (rows_[i].source == row.source) ++fromSource;
  if (fromSource >= kRowsPerSource) return false;
  rows_.push_back(std::move(row));
  return true;
}

void PeerList::erase(size_t index) {
  // Index 0 and out-of-range indexes are ignored.
  if (index > 0 && index < rows_.size()) rows_.erase(rows_.begin() + static_cast<long>(index));
}

size_t PeerList::findIp(const std::string& ip, size_t from) const {
  for (size_t i = from; i < rows_.size(); ++i)
    if (rows_[i].ip == ip) return i;
  return npos;
}

size_t PeerList::findName(const std::string& name) const {
  // Unlike findIp with from 1, this search includes row 0.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name == name) return i;
  return npos;
}

}  // namespace morvane::lan
