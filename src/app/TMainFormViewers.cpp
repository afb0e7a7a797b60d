// The main window's viewer panel: the "  Text Location" and "  Full-text Content" views, what
// the result list and the search box tell them, and the exact-phrase check of the result rows.
#include "app/TMainForm.h"
#include "engine/Engine.h"
#include "search/ui/ResultListModel.h"
#include "viewers/ExactPhraseChecker.h"
#include "viewers/ViewText.h"
#include "viewers/ui/TViewFileContentForm.h"
#include "viewers/ui/TViewWordMatchForm.h"

#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace morvane {

// Turns the check's reports into queued calls on the window's thread; the checker is stopped
// before the window goes.
class TMainForm::PhraseEvents : public PhraseCheckEvents {
public:
  explicit PhraseEvents(TMainForm& form) : form_(form) {}
  void phrasesFound(uint64_t setStamp, std::vector<PhraseHit> hits) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, setStamp, hits = std::move(hits)] {
      f->phrasesFound(setStamp, hits);
    }, Qt::QueuedConnection);
  }
  void checkEnded() override {
    QMetaObject::invokeMethod(&form_, [f = &form_] { f->setWordColumn(1); }, Qt::QueuedConnection);
  }

private:
  TMainForm& form_;
};

namespace {

// Docks `form` into `tab`, without border, filling it.
void dock(QWidget* form, QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
}

}  // namespace

void TMainForm::buildViewers(QWidget* textLocationTab, QWidget* fullTextTab) {
  fileContent_ = new TViewFileContentForm(engine_.extractor(), fullTextTab);
  dock(fileContent_, fullTextTab);
  wordMatch_ = new TViewWordMatchForm(engine_.extractor(), *fileContent_, textLocationTab);
  dock(wordMatch_, textLocationTab);
  connect(this, &TMainForm::resultRowSelected, this, &TMainForm::viewRow);
  // Every change of the search box empties both views.
  connect(this, &TMainForm::searchTextChanged, this, [this](const QString& text) {
    wordMatch_->setSearchText(text);
    fileContent_->clearView();
  });

  phraseEvents_ = std::make_shared<PhraseEvents>(*this);
  phraseCheck_ = std::make_shared<ExactPhraseChecker>(
      engine_.state(), [this](const std::string& path) { return readViewText(engine_.extractor(), path); },
      *phraseEvents_);
  connect(this, &TMainForm::exactPhraseCheckRequested, this, [this] {
    phraseCheck_->CheckExactPhrases(model_->shownSet(), Edit1->text().toStdString());
  });
}

void TMainForm::viewRow(const QString& path, int recordType) {
  if (recordType == kContentRow || recordType == kPhraseRow) {
    wordMatch_->goViewText(path, recordType == kPhraseRow);
  } else if (recordType == kFileNameRow && hasFullTextView(path.toStdString())) {
    fileContent_->loadFileContent(path);
    ListView1->setFocus();
  }
}

void TMainForm::phrasesFound(uint64_t setStamp, const std::vector<PhraseHit>& hits) {
  // The shown set is never changed in place: a copy with the phrase rows replaces it. Rows are
  // found by path, so a sort made meanwhile keeps its order.
  const ResultSetPtr& shown = model_->shownSet();
  if (!shown || shown->stamp != setStamp) return;
  model_->replaceSet(withPhraseRows(shown, hits));
}

}  // namespace morvane
