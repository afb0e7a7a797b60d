#pragma once

#include "viewers/Workbook.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace morvane {

class ContentExtractor;
class SlicedFill;
class TFindDialog;
class TViewFileThread;

// The "  Full-text Content" view: the whole text of one file, or for an .xls workbook one tab
// per sheet with its cells in a grid. Files load on the view's own worker; only the newest
// request is shown, and a long text is put in by slices so the window never waits.
class TViewFileContentForm : public QWidget {
  Q_OBJECT
public:
  explicit TViewFileContentForm(ContentExtractor& extractor, QWidget* parent = nullptr);
  ~TViewFileContentForm() override;

  // Shows `filePath`: the caption becomes its name, the text view is shown and the file loads.
  // Safe from any thread; what the window shows changes on its own thread.
  void loadFileContent(const QString& filePath);
  // The text view shows `text` (the sheet view hidden); a load in progress is dropped.
  void setText(const QString& text);
  // The text view shows "Loading......." while a request of the "  Text Location" view is read;
  // the load that request makes here is not dropped.
  void showLoading();
  // Empty text view, "View Text" hidden, any load dropped (the search box changed).
  void clearView();

  // The "Find" command: the find position back to 0, the dialog's options cleared, the dialog
  // shown.
  void Find();
  // One find-next of the dialog: from the find position toward the end (direction down) or
  // toward the start (direction up), with the dialog's case and whole-word options.
  void findNext();

  // The context menu for the text view as it is now: "Copy" and "Find" with a selection,
  // otherwise "Find" only.
  QMenu* contextMenu() const;

  QPlainTextEdit* textView() const { return RichEdit1; }
  QTabWidget* sheetView() const { return PageControl1; }
  QPushButton* viewTextButton() const { return viewText_; }
  TFindDialog* findDialog() const { return FindDialog1; }

signals:
  // The newest request, `filePath`, is shown whole.
  void loaded(const QString& filePath);

private:
  class Events;
  void beginLoad(uint64_t stamp, const QString& filePath);
  void clearForLoad(uint64_t stamp);
  void showText(uint64_t stamp, const QString& filePath, const QString& text);
  void showExcelTable(uint64_t stamp, const QString& filePath, std::vector<Sheet> sheets);
  void showTextView();
  void putText(const QString& text);

  QPlainTextEdit* RichEdit1;
  QTabWidget* PageControl1;
  QPushButton* viewText_;
  TFindDialog* FindDialog1;
  QMenu* PopupMenu1;  // "Copy", "Find"
  QMenu* PopupMenu2;  // "Find"
  SlicedFill* fill_;
  int findPosition_ = 0;
  QString filling_;  // the file whose text is being put in
  std::unique_ptr<Events> events_;
  std::unique_ptr<TViewFileThread> worker_;  // last: reports through events_
};

}  // namespace morvane
