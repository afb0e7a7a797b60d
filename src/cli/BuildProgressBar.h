#pragma once

#include "index/BuildListener.h"

#include <atomic>
#include <chrono>
#include <string>

namespace morvane::cli {

// Shows a running build on standard error: one rewritten line on a terminal (bar, files, rate,
// elapsed, remaining), nothing but the final summary otherwise. The builder's calls only store
// numbers; draw() runs on the command's own thread.
class BuildProgressBar : public BuildListener {
public:
  BuildProgressBar();
  void buildProgress(const BuildProgress& p) override;
  void buildPaused() override { paused_ = true; }
  void buildComplete() override { complete_ = true; }
  // Read once the pass has been joined.
  void buildSaveFailed(const std::string& reason) override { saveError_ = reason; }
  const std::string& saveError() const { return saveError_; }

  void draw();
  // Ends the line and prints the summary; returns the files processed.
  int64_t finish();
  bool paused() const { return paused_; }
  bool complete() const { return complete_; }

private:
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<int64_t> first_{-1}, current_{-1}, total_{0};
  std::atomic<bool> paused_{false}, complete_{false};
  std::string saveError_;
};

}  // namespace morvane::cli
