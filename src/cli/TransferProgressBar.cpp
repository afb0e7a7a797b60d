/*
 * progress() is called by the transfer and only stores the counters, which are atomic. draw()
 * reads them on the command's thread, and finish() draws the last state and ends the line.
 */
#include "cli/TransferProgressBar.h"

#include "base/BytesToStr.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace morvane::cli {

TransferProgressBar::TransferProgressBar()
    : terminal_(::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()) {}

void TransferProgressBar::progress(size_t, uint64_t received, uint64_t size) {
  received_ = received;
  size_ = size;
}

double TransferProgressBar::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void TransferProgressBar::draw() {
  // A size of 0, meaning no progress was reported yet, draws nothing; this also keeps the
  // divisions below from dividing by zero.
  if (!terminal_ || size_ == 0) return;
  const uint64_t received = received_, size = size_;
  const double elapsed = seconds();
  const int width = 30;
  // For example, 512 of 1024 bytes gives 30 × 512 / 1024 = 15 '#', and resize pads the bar with
  // '.' up to 30.
  std::string bar(static_cast<size_t>(width * received / size), '#');
  bar.resize(width, '.');
  std::fprintf(stderr, "\r\033[K[%s] %3d%%  %s/ %s %s/s", bar.c_str(),
               static_cast<int>(received * 100 / size), BytesToStr(static_cast<int64_t>(received)).c_str(),
               BytesToStr(static_cast<int64_t>(size)).c_str(),
               BytesToStr(static_cast<int64_t>(elapsed > 0 ? received / elapsed : 0)).c_str());
  drawn_ = true;
}

void TransferProgressBar::finish() {
  draw();
  // The newline is written only if a line was drawn, so nothing is written off a terminal.
  if (drawn_) std::fputc('\n', stderr);
}

}  // namespace morvane::cli
