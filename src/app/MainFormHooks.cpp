/*
 * Builds the window hooks from one engine; each lambda holds the engine by reference, so the
 * engine must outlive them. Fields not set here keep their empty defaults.
 */
#include "app/MainFormHooks.h"

#include "app/TMainForm.h"
#include "engine/Engine.h"
#include "index/WordIndex.h"
#include "lan/LanService.h"
#include "lan/ui/UserListController.h"

#include <QApplication>
#include "search/TSearchClass.h"

namespace morvane {

MainFormHooks defaultMainFormHooks(Engine& engine) {
  MainFormHooks hooks;
  hooks.makeWorker = [&engine](RunState& state, SearchEvents& events) {
    auto worker = std::make_unique<TSearchClass>(state, events);
    engine.wireSearchPasses(*worker);
    return worker;
  };
  hooks.applyNetworkStatus = [&engine](TMainForm& form) {
    // The LAN service starts before the stored status is applied.
    engine.lan().start();
    form.lanList()->applyStoredNetworkStatus();
  };
  hooks.indexIsEmpty = [&engine] {
    auto lock = engine.wordIndex().readLock();
    return engine.wordIndex().fileCount() == 0;
  };
  return hooks;
}

}  // namespace morvane
