/*
 * Builds the create-index prompt: an indexer picture and a message above three buttons, in a
 * layout of fixed size. The picture and Create Index both emit createIndexRequested, the second
 * button emits nonIndexedSearchRequested, and each of them then closes the dialog; Cancel only
 * closes it. showPrompt sizes the dialog, centres it on its parent and shows it.
 */
#include "app/TPleaseCreateIndexForm.h"

#include "ui/ToolbarPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace morvane {

TPleaseCreateIndexForm::TPleaseCreateIndexForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Morvane"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("PleaseCreateIndexForm"));

  auto* picture = new QToolButton(this);
  picture->setIcon(toolbarPicture(ToolbarPicture::Indexer));
  picture->setIconSize({40, 40});
  picture->setAutoRaise(true);
  auto* text = new QLabel(
      QStringLiteral("Please create index before file content search.\n"
                     "Click \"Create Index\" to perform quick file  search.\n"
                     "Click \"Non-indexed Search\" to perform file content search without index."),
      this);
  text->setObjectName(QStringLiteral("PromptText"));
  auto* create = new QPushButton(QStringLiteral("Create Index"), this);
  auto* nonIndexed = new QPushButton(QStringLiteral("Non-index Search"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

  auto createIndex = [this] {
    emit createIndexRequested();
    close();
  };
  connect(picture, &QToolButton::clicked, this, createIndex);
  connect(create, &QPushButton::clicked, this, createIndex);
  connect(nonIndexed, &QPushButton::clicked, this, [this] {
    emit nonIndexedSearchRequested();
    close();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);

  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(create);
  buttons->addWidget(nonIndexed);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // SetFixedSize makes the dialog exactly its layout's size hint, so it cannot be resized and it
  // grows to fit the message.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPleaseCreateIndexForm::showPrompt() {
  if (QWidget* owner = parentWidget()) {
    // The size is settled first so that rect() below is the final one.
    adjustSize();
    // The dialog's centre goes onto the owner's centre: an owner centred at (500, 400) and a 300
    // by 120 dialog (rect centre (149, 59)) give the position (351, 341).
    move(owner->geometry().center() - rect().center());
  }
  show();
  raise();
}

}  // namespace morvane
