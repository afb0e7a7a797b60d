// The main window's result pane: the published sets, the Word column, sorting, opening rows and
// saving the listed paths.
#include "app/TMainForm.h"
#include "search/ResultPathsFile.h"
#include "search/ui/ResultListModel.h"
#include "search/ui/TFilterForm.h"
#include "ui/DesktopActions.h"
#include "ui/DesktopApplications.h"
#include "ui/FileClipboard.h"
#include "ui/FileCommandsMenu.h"
#include "ui/TrashFiles.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace morvane {
namespace {

const QString kWordCaption = QStringLiteral("Word");
const QString kWordCheckCaption = QStringLiteral("Word [Exact Phrase Match Checker]");

}  // namespace

void TMainForm::showFirstResults(const ResultSetPtr& set) {
  // The first part of a set is shown only if it answers the newest request; the tab count and
  // resultsPublished wait for publishResults.
  if (set && set->stamp == lastRequest_) model_->showSet(set);
}

void TMainForm::publishResults(const ResultSetPtr& set) {
  // A set asked for before the newest request is out of date: the newer one follows.
  if (!set || set->stamp != lastRequest_) return;
  model_->showSet(set);
  const int count = model_->rowCount();
  // The tab gets the count, for example "box (12)" for a computer named box with 12 rows.
  RzPageControl1->setTabText(0, MyPcName + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"));
  emit resultsPublished(count);
}

void TMainForm::setWordColumn(int lParam) {
  // Values other than 0 and 1 are ignored. 1 shows the checker caption and the filter bar's
  // exact-phrase button; 0 restores the plain caption and hides the button.
  if (lParam != 0 && lParam != 1) return;
  model_->setWordCaption(lParam == 1 ? kWordCheckCaption : kWordCaption);
  filter_->exactPhraseButton()->setVisible(lParam == 1);
}

void TMainForm::resultColumnClicked(int column) {
  // With fewer than two rows nothing is sorted and the Word header does nothing.
  if (model_->rowCount() < 2) return;
  if (column == ResultListModel::kWordColumn) {
    // A click on the Word header while it shows the checker caption switches it back to plain Word
    // and asks for the phrase check. That column is never sorted.
    if (model_->wordCaption() != kWordCaption) {
      setWordColumn(0);
      emit exactPhraseCheckRequested();
    }
    return;
  }
  model_->sortByColumn(column);
}

void TMainForm::openSelected(bool folder) {
  // Acts on the current row, not the whole selection; a row the model no longer has does nothing.
  const QModelIndex current = ListView1->currentIndex();
  const auto row = model_->rowAt(current.row());
  if (!row) return;
  const QString path = QString::fromStdString(row->filePath);
  folder ? openContainingFolder(path) : openWithDesktop(path);
}

QStringList TMainForm::selectedPaths() const {
  QModelIndexList rows = ListView1->selectionModel()->selectedRows();
  // selectedRows follows selection order, so it is sorted by row number; rows the model no longer
  // resolves are skipped below.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList paths;
  for (const QModelIndex& index : rows)
    if (const auto row = model_->rowAt(index.row())) paths << QString::fromStdString(row->filePath);
  return paths;
}

QMenu* TMainForm::ListView1ContextPopup() {
  FileCommands commands;
  commands.open = [](const QStringList& paths) {
    for (const QString& p : paths) openWithDesktop(p);
  };
  commands.showInFolder = [](const QStringList& paths) { showItemsInFolders(paths); };
  commands.openWith = [this](const DesktopApplication& app, const QStringList& paths) {
    if (!DesktopApplications::launch(app, paths)) status1_->setText(QStringLiteral("Could not start ") + app.name);
  };
  commands.toClipboard = [](const QStringList& paths, bool cut) {
    putFilesOnClipboard(*QGuiApplication::clipboard(), paths, cut);
  };
  // The trash keeps every file restorable; what could not go is told, and the list stays as it is.
  commands.moveToTrash = [this](const QStringList& paths) {
    const QStringList failed = moveToTrash(paths);
    if (!failed.isEmpty()) {
      status1_->setText(QStringLiteral("Not moved to the trash: ") + failed.first());
      status1_->setToolTip(failed.join(QLatin1Char('\n')));
    }
  };
  // Properties is offered only when the file manager provides it.
  if (fileManagerOffersProperties()) commands.properties = [](const QStringList& paths) { showItemProperties(paths); };
  return buildFileCommandsMenu(this, selectedPaths(), DesktopApplications::fromEnvironment(), commands);
}

void TMainForm::resultListMenu(const QPoint& at) {
  QMenu* menu = ListView1ContextPopup();
  if (!menu) return;
  // The menu deletes itself once closed, since the caller owns it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(ListView1->viewport()->mapToGlobal(at));
}

void TMainForm::SaveSearchResult() {
  // An empty list saves nothing. The dialog adds .txt to a name without a suffix, and a failed
  // write shows a warning.
  if (model_->rowCount() == 0) return;
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilter(QStringLiteral("*.txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().first();
  if (!saveResultPaths(model_->paths(), file.toStdString()))
    QMessageBox::warning(this, QStringLiteral("Morvane"), QStringLiteral("Cannot write ") + file);
}

void TMainForm::appendMatches(std::vector<FileDataRecord> rows) {
  // Scan rows are added to the list rather than replacing it, and the tab text is redone with the
  // new total after each batch.
  model_->appendRows(std::move(rows));
  RzPageControl1->setTabText(0, MyPcName + QStringLiteral("(") + QString::number(model_->rowCount()) + QStringLiteral(")"));
}

}  // namespace morvane
