/*
 * Drives one update. GetUpdateInfo asks the server and compares versions. Download fetches the
 * archive and its signature, checks both in memory, then writes "Update.zip", unpacks it and
 * optionally renames "Morvane2" over the running executable. All refusals come before the first
 * write, so only unpacking or the final rename can fail after files changed.
 */
#include "update/Updater.h"

#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "base/PathText.h"
#include "update/DottedVersion.h"
#include "update/UnzipFile.h"
#include "update/UpdateSignature.h"

#include <sys/stat.h>

#include <algorithm>

namespace morvane {
namespace {

// 1 MiB for "Update.inf", 512 MiB for the archive.
constexpr size_t kMaxInfoBytes = 1 << 20;
constexpr size_t kMaxArchiveBytes = size_t(512) << 20;

// Status stays at its default, Failed.
InstallResult failed(std::string error) {
  InstallResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

Updater::Updater(UpdateSource source, UpdateTarget target, std::string currentVersion)
    : source_(std::move(source)), target_(std::move(target)), currentVersion_(std::move(currentVersion)) {}

UpdateCheck Updater::GetUpdateInfo(const std::atomic<bool>* cancel) const {
  UpdateCheck check;
  // Both the Off and the ManagedBySystem cases return before any network request.
  if (!source_.enabled()) {
    check.outcome = UpdateCheck::Off;
    return check;
  }
  if (target_.managedBySystem()) {
    check.outcome = UpdateCheck::ManagedBySystem;
    return check;
  }
  const HttpReply reply = httpGet(source_.infoUrl(), kMaxInfoBytes, {}, cancel);
  if (reply.status != HttpReply::Ok) {
    check.error = reply.error;
    return check;
  }
  auto info = parseUpdateInfo(reply.body);
  if (!info) {
    check.error = "the answer of " + source_.infoUrl() + " lacks the version, the message or the URL";
    return check;
  }
  // A value that is not a version is reported as an error, not quietly taken as "not newer".
  if (!parseDottedVersion(info->version)) {
    check.error = "the update server names no version number (\"" + info->version + "\")";
    return check;
  }
  check.outcome = isNewerVersion(info->version, currentVersion_) ? UpdateCheck::NewerVersion : UpdateCheck::NewestVersion;
  check.info = std::move(*info);
  return check;
}

InstallResult Updater::Download(const std::string& archiveUrl, const std::string& folder, bool replaceExecutable,
                                const HttpProgress& progress, const std::atomic<bool>& cancel) const {
  // Decoding the key first means a bad setting fails before anything is downloaded.
  const auto key = decodeUpdatePublicKey(source_.publicKey);
  if (!key) return failed("\"UpdatePublicKey\" in the settings is not a base64 Ed25519 key of 32 bytes");
  HttpReply archive = httpGet(archiveUrl, kMaxArchiveBytes, progress, &cancel);
  if (archive.status == HttpReply::Cancelled) {
    InstallResult result;
    result.status = InstallResult::Cancelled;
    return result;
  }
  if (archive.status != HttpReply::Ok) return failed("the download failed: " + archive.error);
  // A valid signature is 64 bytes, so a 4096-byte cap leaves room yet stops a large answer.
  const HttpReply signature = httpGet(archiveUrl + ".sig", 4096, {}, &cancel);
  if (signature.status != HttpReply::Ok)
    return failed("the archive's signature could not be fetched: " + signature.error);
  if (!verifyArchiveSignature(archive.body, signature.body, *key))
    return failed("the archive is not signed by the key in \"UpdatePublicKey\"");
  // Last check for cancellation: after this point, files are written.
  if (cancel.load()) {
    InstallResult result;
    result.status = InstallResult::Cancelled;
    return result;
  }

  const std::string dir = withTrailingSlash(folder);
  // The in-memory check refuses the archive before "Update.zip" reaches the disk.
  const UnzipResult entries = inspectArchive(archive.body, dir);
  if (!entries.ok) return failed("the archive was refused: " + entries.error);
  // written holds entry names here, so "Morvane2" must sit at the archive's top level.
  if (replaceExecutable &&
      std::find(entries.written.begin(), entries.written.end(), kNewExecutableName) == entries.written.end())
    return failed(std::string("the archive holds no \"") + kNewExecutableName + "\"");

  InstallResult result;
  const std::string zipPath = dir + "Update.zip";
  if (!makeFolders(dir) || !writeFileAtomically(zipPath, archive.body)) return failed("cannot write " + zipPath);
  result.written.push_back(zipPath);
  UnzipResult unpacked = UnzipFile(zipPath, dir);
  // The status stays Failed, but written already lists "Update.zip", which stays on disk.
  if (!unpacked.ok) {
    result.error = "the archive could not be unpacked: " + unpacked.error;
    return result;
  }
  result.written.insert(result.written.end(), unpacked.written.begin(), unpacked.written.end());
  if (replaceExecutable) {
    const std::string fresh = dir + kNewExecutableName;
    // rename replaces the executable in one step and needs the folder and the executable on one
    // file system; the running process keeps the file it started from.
    if (::chmod(fresh.c_str(), 0755) != 0 || ::rename(fresh.c_str(), target_.executable.c_str()) != 0) {
      result.error = "cannot put " + fresh + " in place of " + target_.executable;
      return result;
    }
  }
  result.status = InstallResult::Installed;
  return result;
}

}  // namespace morvane
