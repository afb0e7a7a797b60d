#pragma once

#include "engine/FirstRunDefaults.h"
#include "index/IndexCheck.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvane {

class CatalogueListener;
class Engine;
class QueryServer;
struct DriveMount;

// What a front end (the window, the daemon) adds to the engine's start-up. Every member is
// optional. The step hooks run on the thread that runs the steps; the others as noted.
struct StartupHooks {
  // The catalogue's progress texts, on the catalogue thread; kept until the sequence ends.
  std::shared_ptr<CatalogueListener> catalogueStatus;
  // The network step: the LAN service starts and applies the stored network status.
  std::function<void()> network;
  // Change monitoring could not start (the reason); the catalogue and index go stale.
  std::function<void(const std::string& reason)> monitorFailed;
  // First run only: the index settings window.
  std::function<void()> firstRun;
  // The start-up check of the stored index ended, on the thread that ran it.
  std::function<void(const CheckResult&)> indexChecked;
  // A problem with the stored index or the settings (Engine::reportStoreProblem), on any
  // thread, until the sequence ends.
  std::function<void(const std::string&)> storeProblem;
  // What became of the stored catalogue (used, ignored and why, verified), on the thread
  // that met it; the debug log has it too.
  std::function<void(const std::string&)> catalogueNote;
  // "window" or "daemon": the query socket (engine/QueryServer.h) is served under this name
  // from begin() to shutDown(). Empty: not served.
  std::string queryProgram;
};

// One timed step of the start-up, `at` after begin().
struct StartupStep {
  std::chrono::milliseconds at;
  const char* name;
  std::function<void()> run;
};

// The program's start-up and shut-down, the same for the window and for `morvane-cli daemon`:
//   begin    ProgramRunning; the data folder's writer lock (refused: the index stays
//            read-only and the problem is reported); file types and the first-run mark; the
//            query socket
//   100 ms   the debug log restarts; the catalogue loads on its own thread: from the stored
//            catalogue when there is a sound one (searchable at once, then every drive read
//            again behind it, "verifying"), else by reading the drives; after a whole read the
//            stored catalogue is written
//   500 ms   the change-monitoring switch is read; the network step
//   1000 ms  change monitoring starts (when the switch is on)
//   1500 ms  the index scope and file types are loaded
//   2000 ms  the stored word index loads on its own thread; first run: the index settings
// The start-up check of the stored index runs once, as soon as both the catalogue (read from the
// drives, not only from the stored catalogue) and the stored index are in, whichever comes last. The window runs the steps from its timers, the
// daemon from run(). The sequence must not outlive its engine.
class StartupSequence {
public:
  StartupSequence(Engine& engine, StartupHooks hooks);
  StartupSequence(const StartupSequence&) = delete;
  StartupSequence& operator=(const StartupSequence&) = delete;
  // Stops the loads still running.
  ~StartupSequence();

  void begin();
  // The timed steps, in order. Each runs once.
  const std::vector<StartupStep>& steps() const { return steps_; }
  // begin(), then every step at its time, on the calling thread.
  void run();
  // What begin() read; empty before.
  const StartDefaults& defaults() const { return defaults_; }

  // Exit: the query socket closed, ProgramRunning cleared, "ExitTime" written, the LAN left,
  // change monitoring stopped, the loads stopped, the index and the stored catalogue written.
  // Idempotent.
  void shutDown();

  // The lines of `morvane-cli status` that the running program adds.
  std::vector<std::pair<std::string, std::string>> statusLines();
  const QueryServer* queryServer() const { return queryServer_.get(); }

private:
  void loadCatalogue();
  bool adoptStoredCatalogue(const std::vector<DriveMount>& drives);
  void catalogueWalked();
  void note(const std::string& text);
  void startQueryServer();
  // The word index is loaded and its start-up check has passed its removal pass.
  bool indexSearchable() const;
  void readMonitorSwitch();
  void startMonitor();
  void loadStoredIndex();
  void checkWhenBothLoaded();
  void stopLoads();

  Engine& engine_;
  StartupHooks hooks_;
  StartDefaults defaults_;
  std::vector<StartupStep> steps_;
  std::mutex checkMutex_;
  bool checkStarted_ = false;
  bool shutDown_ = false;
  bool writer_ = false;  // this program writes the data folder
  std::atomic<bool> catalogueWalked_{false};
  std::atomic<bool> fromStore_{false};
  std::atomic<bool> storedIndexStep_{false};
  std::atomic<bool> checkEnded_{false};
  std::atomic<bool> indexLoadStarted_{false}, indexLoadEnded_{false};
  std::jthread indexLoader_;
  std::unique_ptr<QueryServer> queryServer_;
};

}  // namespace morvane
