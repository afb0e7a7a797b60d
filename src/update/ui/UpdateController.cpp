/*
 * Drives an update from check to restart. runCheck and Download each build an Updater on the GUI
 * thread and hand the network call to startWork, which runs one job at a time on worker_. The job
 * posts its result back as a queued call that clears busy_ and then shows the result through
 * showCheck or showInstall. While busy_ is set, a second check or download returns at once, and
 * cancel_ is the flag the job receives, set by the download window's Cancel and by the destructor.
 * A newer version found by a check is kept in last_, and Download later uses its URL.
 */
#include "update/ui/UpdateController.h"

#include "base/DebugLog.h"
#include "base/SettingsFile.h"
#include "update/UpdateSource.h"
#include "update/ui/TUpgradeDownloadForm.h"
#include "update/ui/TUpgradeInfoForm.h"

#include <QMessageBox>
#include <QWidget>

namespace morvane {

UpdateController::UpdateController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      info_(new TUpgradeInfoForm(deps_.window)),
      download_(new TUpgradeDownloadForm(deps_.window)) {
  connect(info_, &TUpgradeInfoForm::updateAccepted, this, &UpdateController::Download);
  connect(download_, &TUpgradeDownloadForm::cancelRequested, this, [this] { cancel_ = true; });
}

UpdateController::~UpdateController() {
  // Setting cancel_ before the join asks a running job to stop before the destructor waits for it;
  // joining before any member is destroyed keeps the job from using them afterwards.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

Updater UpdateController::makeUpdater() const {
  return Updater(UpdateSource::fromSettings(deps_.settings), deps_.target, deps_.version);
}

void UpdateController::startWork(std::function<void()> work) {
  // busy_ clears only in the queued call the job posts, so the previous thread may still be
  // returning; joining here waits for it before worker_ is replaced.
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  cancel_ = false;
  worker_ = std::jthread(std::move(work));
}

void UpdateController::startupCheck() { runCheck(true); }

void UpdateController::checkForUpdates() { runCheck(false); }

void UpdateController::runCheck(bool quiet) {
  if (busy_) return;
  // The Updater is built here on the GUI thread, so the settings are read afresh at each check and
  // never by the worker.
  startWork([this, quiet, updater = makeUpdater()] {
    UpdateCheck check = updater.GetUpdateInfo(&cancel_);
    QMetaObject::invokeMethod(this, [this, check, quiet] {
      // busy_ is cleared before showCheck, so that with withoutAsking a newer version can start
      // Download, which would otherwise return at once.
      busy_ = false;
      showCheck(check, quiet);
    }, Qt::QueuedConnection);
  });
}

void UpdateController::showCheck(const UpdateCheck& check, bool quiet) {
  switch (check.outcome) {
    case UpdateCheck::NewerVersion:
      last_ = check.info;
      if (deps_.withoutAsking) Download();
      else info_->showUpdateForm(QString::fromStdString(last_.message));
      break;
    case UpdateCheck::NewestVersion:
      if (!quiet) message(QStringLiteral("You are using the newest version."), false);
      break;
    case UpdateCheck::Off:
      if (!quiet) message(QStringLiteral("No update server is set (\"UpdateServer\" is empty)."), false);
      break;
    case UpdateCheck::ManagedBySystem:
      if (!quiet) message(QString::fromLatin1(kManagedBySystemText), false);
      break;
    case UpdateCheck::Failed:
      if (deps_.log) deps_.log->write("Update check failed: " + check.error);
      // Not knowing is not "newest": the user who asked learns that the check failed.
      if (!quiet) message(QStringLiteral("Could not check for updates: ") + QString::fromStdString(check.error), true);
      break;
  }
  emit checkFinished(check.outcome);
}

void UpdateController::Download() {
  if (busy_) return;
  download_->showForm();
  startWork([this, updater = makeUpdater(), url = last_.url] {
    // The forms are the window's children made after this object, so they outlive it.
    const HttpProgress progress = [this](int64_t received, int64_t total) {
      QMetaObject::invokeMethod(this, [this, received, total] { download_->setProgress(received, total); },
                                Qt::QueuedConnection);
    };
    InstallResult result = updater.Download(url, updater.target().folder, true, progress, cancel_);
    QMetaObject::invokeMethod(this, [this, result] {
      busy_ = false;
      showInstall(result);
    }, Qt::QueuedConnection);
  });
}

void UpdateController::showInstall(const InstallResult& result) {
  download_->hide();
  switch (result.status) {
    case InstallResult::Cancelled:
      break;
    case InstallResult::Failed:
      if (deps_.log) deps_.log->write("Update failed: " + result.error);
      message(QStringLiteral("The update was not installed: ") + QString::fromStdString(result.error) +
                  (result.written.empty() ? QStringLiteral(". Nothing was changed.") : QStringLiteral(".")),
              true);
      break;
    case InstallResult::Installed:
      if (deps_.withoutAsking) emit restartRequested();
      else message(QStringLiteral("Update Finished."), false, [this] { emit restartRequested(); });
      break;
  }
  emit downloadFinished(result.status);
}

void UpdateController::message(const QString& text, bool warning, const std::function<void()>& then) {
  auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, QString(), text,
                              QMessageBox::Ok, deps_.window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (then) connect(box, &QMessageBox::finished, this, then);
  box->open();
}

}  // namespace morvane
