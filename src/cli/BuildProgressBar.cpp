/*
 * Renders build progress on standard error from numbers the builder stores atomically; draw()
 * rewrites one terminal line from them, and finish() prints the summary on any stream.
 */
#include "cli/BuildProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace morvane::cli {
namespace {

// Rounds to whole seconds: 3725.4 gives 1:02:05 and 75.6 gives 01:16.
std::string clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char out[32];
  if (s >= 3600) std::snprintf(out, sizeof out, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(out, sizeof out, "%02ld:%02ld", s / 60, s % 60);
  return out;
}

}  // namespace

BuildProgressBar::BuildProgressBar()
    : terminal_(::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()) {}

void BuildProgressBar::buildProgress(const BuildProgress& p) {
  int64_t none = -1;
  // Only the first report sets first_, so the rate and the count measure files since that report
  // even when it does not start at zero.
  first_.compare_exchange_strong(none, p.current);
  total_ = p.total;
  current_ = p.current;
}

void BuildProgressBar::draw() {
  if (!terminal_ || current_ < 0) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The stored numbers are zero-based, hence the +1: first_ 40, current_ 99 and total_ 199 show
  // 100/200 with 60 done.
  const int64_t files = current_ + 1, total = total_ + 1, done = current_ - first_ + 1;
  const double rate = elapsed > 0 ? double(done) / elapsed : 0;
  const double remaining = rate > 0 ? double(total - files) / rate : 0;
  const int width = 30;
  // Integer arithmetic: 100 of 200 fills 15 of the 30 cells.
  const int filled = total > 0 ? static_cast<int>(width * files / total) : width;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  std::fprintf(stderr, "\r\033[K[%s] %lld/%lld files  %.0f files/s  elapsed %s  remaining %s",
               bar.c_str(), static_cast<long long>(files), static_cast<long long>(total), rate,
               clock(elapsed).c_str(), clock(remaining).c_str());
}

int64_t BuildProgressBar::finish() {
  draw();
  // Ends the bar line only when draw() actually wrote one.
  if (terminal_ && current_ >= 0) std::fputc('\n', stderr);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const int64_t done = current_ < 0 ? 0 : current_ - first_ + 1;
  std::fprintf(stderr, "%lld files in %.2f s (%.0f files/s)\n", static_cast<long long>(done),
               elapsed, elapsed > 0 ? double(done) / elapsed : 0.0);
  return done;
}

}  // namespace morvane::cli
