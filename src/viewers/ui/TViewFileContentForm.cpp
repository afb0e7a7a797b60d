#include "viewers/ui/TViewFileContentForm.h"

#include "viewers/TViewFileThread.h"
#include "viewers/ViewText.h"
#include "viewers/ui/SheetModel.h"
#include "viewers/ui/SlicedFill.h"
#include "viewers/ui/TFindDialog.h"

#include "extract/ContentExtractor.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

namespace morvane {
namespace {

// Characters put into the text view per slice: a few milliseconds of layout work.
constexpr qsizetype kTextSlice = 4 * 1024;
// A text view holding more characters than this is emptied by giving it a fresh document:
// taking a text of many megabytes apart costs a tenth of a second and more.
constexpr int kRetireAbove = 1 << 20;

QTextDocument* plainDocument(QObject* parent) {
  auto* document = new QTextDocument(parent);
  document->setDocumentLayout(new QPlainTextDocumentLayout(document));
  document->setUndoRedoEnabled(false);
  return document;
}

// Deletes `document` on a thread of its own, away from the window's event loop. Nothing but
// that thread refers to it any more.
void retire(QTextDocument* document) {
  document->setParent(nullptr);
  QThread* thread = QThread::create([document] { delete document; });
  document->moveToThread(thread);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace

// Turns the worker's reports into calls on the window's thread; the form outlives its worker.
class TViewFileContentForm::Events : public ViewFileEvents {
public:
  explicit Events(TViewFileContentForm& form) : form_(form) {}
  void clearView(uint64_t stamp) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp] { f->clearForLoad(stamp); }, Qt::QueuedConnection);
  }
  void textLoaded(uint64_t stamp, const std::string& path, std::string text) override {
    // Widened here, on the worker, so the window's thread only puts it in.
    QString wide = QString::fromStdString(text);
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp, p = QString::fromStdString(path), wide = std::move(wide)] {
      f->showText(stamp, p, wide);
    }, Qt::QueuedConnection);
  }
  void workbookLoaded(uint64_t stamp, const std::string& path, std::vector<Sheet> sheets) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp, p = QString::fromStdString(path), sheets = std::move(sheets)]() mutable {
      f->showExcelTable(stamp, p, std::move(sheets));
    }, Qt::QueuedConnection);
  }

private:
  TViewFileContentForm& form_;
};

TViewFileContentForm::TViewFileContentForm(ContentExtractor& extractor, QWidget* parent)
    : QWidget(parent), events_(std::make_unique<Events>(*this)) {
  setObjectName(QStringLiteral("TViewFileContentForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  viewText_ = new QPushButton(QStringLiteral("View Text"), this);
  viewText_->hide();  // shown by the LAN result list for a remote file
  layout->addWidget(viewText_, 0, Qt::AlignLeft);
  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  // The view's documents are the form's own, so a replaced one is deleted only by retire().
  RichEdit1->setDocument(plainDocument(this));
  // Wrapped, with a vertical scroll bar only: lines are laid out as they come into view, where
  // a box that never wraps would lay out every line of a long text to know the widest.
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(RichEdit1, 1);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->hide();
  layout->addWidget(PageControl1, 1);

  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::findNext, this, &TViewFileContentForm::findNext);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction(QStringLiteral("Copy"), RichEdit1, &QPlainTextEdit::copy);
  PopupMenu1->addAction(QStringLiteral("Find"), this, &TViewFileContentForm::Find);
  PopupMenu2 = new QMenu(this);
  PopupMenu2->addAction(QStringLiteral("Find"), this, &TViewFileContentForm::Find);
  connect(RichEdit1, &QPlainTextEdit::customContextMenuRequested, this, [this](const QPoint& at) {
    contextMenu()->popup(RichEdit1->viewport()->mapToGlobal(at));
  });

  fill_ = new SlicedFill(this);
  connect(fill_, &SlicedFill::finished, this, [this] { emit loaded(filling_); });
  worker_ = std::make_unique<TViewFileThread>(
      [&extractor](const std::string& path) { return readViewText(extractor, path); },
      [&extractor](const std::string& path) { return extractor.ReadExcelContent(path); }, *events_);
}

TViewFileContentForm::~TViewFileContentForm() { worker_.reset(); }

void TViewFileContentForm::loadFileContent(const QString& filePath) {
  const uint64_t stamp = worker_->loadFileContent(filePath.toStdString());
  QMetaObject::invokeMethod(this, [this, stamp, filePath] { beginLoad(stamp, filePath); }, Qt::AutoConnection);
}

void TViewFileContentForm::beginLoad(uint64_t stamp, const QString& filePath) {
  if (!worker_->current(stamp)) return;
  setWindowTitle(QFileInfo(filePath).fileName());
  showTextView();
}

void TViewFileContentForm::setText(const QString& text) {
  worker_->cancel();
  putText(text);
}

void TViewFileContentForm::showLoading() { putText(QStringLiteral("Loading.......")); }

void TViewFileContentForm::putText(const QString& text) {
  fill_->stop();
  showTextView();
  QTextDocument* shown = RichEdit1->document();
  if (shown->characterCount() > kRetireAbove) {
    QTextDocument* fresh = plainDocument(this);
    fresh->setDefaultFont(shown->defaultFont());
    RichEdit1->setDocument(fresh);
    retire(shown);
  }
  RichEdit1->setPlainText(text);
}

void TViewFileContentForm::clearForLoad(uint64_t stamp) {
  if (worker_->current(stamp)) putText(QString());
}

void TViewFileContentForm::clearView() {
  setText(QString());
  viewText_->hide();
}

void TViewFileContentForm::showTextView() {
  PageControl1->hide();
  RichEdit1->show();
}

void TViewFileContentForm::showText(uint64_t stamp, const QString& filePath, const QString& text) {
  if (!worker_->current(stamp)) return;
  putText(QString());
  if (text.isEmpty()) {
    emit loaded(filePath);
    return;
  }
  filling_ = filePath;
  // Put in by slices: a text of many megabytes must not hold the window.
  auto at = std::make_shared<qsizetype>(0);
  fill_->start([this, text, at] {
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    qsizetype end = std::min(text.size(), *at + kTextSlice);
    // Never split a surrogate pair between two slices.
    if (end < text.size() && text.at(end).isLowSurrogate()) ++end;
    cursor.insertText(text.mid(*at, end - *at));
    *at = end;
    if (*at < text.size()) return false;
    RichEdit1->moveCursor(QTextCursor::Start);
    return true;
  });
}

void TViewFileContentForm::showExcelTable(uint64_t stamp, const QString& filePath, std::vector<Sheet> sheets) {
  if (!worker_->current(stamp)) return;
  putText(QString());
  if (sheets.empty()) {
    emit loaded(filePath);
    return;
  }
  RichEdit1->hide();
  PageControl1->show();
  while (PageControl1->count() > 0) {
    QWidget* page = PageControl1->widget(0);
    PageControl1->removeTab(0);
    page->deleteLater();
  }
  for (Sheet& sheet : sheets) {
    const QString name = QString::fromStdString(sheet.name);
    auto* grid = new QTableView(PageControl1);
    grid->setModel(new SheetModel(std::move(sheet), grid));
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->horizontalHeader()->setDefaultSectionSize(100);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setShowGrid(true);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PageControl1->addTab(grid, name);
  }
  emit loaded(filePath);
}

QMenu* TViewFileContentForm::contextMenu() const {
  return RichEdit1->textCursor().hasSelection() ? PopupMenu1 : PopupMenu2;
}

void TViewFileContentForm::Find() {
  findPosition_ = 0;
  FindDialog1->clearOptions();
  // Below the result area, near the main window's left edge.
  QWidget* top = window();
  FindDialog1->move(top->geometry().left() + 100, top->geometry().top() + 100 + mapTo(top, QPoint(0, 0)).y());
  FindDialog1->show();
  FindDialog1->raise();
}

void TViewFileContentForm::findNext() {
  const QString what = FindDialog1->findText();
  if (what.isEmpty()) return;
  QTextDocument::FindFlags flags;
  if (FindDialog1->matchCase()) flags |= QTextDocument::FindCaseSensitively;
  if (FindDialog1->wholeWord()) flags |= QTextDocument::FindWholeWords;
  QTextDocument* document = RichEdit1->document();
  const bool down = FindDialog1->down();
  int from = findPosition_;
  if (!down) {
    flags |= QTextDocument::FindBackward;
    // Up from the top starts again at the end.
    if (from == 0) from = document->characterCount() - 1;
  }
  const QTextCursor hit = document->find(what, from, flags);
  if (hit.isNull()) {
    findPosition_ = 0;
    return;
  }
  RichEdit1->setTextCursor(hit);
  RichEdit1->setFocus();
  findPosition_ = down ? hit.selectionEnd() : hit.selectionStart();
}

}  // namespace morvane
