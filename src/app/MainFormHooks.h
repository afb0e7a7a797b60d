#pragma once

#include "update/UpdateTarget.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace morvane {

class Engine;
class RunState;
class SearchEvents;
class TMainForm;
class TSearchClass;

// The parts of the window that a test (or a later subsystem) may put in itself. The engine's
// start-up steps (catalogue, change monitoring, index) are not among them: the window always
// runs the engine's StartupSequence. An empty part is skipped.
struct MainFormHooks {
  // At start: the search worker, reporting to `events` (the window). It is started by the window.
  std::function<std::unique_ptr<TSearchClass>(RunState&, SearchEvents&)> makeWorker;
  // The network step: the LAN service starts and applies the stored network status through the
  // window's LAN list (which asks for a port when 9862 is taken).
  std::function<void(TMainForm&)> applyNetworkStatus;
  // The index settings window: 2000 ms after a first start, and from "Indexer" / "Create Index".
  // Empty: the window's own index settings window.
  std::function<void()> showIndexSettings;
  // True when the word index lists no file (the please-create-index prompt then shows).
  std::function<bool()> indexIsEmpty;
  // This computer's name (the first result tab's caption); empty: the host name.
  QString computerName;
  // Where an update is installed: the running executable's folder, set by the program's main.
  // Empty (also in defaultMainFormHooks): no update check at start and "Check For Updates"
  // stays disabled, so a window made elsewhere never reaches an update server.
  std::optional<UpdateTarget> updateTarget;
  // An announced update is installed without asking and the program restarts into it.
  bool installUpdateWithoutAsking = false;
};

// The parts of `engine` as they stand: its searches and its LAN service.
MainFormHooks defaultMainFormHooks(Engine& engine);

}  // namespace morvane
