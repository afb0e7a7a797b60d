// The main window's folder scan: both "Non-indexed Search" buttons open its window, whose rows
// go to the result list.
#include "app/TMainForm.h"
#include "directsearch/ui/TNonIndexSearchSetForm.h"
#include "engine/Engine.h"
#include "search/TSearchClass.h"
#include "search/ui/ResultListModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace morvane {

void TMainForm::buildScanForm() {
  TNonIndexSearchSetForm::Hooks hooks;
  hooks.mainStatus = [this](const QString& text) { status1_->setText(text); };
  hooks.setSearchText = [this](const QString& text) { Edit1->setText(text); };
  hooks.clearResults = [this] { clearResultList(); };
  hooks.appendRows = [this](std::vector<FileDataRecord> rows) { appendMatches(std::move(rows)); };
  scanForm_ = new TNonIndexSearchSetForm(engine_.state(), engine_.extractor(),
                                         [this]() -> IndexSettings& { return engine_.indexSettings(); },
                                         std::move(hooks), this);
  connect(this, &TMainForm::nonIndexedSearchRequested, scanForm_, &TNonIndexSearchSetForm::showForm);
}

}  // namespace morvane
