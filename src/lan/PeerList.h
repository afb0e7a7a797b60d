#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane::lan {

// One row of the LAN computer list. Row 0 is always this computer.
struct LanPeerRow {
  std::string name;                  // caption
  std::string ip;                    // first sub-item
  std::optional<std::string> share;  // second sub-item; rows added by [Ping] have none
  std::optional<int> state;          // state icon 0 to 5; none when the peer sent no number
  bool checked = false;
  uint32_t source = 0;               // datagram source that created the row (host order)
};

// The rows, capped: at most kMaxRows in all and kRowsPerSource created by datagrams from one
// source address, so that one host inventing addresses cannot crowd out real peers.
class PeerList {
public:
  static constexpr size_t kMaxRows = 256;
  static constexpr size_t kRowsPerSource = 4;

  const std::vector<LanPeerRow>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  LanPeerRow& operator[](size_t i) { return rows_[i]; }

  // Replaces every row by this computer's row.
  void reset(LanPeerRow own);
  // Appends a peer row; false when a cap refuses it.
  bool add(LanPeerRow row);
  void erase(size_t index);

  // Index of the first row from `from` on whose IP (or caption) matches, or npos.
  size_t findIp(const std::string& ip, size_t from) const;
  size_t findName(const std::string& name) const;

  static constexpr size_t npos = static_cast<size_t>(-1);

private:
  std::vector<LanPeerRow> rows_;
};

}  // namespace morvane::lan
