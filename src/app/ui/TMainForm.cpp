#include "app/ui/TMainForm.h"

#include "app/Engine.h"

namespace morvane {

TMainForm::TMainForm(Engine& engine, QWidget* parent) : QMainWindow(parent), engine_(engine) {
  // The design caption "Morvane " gets " V" and the version appended at start.
  setWindowTitle(QStringLiteral("Morvane ") + QStringLiteral(" V") + QString::fromLatin1(kVersion));
  setMinimumSize(790, 516);
  resize(900, 600);
}

}  // namespace morvane
