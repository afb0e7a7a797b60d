#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace morvane {

// Long filling work on the window's thread, done in turns of a few milliseconds with the event
// loop running between them, so that a listing of a thousand lines or a text of many megabytes
// never freezes the window. `step` does one small piece and answers true when all is done.
class SlicedFill : public QObject {
  Q_OBJECT
public:
  explicit SlicedFill(QObject* parent = nullptr) : QObject(parent) {}

  // Drops any running work and starts `step`.
  void start(std::function<bool()> step);
  // Drops the running work.
  void stop();
  bool running() const { return static_cast<bool>(step_); }

signals:
  void finished();

private:
  void turn(uint64_t generation);

  std::function<bool()> step_;
  uint64_t generation_ = 0;
};

}  // namespace morvane
