/*
 * Builds the filter bar: two drop-down buttons whose menus pick a date or size mode, and plain
 * buttons that only pass their clicks on as signals. Choosing a mode writes it into the shared
 * FilterState, calls the search callback and updates the button caption. Mode 6 also opens the
 * matching range dialog, whose own edits later rename the button through rangeChanged. The dialogs
 * are given the same FilterState and callback as this bar.
 */
#include "search/ui/TFilterForm.h"

#include "search/ui/TSizeSetForm.h"
#include "search/ui/TTimeSetForm.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace morvane {
namespace {

// Menu order is mode order: item i stands for mode i + 1, and kDateItems[mode - 1] gives the
// caption back.
const char* const kDateItems[] = {"Any", "Today", "This Week", "This Month", "This Year",
                                  "Custom Date Range"};
const char* const kSizeItems[] = {"Any", "Less than 100KB", "Less than 1MB", "More than 1 MB",
                                  "More than 1GB", "Custom Size Range"};

QIcon downArrow(const QColor& color) {
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(QPolygonF({{1, 3}, {9, 3}, {5, 8}}));
  return QIcon(pixmap);
}

// A flat button with its caption and a down arrow on its right.
QToolButton* menuButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("Any"));
  button->setAutoRaise(true);
  button->setIcon(downArrow(parent->palette().color(QPalette::WindowText)));
  button->setIconSize({10, 10});
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Right-to-left puts the arrow icon after the caption while the text-beside-icon style stays.
  button->setLayoutDirection(Qt::RightToLeft);
  return button;
}

}  // namespace

TFilterForm::TFilterForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent)
    : QWidget(parent), filters_(filters), goSearch_(std::move(goSearch)) {
  // Owned by the parent's top window, or by this bar when there is no parent. As dialogs they open
  // as separate windows.
  timeSet_ = new TTimeSetForm(filters_, goSearch_, parent ? parent->window() : this);
  sizeSet_ = new TSizeSetForm(filters_, goSearch_, parent ? parent->window() : this);

  TimeSetBtn = menuButton(this);
  SizeSetBtn = menuButton(this);
  PopupMenu3 = new QMenu(this);
  PopupMenu4 = new QMenu(this);
  for (int i = 0; i < 6; ++i) {
    PopupMenu3->addAction(QString::fromLatin1(kDateItems[i]), this, [this, i] { chooseDate(i + 1); });
    PopupMenu4->addAction(QString::fromLatin1(kSizeItems[i]), this, [this, i] { chooseSize(i + 1); });
  }
  // Menus open at the mouse pointer, not under the button.
  connect(TimeSetBtn, &QToolButton::clicked, this, [this] { PopupMenu3->popup(QCursor::pos()); });
  connect(SizeSetBtn, &QToolButton::clicked, this, [this] { PopupMenu4->popup(QCursor::pos()); });
  connect(timeSet_, &TTimeSetForm::rangeChanged, this, [this](const QString& caption) {
    TimeSetBtn->setText(caption);
    // A date range caption fixes the button at 130 pixels wide; the size button only takes the new
    // text.
    TimeSetBtn->setFixedWidth(130);
  });
  connect(sizeSet_, &TSizeSetForm::rangeChanged, SizeSetBtn, &QToolButton::setText);

  ExactPhraseMatchCheckerBtn = new QPushButton(QStringLiteral("Exact Phrase Match Checker"), this);
  // Hidden at start; exactPhraseButton() gives access to it.
  ExactPhraseMatchCheckerBtn->hide();
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  auto* nonIndexed = new QPushButton(QStringLiteral("Non-indexed Search"), this);
  connect(ExactPhraseMatchCheckerBtn, &QPushButton::clicked, this, &TFilterForm::exactPhraseCheckRequested);
  connect(save, &QPushButton::clicked, this, &TFilterForm::saveRequested);
  connect(nonIndexed, &QPushButton::clicked, this, &TFilterForm::nonIndexedSearchRequested);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(new QLabel(QStringLiteral("Date:"), this));
  layout->addWidget(TimeSetBtn);
  layout->addSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("Size:"), this));
  layout->addWidget(SizeSetBtn);
  layout->addStretch(1);
  layout->addWidget(ExactPhraseMatchCheckerBtn);
  layout->addWidget(save);
  layout->addWidget(nonIndexed);

  QTimer::singleShot(500, this, &TFilterForm::restoreSearchModeDue);
}

void TFilterForm::chooseDate(int mode) {
  // Values outside 1..6 change nothing and start no search.
  if (mode < 1 || mode > 6) return;
  filters_.TimeSetMode = mode;
  // The search is asked for before the caption changes. For mode 6 it runs with whatever range the
  // dialog already holds, before the user edits it.
  if (goSearch_) goSearch_();
  if (mode == 6) {
    TimeSetBtn->setText(timeSet_->rangeCaption());
    timeSet_->show();
    timeSet_->raise();
  } else {
    TimeSetBtn->setText(QString::fromLatin1(kDateItems[mode - 1]));
  }
}

void TFilterForm::chooseSize(int mode) {
  if (mode < 1 || mode > 6) return;
  filters_.SizeSetMode = mode;
  if (goSearch_) goSearch_();
  if (mode == 6) {
    SizeSetBtn->setText(sizeSet_->rangeCaption());
    sizeSet_->show();
    sizeSet_->raise();
  } else {
    SizeSetBtn->setText(QString::fromLatin1(kSizeItems[mode - 1]));
  }
}

}  // namespace morvane
