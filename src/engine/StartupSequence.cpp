#include "engine/StartupSequence.h"

#include "base/DosDateTime.h"
#include "changes/MonitorSwitch.h"
#include "engine/Engine.h"
#include "lan/LanService.h"

namespace morvane {

using std::chrono::milliseconds;

StartupSequence::StartupSequence(Engine& engine, StartupHooks hooks)
    : engine_(engine), hooks_(std::move(hooks)) {
  engine_.setStoreProblemListener(hooks_.storeProblem);
  steps_ = {
      {milliseconds(100), "catalogue", [this] { loadCatalogue(); }},
      {milliseconds(500), "monitorSwitch", [this] { readMonitorSwitch(); }},
      {milliseconds(500), "network", [this] { if (hooks_.network) hooks_.network(); }},
      {milliseconds(1000), "monitor", [this] { startMonitor(); }},
      {milliseconds(1500), "scope", [this] { engine_.indexSettings(); }},
      {milliseconds(2000), "storedIndex", [this] { loadStoredIndex(); }},
      {milliseconds(2000), "firstRun", [this] { if (defaults_.firstRun && hooks_.firstRun) hooks_.firstRun(); }},
  };
}

// The catalogue thread reports to hooks_ and checks through this object.
StartupSequence::~StartupSequence() {
  stopLoads();
  engine_.setStoreProblemListener({});
}

void StartupSequence::stopLoads() {
  engine_.catalogue().stopLoading();
  if (indexLoader_.joinable()) indexLoader_.join();
}

void StartupSequence::begin() {
  engine_.state().ProgramRunning = true;
  // The window and the daemon write the index for as long as they run.
  if (std::string error; !engine_.indexStore().acquireWriter(&error))
    engine_.reportStoreProblem("The index is not saved by this program: " + error);
  defaults_ = applyStartDefaults(engine_.settings());
}

void StartupSequence::run() {
  begin();
  const auto start = std::chrono::steady_clock::now();
  for (const StartupStep& step : steps_) {
    std::this_thread::sleep_until(start + step.at);
    if (!engine_.state().ProgramRunning) return;
    step.run();
  }
}

void StartupSequence::loadCatalogue() {
  engine_.log().start();
  engine_.catalogue().startLoading(engine_.drives(), hooks_.catalogueStatus.get(),
                                   [this] { checkWhenBothLoaded(); });
}

void StartupSequence::readMonitorSwitch() {
  readMonitorFilesChange(engine_.settings(), engine_.state());
}

void StartupSequence::startMonitor() {
  if (!engine_.state().ChangeMonitoringOn) return;
  std::string reason;
  if (engine_.startChangeMonitoring(&reason)) return;
  engine_.log().write("change monitoring did not start: " + reason);
  if (hooks_.monitorFailed) hooks_.monitorFailed(reason);
}

void StartupSequence::loadStoredIndex() {
  RunState& state = engine_.state();
  // Without a stored index there is nothing to load (the empty index counts as loaded) and
  // nothing to check.
  if (!engine_.indexStore().storedIndexExists()) {
    state.IndexLoaded = true;
    return;
  }
  // With change monitoring off the stored index is not loaded at all.
  if (!state.ChangeMonitoringOn || indexLoader_.joinable()) return;
  indexLoader_ = std::jthread([this] {
    engine_.loadStoredIndex();
    if (engine_.state().IndexLoaded) checkWhenBothLoaded();
  });
}

void StartupSequence::checkWhenBothLoaded() {
  {
    std::lock_guard lock(checkMutex_);
    const RunState& state = engine_.state();
    if (checkStarted_ || !state.CatalogueLoaded || !state.IndexLoaded) return;
    checkStarted_ = true;
  }
  const CheckResult result = engine_.checkIndex(true);
  if (hooks_.indexChecked) hooks_.indexChecked(result);
}

void StartupSequence::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  engine_.state().ProgramRunning = false;
  // The next start reads again only what was written after this moment.
  engine_.settings().set("ExitTime", std::to_string(nowDosDateTime()));
  // Peers hear [UserOffline] while networking is on.
  engine_.lan().stop();
  engine_.stopChangeMonitoring();
  stopLoads();
  engine_.indexSaver().flush();
}

}  // namespace morvane
