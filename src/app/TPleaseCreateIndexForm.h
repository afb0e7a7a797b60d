#pragma once

#include <QDialog>

namespace morvane {

// The prompt shown when content search is chosen but nothing is indexed: create an index,
// search without one, or cancel. It never blocks and never takes the keyboard from the search
// box, so the user can go on typing.
class TPleaseCreateIndexForm : public QDialog {
  Q_OBJECT
public:
  explicit TPleaseCreateIndexForm(QWidget* parent = nullptr);

  // Shows the prompt centred on its parent without activating it.
  void showPrompt();

signals:
  void createIndexRequested();
  void nonIndexedSearchRequested();
};

}  // namespace morvane
