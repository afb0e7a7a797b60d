#include "app/MainFormHooks.h"

#include "engine/Engine.h"
#include "app/TMainForm.h"
#include "catalogue/CatalogueListener.h"
#include "index/WordIndex.h"
#include "lan/LanService.h"
#include "lan/ui/UserListController.h"

#include <QApplication>
#include <QPointer>
#include "search/TSearchClass.h"

namespace morvane {

MainFormHooks defaultMainFormHooks(Engine& engine) {
  MainFormHooks hooks;
  hooks.makeWorker = [&engine](RunState& state, SearchEvents& events) {
    auto worker = std::make_unique<TSearchClass>(state, events);
    engine.wireSearchPasses(*worker);
    return worker;
  };
  // The catalogue's progress texts go to the status bar; a window closed meanwhile is skipped.
  struct StatusToWindow : CatalogueListener {
    QPointer<TMainForm> form;
    void catalogueStatus(const std::string& text, bool finished) override {
      QMetaObject::invokeMethod(qApp, [form = form, text = QString::fromStdString(text), finished] {
        if (form) form->showFileInfoLoad(text, finished);
      });
    }
  };
  hooks.loadCatalogue = [&engine](TMainForm& form) {
    auto status = std::make_shared<StatusToWindow>();
    status->form = &form;
    engine.startLoadingCatalogue(std::move(status));
  };
  hooks.applyNetworkStatus = [&engine](TMainForm& form) {
    engine.lan().start();
    form.lanList()->applyStoredNetworkStatus();
  };
  hooks.loadIndexScope = [&engine] { engine.indexSettings(); };
  hooks.loadStoredIndex = [&engine] { engine.startLoadingStoredIndex(); };
  hooks.indexIsEmpty = [&engine] {
    auto lock = engine.wordIndex().readLock();
    return engine.wordIndex().fileCount() == 0;
  };
  return hooks;
}

}  // namespace morvane
