#include "app/ui/MainFormHooks.h"

#include "app/Engine.h"
#include "search/TSearchClass.h"

namespace morvane {

MainFormHooks defaultMainFormHooks(Engine& engine) {
  MainFormHooks hooks;
  hooks.makeWorker = [&engine](RunState& state, SearchEvents& events) {
    auto worker = std::make_unique<TSearchClass>(state, events);
    engine.wireSearchPasses(*worker);
    return worker;
  };
  // Until the engine stores a word index there is none to load: loaded and empty.
  hooks.loadStoredIndex = [&engine] { engine.state().IndexLoaded = true; };
  hooks.indexIsEmpty = [] { return true; };
  return hooks;
}

}  // namespace morvane
