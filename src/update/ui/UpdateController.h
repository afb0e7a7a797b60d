#pragma once

#include "update/UpdateInfo.h"
#include "update/UpdateTarget.h"
#include "update/Updater.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class QWidget;

namespace morvane {

class DebugLog;
class SettingsFile;
class TUpgradeDownloadForm;
class TUpgradeInfoForm;

// The update check of the window program: the quiet check at start, "Check For Updates", the
// announcement, the download with its progress and Cancel, and the restart request once the
// new version is in place. The network work runs on one worker thread; its results come back
// as queued calls, so the windows stay responsive and "Cancel" works during the transfer.
class UpdateController : public QObject {
  Q_OBJECT
public:
  struct Deps {
    SettingsFile& settings;  // "UpdateServer", "UpdatePublicKey", read at each check
    DebugLog* log;           // why a quiet check failed; may be null
    UpdateTarget target;
    std::string version;     // ours, "1.2.5"
    QWidget* window;         // owner of the windows and message boxes
    bool withoutAsking = false;  // --install-update: take "Yes" at once, no "Update Finished." box
  };

  explicit UpdateController(Deps deps, QObject* parent = nullptr);
  ~UpdateController() override;

  // About a second after start: announces a newer version; shows nothing otherwise.
  void startupCheck();
  // "Check For Updates": announces a newer version or says why there is none to install.
  void checkForUpdates();

  TUpgradeInfoForm* infoForm() const { return info_; }
  TUpgradeDownloadForm* downloadForm() const { return download_; }
  bool busy() const { return busy_; }

signals:
  // A check has ended and what it found is shown.
  void checkFinished(int outcome);
  // A download ended (InstallResult::Status) and what it did is shown.
  void downloadFinished(int status);
  // The new version is in place: the program should end and start the new executable.
  void restartRequested();

private:
  void runCheck(bool quiet);
  void showCheck(const UpdateCheck& check, bool quiet);
  void Download();
  void showInstall(const InstallResult& result);
  void message(const QString& text, bool warning, const std::function<void()>& then = {});
  Updater makeUpdater() const;
  // Starts `work` on the worker thread (the last one has ended).
  void startWork(std::function<void()> work);

  Deps deps_;
  TUpgradeInfoForm* info_;
  TUpgradeDownloadForm* download_;
  UpdateInfo last_;  // the announcement and archive URL of the last successful check
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  std::jthread worker_;
};

}  // namespace morvane
