#pragma once

#include "lan/FileTransmission.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace morvane::cli {

// Shows a running fetch on standard error: one rewritten line on a terminal (bar, bytes, rate),
// nothing otherwise. The transfer's calls only store numbers; draw() runs on the command's
// own thread.
class TransferProgressBar : public lan::TransferEvents {
public:
  TransferProgressBar();
  void progress(size_t index, uint64_t received, uint64_t size) override;
  void draw();
  // Ends the line; the bytes received and the seconds since the start.
  void finish();
  uint64_t received() const { return received_; }
  double seconds() const;

private:
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<uint64_t> received_{0}, size_{0};
  bool drawn_ = false;
};

}  // namespace morvane::cli
