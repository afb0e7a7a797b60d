#include "viewers/ui/SlicedFill.h"

#include <QElapsedTimer>
#include <QTimer>

namespace morvane {
namespace {

// Work per turn: well under the 50 ms a user notices, leaving room for painting and input.
constexpr qint64 kTurnMs = 8;

}  // namespace

void SlicedFill::start(std::function<bool()> step) {
  step_ = std::move(step);
  const uint64_t generation = ++generation_;
  QTimer::singleShot(0, this, [this, generation] { turn(generation); });
}

void SlicedFill::stop() {
  ++generation_;
  step_ = nullptr;
}

void SlicedFill::turn(uint64_t generation) {
  if (generation != generation_ || !step_) return;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kTurnMs) {
    if (step_()) {
      step_ = nullptr;
      emit finished();
      return;
    }
    if (generation != generation_) return;
  }
  QTimer::singleShot(0, this, [this, generation] { turn(generation); });
}

}  // namespace morvane
