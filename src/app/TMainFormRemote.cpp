/*
 * Creates the remote result tabs inside the result tab widget and wires them to the window. Hooks
 * give the tabs the current request, the row icons and the viewer state. Each lanSearchRequested
 * from GoSearch makes them ask peers, and their row activations are re-emitted as
 * remoteRowActivated.
 */
#include "app/TMainForm.h"
#include "engine/Engine.h"
#include "lan/LanRemoteSearch.h"
#include "search/ui/ResultListModel.h"
#include "viewers/ViewText.h"

#include <QLineEdit>
#include <QTabWidget>

namespace morvane {

void TMainForm::buildRemoteTabs() {
  RemoteResultTabs::Hooks hooks;
  hooks.currentRequest = [this] {
    return lan::makeRemoteSearchRequest(Edit1->text().toStdString(), filters_, searchSources_);
  };
  hooks.icons = [this](const FileDataRecord& row) { return model_->icons().iconFor(row, true); };
  hooks.viewable = [](const std::string& name) { return hasFullTextView(name); };
  // True only while the viewer panel is visible with its first tab, Text Location, selected.
  hooks.textLocationShown = [this] { return Panel1 && Panel1->isVisible() && RzPageControl2->currentIndex() == 0; };
  remoteTabs_ = new RemoteResultTabs(RzPageControl1, engine_.lan(), engine_.lanSearch().asker(), std::move(hooks), this);
  // Every search start (a query or a filter change) also asks the checked peers, after the
  // quiet wait.
  connect(this, &TMainForm::lanSearchRequested, remoteTabs_, [this] { remoteTabs_->mainFormEditChange(); });
  connect(remoteTabs_, &RemoteResultTabs::remoteRowActivated, this, &TMainForm::remoteRowActivated);
}

}  // namespace morvane
