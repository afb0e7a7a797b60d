/*
 * Drives the index builder from the "Indexing" window and shows what it reports. The constructor
 * registers a Listener with the builder, and the builder calls it from its own threads. Every call
 * is turned into a queued call on the window's thread, which updates the widgets or passes text
 * and rows on through Hooks. Progress and matches go through a mutex-guarded slot in the Listener,
 * so a burst of reports costs one event. The destructor unregisters the Listener only after the
 * builder has finished.
 */
#include "index/ui/TCreatIndexForm.h"

#include "base/RunState.h"
#include "index/IndexBuilder.h"
#include "ui/ToolbarPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <optional>

namespace morvane {

// Carries the builder's reports to the window's thread. Progress keeps only the newest value
// and matches are gathered, each posted once until the window has taken them: the builder
// never waits on the window, and the window never sees a stale row twice.
class TCreatIndexForm::Listener : public BuildListener {
public:
  // Owned by the form through listener_, so every `this` captured below lives as long as the form.
  explicit Listener(TCreatIndexForm& form) : form_(form) {}

  void buildText(BuildTextTarget target, const std::string& text) override {
    post([target, t = QString::fromStdString(text)](TCreatIndexForm& f) { f.showText(target, t); });
  }
  void pauseEnabled(bool on) override {
    post([on](TCreatIndexForm& f) { f.pause_->setEnabled(on); });
  }
  void gauge(int value) override {
    post([value](TCreatIndexForm& f) { f.gauge_->setValue(value); });
  }
  // Only the report that finds the slot empty posts an event; later ones overwrite the value. For
  // example, reports at 10%, 20% and 30% made before the window thread runs give one event, and it
  // shows 30%.
  void buildProgress(const BuildProgress& p) override {
    std::lock_guard lock(mutex_);
    const bool pending = progress_.has_value();
    progress_ = p;
    if (!pending)
      post([this](TCreatIndexForm& f) {
        std::optional<BuildProgress> p;
        {
          std::lock_guard lock(mutex_);
          // Swapping empties progress_, so the next report finds nothing pending and posts a new
          // event.
          p.swap(progress_);
        }
        if (p) f.showProgress(*p);
      });
  }
  // Rows are gathered into one batch: only the row that makes the batch size 1 posts. Three rows
  // made before the window thread runs give one event carrying all three.
  void buildMatch(const FileDataRecord& row) override {
    std::lock_guard lock(mutex_);
    matches_.push_back(row);
    if (matches_.size() == 1)
      post([this](TCreatIndexForm& f) {
        std::vector<FileDataRecord> rows;
        {
          std::lock_guard lock(mutex_);
          // Taking the whole batch leaves matches_ empty, so the next row posts again. With no
          // appendMatches hook the rows are dropped.
          rows.swap(matches_);
        }
        if (!rows.empty() && f.hooks_.appendMatches) f.hooks_.appendMatches(std::move(rows));
      });
  }
  // The pass ended as a pause, so the button now offers Proceed.
  void buildPaused() override {
    post([](TCreatIndexForm& f) {
      f.setProceed(true);
      emit f.buildPaused();
    });
  }
  void buildComplete() override {
    post([](TCreatIndexForm& f) {
      f.setProceed(false);
      f.close();
      emit f.buildComplete();
    });
  }
  // Only closes the window. The button state is left as stopClicked set it.
  void buildCanceled() override {
    post([](TCreatIndexForm& f) { f.close(); });
  }

private:
  template <class Fn>
  void post(Fn fn) {
    // Queued even from the window's own thread, so that reports keep the order they were made in.
    QMetaObject::invokeMethod(&form_, [f = &form_, fn = std::move(fn)] { fn(*f); }, Qt::QueuedConnection);
  }

  TCreatIndexForm& form_;
  // Guards progress_ and matches_, which builder threads write and the window thread takes.
  std::mutex mutex_;
  std::optional<BuildProgress> progress_;
  std::vector<FileDataRecord> matches_;
};

TCreatIndexForm::TCreatIndexForm(IndexBuilder& builder, RunState& state, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      builder_(builder), state_(state), hooks_(std::move(hooks)),
      listener_(std::make_unique<Listener>(*this)) {
  setObjectName(QStringLiteral("CreatIndexForm"));
  setWindowTitle(QStringLiteral("Indexing"));
  setFixedSize(558, 204);

  auto* picture = new QLabel(this);
  picture->setPixmap(toolbarPicture(ToolbarPicture::Indexer).pixmap(40, 40));
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setFormat(QStringLiteral("%p%"));
  Label4 = new QLabel(this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setWordWrap(true);
  Label4->setMinimumHeight(34);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* note = new QLabel(
      QStringLiteral("       You may go to the main window to start desktop search  during the file indexing process."),
      this);
  note->setWordWrap(true);

  auto* speedLabel = new QLabel(QStringLiteral("Speed:"), this);
  auto* slow = new QLabel(QStringLiteral("Slow"), this);
  slow->setToolTip(QStringLiteral("Low CPU Consumption"));
  auto* fast = new QLabel(QStringLiteral("Fast"), this);
  fast->setToolTip(QStringLiteral("High CPU Consumption"));
  speed_ = new QSlider(Qt::Horizontal, this);
  speed_->setRange(0, 2);
  speed_->setPageStep(1);
  speed_->setTickPosition(QSlider::TicksBelow);
  speed_->setFixedWidth(90);
  // The slider shows the builder's IndexSpeed (0 slow to 2 fast), and each move writes straight
  // back to it.
  speed_->setValue(builder_.IndexSpeed.load());
  connect(speed_, &QSlider::valueChanged, this, [this](int v) { builder_.IndexSpeed = v; });

  pause_ = new QPushButton(QStringLiteral("Pause"), this);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  hide_ = new QPushButton(QStringLiteral("Hide"), this);
  connect(pause_, &QPushButton::clicked, this, &TCreatIndexForm::pauseClicked);
  connect(stop_, &QPushButton::clicked, this, &TCreatIndexForm::stopClicked);
  // Hide only hides the window. The build goes on, and showForm brings the window back.
  connect(hide_, &QPushButton::clicked, this, &QWidget::hide);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  statusText_ = new QLabel(status);
  statusText_->setObjectName(QStringLiteral("IndexStatus"));
  status->addWidget(statusText_, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(gauge_);
  right->addWidget(Label4);
  right->addWidget(note);
  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop);
  top->addLayout(right, 1);
  auto* controls = new QHBoxLayout;
  controls->addWidget(speedLabel);
  controls->addWidget(slow);
  controls->addWidget(speed_);
  controls->addWidget(fast);
  controls->addStretch(1);
  controls->addWidget(pause_);
  controls->addWidget(stop_);
  controls->addWidget(hide_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);
  layout->addLayout(top, 1);
  layout->addLayout(controls);
  layout->addWidget(status);

  // From here on, the builder's reports reach this window.
  builder_.setListener(listener_.get());
  // Runs after the constructor has returned, once the event loop is running.
  QTimer::singleShot(100, this, &TCreatIndexForm::startupCheck);
}

// Clearing ProgramRunning makes a running pass end as a pause. wait() blocks until the pass is
// over. Only then is the listener unregistered, before listener_ is destroyed with the form.
TCreatIndexForm::~TCreatIndexForm() {
  // A pass still running ends as a pause once it sees the program ending; it must not report
  // to a window that is gone.
  if (builder_.IndexingRunning) state_.ProgramRunning = false;
  builder_.wait();
  builder_.setListener(nullptr);
}

void TCreatIndexForm::startCreatIndex(const IndexScope& scope) {
  // The old results are emptied before the build starts, so rows from the new build are not mixed
  // with older ones.
  if (hooks_.clearResults) hooks_.clearResults();
  setProceed(false);
  gauge_->setValue(0);
  showForm();
  builder_.StartCreatIndex(scope);
}

void TCreatIndexForm::startupCheck() {
  // Skipped when a build is already running, for example one started before this call.
  if (builder_.IndexingRunning) return;
  const PausedBuild paused = builder_.startupCheck();
  setProceed(paused.paused);
}

void TCreatIndexForm::showForm() {
  // The window is centred on its owner only when it is not already visible, so a window the user
  // has moved keeps its place.
  if (QWidget* owner = parentWidget(); owner && !isVisible())
    move(owner->geometry().center() - rect().center());
  show();
  raise();
}

void TCreatIndexForm::setProceed(bool proceed) {
  proceed_ = proceed;
  pause_->setText(proceed ? QStringLiteral("Proceed") : QStringLiteral("Pause"));
}

// The button toggles. Pause asks the builder to pause and is disabled until the builder re-enables
// it through pauseEnabled. Proceed resumes the paused build.
void TCreatIndexForm::pauseClicked() {
  if (!proceed_) {
    pause_->setEnabled(false);  // until the pass has ended as a pause
    setProceed(true);
    builder_.Pause();
    return;
  }
  setProceed(false);
  builder_.ResumeCreatIndex();
}

void TCreatIndexForm::stopClicked() {
  // A pause asked for but not yet reached gives way to the stop: the pass ends as a stop and
  // the resume record stays empty.
  builder_.IndexPaused = false;
  builder_.Stop();
  // The window is closed here, before the builder reports the stop, so buildCanceled finds it
  // already closed.
  setProceed(false);
  pause_->setEnabled(true);
  close();
}

// Routes the text to the main window's status hook, this window's status bar, or the line under
// the gauge.
void TCreatIndexForm::showText(BuildTextTarget target, const QString& text) {
  switch (target) {
    case BuildTextTarget::MainStatus:
      if (hooks_.mainStatus) hooks_.mainStatus(text);
      break;
    case BuildTextTarget::WindowStatus:
      statusText_->setText(text);
      break;
    case BuildTextTarget::StatusLine:
      Label4->setText(text);
      break;
  }
}

// The gauge is set only when the report carries a value. The three texts are always overwritten,
// so an empty string clears them.
void TCreatIndexForm::showProgress(const BuildProgress& p) {
  if (hooks_.mainStatus) hooks_.mainStatus(QString::fromStdString(p.mainText));
  Label4->setText(QString::fromStdString(p.path));
  if (p.gauge) gauge_->setValue(*p.gauge);
  statusText_->setText(QString::fromStdString(p.windowText));
}

}  // namespace morvane
