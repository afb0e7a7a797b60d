#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace morvane {

class Engine;
class RunState;
class SearchEvents;
class TMainForm;
class TSearchClass;

// What the main window's start-up order calls into. The window runs the order and the
// timers; the parts it starts are handed in here, so a test (or a later subsystem) can put in
// its own without the window looking anything up. An empty step is skipped.
struct MainFormHooks {
  // 50 ms: the search worker, reporting to `events` (the window). It is started by the window.
  std::function<std::unique_ptr<TSearchClass>(RunState&, SearchEvents&)> makeWorker;
  // 100 ms, after the debug log restarts: load the name catalogue, report progress and the end
  // with TMainForm::showFileInfoLoad (from any thread).
  std::function<void(TMainForm&)> loadCatalogue;
  // 500 ms: the change-monitoring switch; the LAN service starts and applies the stored
  // network status through the window's LAN list (which asks for a port when 9862 is taken).
  std::function<void()> readMonitorSwitch;
  std::function<void(TMainForm&)> applyNetworkStatus;
  // 1000 ms: the change monitor starts. 1500 ms: the index scope and file types are loaded.
  std::function<void()> startMonitor;
  std::function<void()> loadIndexScope;
  // 2000 ms: the stored word index is loaded (sets IndexLoaded).
  std::function<void()> loadStoredIndex;
  // The index settings window: 2000 ms after a first start, and from "Indexer" / "Create Index".
  // Empty: the window's own index settings window.
  std::function<void()> showIndexSettings;
  // True when the word index lists no file (the please-create-index prompt then shows).
  std::function<bool()> indexIsEmpty;
  // This computer's name (the first result tab's caption); empty: the host name.
  QString computerName;
};

// The parts of `engine` as they stand: its searches, and the index steps it offers.
MainFormHooks defaultMainFormHooks(Engine& engine);

}  // namespace morvane
