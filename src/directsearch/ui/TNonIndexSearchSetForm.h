#pragma once

#include "base/FileDataRecord.h"
#include "directsearch/FolderScan.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace morvane {

class ContentExtractor;
class IndexSettings;
class TNonIndexSearchRunForm;

// The "Non-indexed Search" window: the text, the scope folders, the file types to read and
// "Search", which runs a folder scan into the main window's result list while the small
// "Searching" window shows its progress. The scope lives only in this window.
class TNonIndexSearchSetForm : public QDialog {
  Q_OBJECT
public:
  // What the window does to the main window.
  struct Hooks {
    std::function<void(const QString&)> mainStatus;       // the first status-bar panel
    std::function<void(const QString&)> setSearchText;    // the search box
    std::function<void()> clearResults;                   // an empty result list
    std::function<void(std::vector<FileDataRecord>)> appendRows;  // found rows, in order
  };

  // `settings` gives the program-wide file types (loaded by the caller on first use).
  TNonIndexSearchSetForm(RunState& state, ContentExtractor& extractor, std::function<IndexSettings&()> settings,
                         Hooks hooks, QWidget* parent = nullptr);
  ~TNonIndexSearchSetForm() override;

  // Shows the window in front, centred on its owner.
  void showForm();
  // `AddScopeFolder` with the folder the picker gave.
  void AddScopeFolder(const QString& folder);

  const std::vector<std::string>& scope() const { return scope_; }
  QLineEdit* textBox() const { return Edit1; }
  QTreeWidget* scopeList() const { return scopeList_; }
  QListWidget* typeList() const { return types_; }
  QPushButton* addScopeButton() const { return addScope_; }
  QPushButton* deleteScopeButton() const { return deleteScope_; }
  QPushButton* clearScopeButton() const { return clearScope_; }
  QPushButton* addTypeButton() const { return addType_; }
  QPushButton* deleteTypeButton() const { return deleteType_; }
  QPushButton* searchButton() const { return search_; }
  TNonIndexSearchRunForm* runForm() const { return runForm_; }

signals:
  // The walk of a scan has ended (finished or stopped) and its rows are in the list.
  void scanFinished(qint64 examined, qint64 found);

protected:
  void showEvent(QShowEvent* event) override;

private:
  class ScanToWindow;

  void chooseScopeFolder();
  void showScope();
  void loadTypes();
  void addType();
  void deleteType();
  void startSearch();
  void scanEnded(qint64 examined, qint64 found);
  void tell(const QString& text);

  RunState& state_;
  std::function<IndexSettings&()> settings_;
  Hooks hooks_;
  std::vector<std::string> scope_;
  uint64_t generation_ = 0;  // of the newest scan; reports of older ones are dropped

  QLineEdit* Edit1;
  QTreeWidget* scopeList_;
  QPushButton* addScope_;
  QPushButton* deleteScope_;
  QPushButton* clearScope_;
  QListWidget* types_;
  QPushButton* addType_;
  QPushButton* deleteType_;
  QPushButton* search_;
  TNonIndexSearchRunForm* runForm_;

  // The listener of the newest scan (posted reports keep theirs alive), then the scan itself,
  // which is stopped and joined first when the window goes.
  std::shared_ptr<ScanToWindow> listener_;
  FolderScan scan_;
};

}  // namespace morvane
