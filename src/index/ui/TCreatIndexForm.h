#pragma once

#include "index/BuildListener.h"
#include "index/IndexScope.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace morvane {

class IndexBuilder;
class RunState;

// The "Indexing" progress window. It shows what the index builder reports (gauge, status line,
// its own status bar) and drives it: Speed, Pause / Proceed, Stop and Hide. The builder calls
// in on its own threads; every report is carried over to the window's thread, progress and
// matches coalesced so that a fast build cannot flood the event queue.
class TCreatIndexForm : public QDialog {
  Q_OBJECT
public:
  // What the window passes on to the main window.
  struct Hooks {
    std::function<void(const QString&)> mainStatus;                  // status panel 1
    std::function<void(std::vector<FileDataRecord>)> appendMatches;  // rows found while indexing
    std::function<void()> clearResults;                              // a new build empties the list
  };

  TCreatIndexForm(IndexBuilder& builder, RunState& state, Hooks hooks, QWidget* parent = nullptr);
  // Ends a running pass as a pause (the program is ending) and waits for it.
  ~TCreatIndexForm() override;

  // "Create Index": empties the result list, shows the window and starts a build of `scope`.
  void startCreatIndex(const IndexScope& scope);
  // Reads the resume record; a paused build turns the button into "Proceed". Runs once, shortly
  // after the window is created.
  void startupCheck();
  // Shows the window in front.
  void showForm();

  QProgressBar* gauge() const { return gauge_; }
  QLabel* statusLine() const { return Label4; }
  // The text of the window's status bar.
  QLabel* windowStatus() const { return statusText_; }
  QPushButton* pauseButton() const { return pause_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* hideButton() const { return hide_; }
  QSlider* speedSlider() const { return speed_; }
  // True while the button offers "Proceed".
  bool proceedShown() const { return proceed_; }

signals:
  // The pass ended: "Index OK" (finished or stopped) or a pause.
  void buildComplete();
  void buildPaused();

private:
  class Listener;

  void pauseClicked();
  void stopClicked();
  void setProceed(bool proceed);
  void showText(BuildTextTarget target, const QString& text);
  void showProgress(const BuildProgress& p);

  IndexBuilder& builder_;
  RunState& state_;
  Hooks hooks_;
  std::unique_ptr<Listener> listener_;
  bool proceed_ = false;

  QProgressBar* gauge_;
  QLabel* Label4;
  QLabel* statusText_;
  QSlider* speed_;
  QPushButton* pause_;
  QPushButton* stop_;
  QPushButton* hide_;
};

}  // namespace morvane
