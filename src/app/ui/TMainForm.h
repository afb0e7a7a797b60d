#pragma once

#include <QMainWindow>

namespace morvane {
class Engine;

// The main window. For now the frame every later window part hangs from.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(Engine& engine, QWidget* parent = nullptr);

private:
  Engine& engine_;
};

}  // namespace morvane
