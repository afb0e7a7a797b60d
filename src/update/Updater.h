#pragma once

#include "update/HttpGet.h"
#include "update/UpdateInfo.h"
#include "update/UpdateSource.h"
#include "update/UpdateTarget.h"

#include <atomic>
#include <string>
#include <vector>

namespace morvane {

struct UpdateCheck {
  enum Outcome {
    NewerVersion,     // `info` announces a newer version
    NewestVersion,    // the server offers nothing newer
    Off,              // "UpdateServer" is empty: nothing was asked
    ManagedBySystem,  // the program's folder is not ours to write: nothing was asked
    Failed,           // no answer, an error answer, or an answer without its values
  };
  Outcome outcome = Failed;
  UpdateInfo info;
  std::string error;
};

struct InstallResult {
  enum Status { Installed, Cancelled, Failed };
  Status status = Failed;
  std::string error;
  // "Update.zip" first, then the unpacked files; empty when a failure changed nothing.
  std::vector<std::string> written;
};

// The update steps of one program: ask the server, fetch and check the archive, unpack it.
// Every step blocks its thread; the windows run them on a worker thread.
class Updater {
public:
  Updater(UpdateSource source, UpdateTarget target, std::string currentVersion);

  const UpdateTarget& target() const { return target_; }

  // Fetches "Update.inf". NewerVersion only for a version numerically newer than ours. Setting
  // `*cancel` ends the request early (Failed).
  UpdateCheck GetUpdateInfo(const std::atomic<bool>* cancel = nullptr) const;

  // Downloads `archiveUrl` and its signature (archiveUrl + ".sig"), checks the signature with
  // the source's key and every entry name, and only then keeps the archive as "Update.zip" in
  // `folder` (made when missing) and unpacks it there. With `replaceExecutable` the archive must hold "Morvane2",
  // which then replaces the target's executable by a rename. A refusal or a failure before the
  // unpacking writes nothing; Cancelled writes nothing.
  InstallResult Download(const std::string& archiveUrl, const std::string& folder, bool replaceExecutable,
                         const HttpProgress& progress, const std::atomic<bool>& cancel) const;

private:
  UpdateSource source_;
  UpdateTarget target_;
  std::string currentVersion_;
};

// The name of the new executable inside an update archive.
inline constexpr const char* kNewExecutableName = "Morvane2";

}  // namespace morvane
