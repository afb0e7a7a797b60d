/*
 * Turns two number boxes and two unit boxes into byte bounds SizeMin and SizeMax in the shared
 * FilterState. Every edit or unit change runs boxChanged. It parses the lower box, then the upper,
 * writes the bounds, renames the size button through rangeChanged and asks for a new search. The
 * starting bounds of 10 bytes to 10 GB are written in the constructor, so they hold before any
 * edit.
 */
#include "search/ui/TSizeSetForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <optional>

namespace morvane {
namespace {

// Byte multipliers in the order of the unit box items: Byte, KB, MB, GB.
constexpr int64_t kUnits[] = {1, 1024, 1048576, 1073741824};

// A whole number of at most four digits; anything else (a typed ".") is no number.
std::optional<int64_t> wholeNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  // Text such as "1.5" passes the key validator but fails toLongLong, so it counts as no number.
  if (!ok || value < 0) return std::nullopt;
  return value;
}

int64_t unitOf(const QComboBox* box) {
  const int i = box->currentIndex();
  // An index of -1, with no item chosen, falls back to bytes.
  return i >= 0 && i < 4 ? kUnits[i] : 1;
}

}  // namespace

TSizeSetForm::TSizeSetForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      filters_(filters),
      goSearch_(std::move(goSearch)) {
  setWindowTitle(QStringLiteral("Size"));
  // These match the starting texts "10" and the units Byte and GB, since boxChanged does not run
  // during construction.
  filters_.SizeMin = 10;
  filters_.SizeMax = 10 * kUnits[3];

  const QStringList units{QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"),
                          QStringLiteral("GB")};
  // Only digits and "." can be typed (backspace always works).
  auto* keys = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
  Edit1 = new QLineEdit(QStringLiteral("10"), this);
  Edit2 = new QLineEdit(QStringLiteral("10"), this);
  ComboBox1 = new QComboBox(this);
  ComboBox2 = new QComboBox(this);
  for (QLineEdit* edit : {Edit1, Edit2}) {
    edit->setMaxLength(4);
    edit->setValidator(keys);
    edit->setFixedWidth(48);
    edit->setToolTip(QStringLiteral("A whole number"));
  }
  for (QComboBox* box : {ComboBox1, ComboBox2}) box->addItems(units);
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(3);
  // Connected only after the starting texts and indices are set, so building the dialog starts no
  // search.
  connect(Edit1, &QLineEdit::textChanged, this, &TSizeSetForm::boxChanged);
  connect(Edit2, &QLineEdit::textChanged, this, &TSizeSetForm::boxChanged);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TSizeSetForm::boxChanged);
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TSizeSetForm::boxChanged);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  auto* row = new QHBoxLayout;
  row->addWidget(Edit1);
  row->addWidget(ComboBox1);
  row->addWidget(new QLabel(QStringLiteral("to"), this));
  row->addWidget(Edit2);
  row->addWidget(ComboBox2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TSizeSetForm::rangeCaption() const {
  return Edit1->text() + ComboBox1->currentText() + QStringLiteral(" to ") + Edit2->text() +
         ComboBox2->currentText();
}

void TSizeSetForm::boxChanged() {
  // A box that holds no whole number stops the update there: a lower bound already taken stays,
  // and neither the caption nor the search change. The box shows the user what is wrong.
  auto mark = [](QLineEdit* edit, bool bad) {
    edit->setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #ffd8d8; }") : QString());
  };
  // Both boxes lose the red mark first, so only the box that fails now stays marked.
  mark(Edit1, false);
  mark(Edit2, false);
  if (Edit1->text().trimmed().isEmpty()) {
    // An empty lower box means no lower bound.
    filters_.SizeMin = 0;
  } else if (auto n = wholeNumber(Edit1->text())) {
    // For example, "2" with MB gives 2 × 1048576 = 2097152 bytes.
    filters_.SizeMin = *n * unitOf(ComboBox1);
  } else {
    mark(Edit1, true);
    return;
  }
  // An empty upper box leaves SizeMax at its last value rather than clearing it.
  if (!Edit2->text().trimmed().isEmpty()) {
    auto n = wholeNumber(Edit2->text());
    if (!n) {
      mark(Edit2, true);
      return;
    }
    filters_.SizeMax = *n * unitOf(ComboBox2);
  }
  emit rangeChanged(rangeCaption());
  if (goSearch_) goSearch_();
}

}  // namespace morvane
