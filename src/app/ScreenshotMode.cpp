#include "app/ScreenshotMode.h"

#include "app/TMainForm.h"
#include "engine/Engine.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "lan/ui/TShareSettingForm.h"

#include "viewers/ui/TViewFileContentForm.h"
#include "viewers/ui/TViewWordMatchForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

namespace morvane {
namespace {

// "shot.png" -> "shot-fulltext.png".
QString fullTextPicture(const QString& file) {
  const QFileInfo info(file);
  const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
  return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("-fulltext") + suffix;
}

// --select: selects result row `row` as a click does, waits for the viewers to fill and saves
// the window twice, once with each viewer tab in front.
void selectAndSave(TMainForm& window, const QString& file, int row) {
  QTableView* list = window.resultList();
  const QModelIndex index = list->model()->index(row, 0);
  if (!index.isValid()) {
    qWarning("--select %d: the result list has %d rows", row, list->model()->rowCount());
    QApplication::exit(window.grab().save(file) ? 1 : 2);
    return;
  }
  auto done = std::make_shared<bool>(false);
  auto save = [&window, file, done] {
    if (*done) return;
    *done = true;
    // The other viewer may still be filling.
    QTimer::singleShot(1000, &window, [&window, file] {
      window.viewerTabs()->setCurrentIndex(0);
      const bool first = window.grab().save(file);
      window.viewerTabs()->setCurrentIndex(1);
      QTimer::singleShot(300, &window, [&window, file, first] {
        QApplication::exit(first && window.grab().save(fullTextPicture(file)) ? 0 : 1);
      });
    });
  };
  QObject::connect(window.wordMatchView(), &TViewWordMatchForm::listingShown, &window, save);
  QObject::connect(window.fileContentView(), &TViewFileContentForm::loaded, &window, save);
  QTimer::singleShot(15000, &window, save);  // nothing to view: the window as it is
  list->setFocus();
  list->setCurrentIndex(index);
}

// --screenshot: once the catalogue is ready (or after a few seconds without one), and for a
// content search once the stored index is loaded too, types the query, waits for its published
// result set and saves a picture of the main window.
void takeScreenshot(Engine& engine, TMainForm& window, const QString& file, const QString& query, bool content,
                    int select) {
  auto typed = std::make_shared<bool>(false);
  auto saving = std::make_shared<bool>(false);
  auto save = [&window, file, select, saving] {
    if (*saving) return;
    *saving = true;
    QTimer::singleShot(200, &window, [&window, file, select] {
      if (select >= 0) selectAndSave(window, file, select);
      else QApplication::exit(window.grab().save(file) ? 0 : 1);
    });
  };
  auto type = [&window, query, content, typed, save] {
    if (*typed) return;
    *typed = true;
    if (content) window.SetSearchMode(TMainForm::kContentMode);
    if (query.isEmpty()) {
      save();
      return;
    }
    QObject::connect(&window, &TMainForm::resultsPublished, &window, save);
    QTimer::singleShot(15000, &window, save);  // nothing published: show the window as it is
    window.searchBox()->setText(query);
  };
  // The stored search mode is applied half a second after start; typing waits for it. The
  // stored index is loaded two seconds after start.
  QObject::connect(&window, &TMainForm::catalogueReady, &window, [&engine, type, content] {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [&engine, type, content, poll] {
      if (content && !engine.state().IndexLoaded) return;
      poll->deleteLater();
      QTimer::singleShot(600, type);
    });
    poll->start(100);
  });
  QTimer::singleShot(content ? 10000 : 5000, &window, type);
}

// --window share: the "Share My Files" window once its folder tree is in, the first drive
// opened one level.
void takeShareScreenshot(TMainForm& window, const QString& file) {
  QTimer::singleShot(1500, &window, [&window, file] {
    TShareSettingForm* form = window.shareSettingForm();
    form->showForm();
    if (QTreeWidgetItem* drive = form->folderTree()->topLevelItem(0)) drive->setExpanded(true);
    QTimer::singleShot(300, form, [form, file] { QApplication::exit(form->grab().save(file) ? 0 : 1); });
  });
}

// --window settings: the index settings window, the first drive opened one level.
// --window indexing: the indexing progress window as the builder last left it.
void takeIndexScreenshot(TMainForm& window, const QString& file, bool settings) {
  QTimer::singleShot(2500, &window, [&window, file, settings] {
    QWidget* form = nullptr;
    if (settings) {
      TSettingForm* s = window.indexSettingForm();
      s->showForm();
      if (QTreeWidgetItem* drive = s->scopeTree()->topLevelItem(0)) drive->setExpanded(true);
      form = s;
    } else {
      window.creatIndexForm()->showForm();
      form = window.creatIndexForm();
    }
    QTimer::singleShot(300, form, [form, file] { QApplication::exit(form->grab().save(file) ? 0 : 1); });
  });
}

}  // namespace

void startScreenshot(Engine& engine, TMainForm& window, const ScreenshotRequest& request) {
  if (request.window == QStringLiteral("share"))
    takeShareScreenshot(window, request.file);
  else if (request.window == QStringLiteral("settings") || request.window == QStringLiteral("indexing"))
    takeIndexScreenshot(window, request.file, request.window == QStringLiteral("settings"));
  else
    takeScreenshot(engine, window, request.file, request.query, request.content, request.select);
}

}  // namespace morvane
