/*
 * Works out and creates the program and application-data folders. fromEnvironment picks each root
 * from an override, an environment variable or a home-based default and passes both to the
 * constructor, which normalises their trailing slashes and creates them. The per-purpose getters
 * build paths under the application-data root, some creating their folder on each call.
 */
#include "base/DataFolders.h"

#include "base/ExecutablePath.h"
#include "base/PathText.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace morvane {
namespace {

std::string env(const char* name) {
  // An unset variable and a set but empty one both come back empty, so both count as not given.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string userHome() {
  std::string home = env("HOME");
  return home.empty() ? std::string("/tmp") : home;
}

std::string executableFolder() {
  const std::string exe = runningExecutable();
  return exe.empty() ? exe : exe.substr(0, exe.rfind('/'));
}

std::string ensured(const std::string& path) {
  // A trailing slash is dropped before creation, and the path is returned as given whether or not
  // creation worked.
  makeFolders(withoutTrailingSlash(path));
  return path;
}

}  // namespace

bool makeFolders(const std::string& path) {
  std::error_code ec;
  // The error_code overloads report failure instead of throwing, and success is judged by whether
  // a directory exists afterwards.
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

DataFolders::DataFolders(std::string programFolder, std::string appDataFolder)
    : programFolder_(withTrailingSlash(std::move(programFolder))),
      appData_(withoutTrailingSlash(std::move(appDataFolder))) {
  makeFolders(programFolder_);
  makeFolders(appData_);
}

DataFolders DataFolders::fromEnvironment(const std::string& homeOverride,
                                         const std::string& dataOverride) {
  std::string home = homeOverride.empty() ? env("MORVANE_HOME") : homeOverride;
  if (home.empty()) {
    std::string exeFolder = executableFolder();
    std::error_code ec;
    if (!exeFolder.empty() && std::filesystem::exists(exeFolder + "/Setting.ini", ec)) {
      home = exeFolder;
    } else {
      std::string config = env("XDG_CONFIG_HOME");
      if (config.empty()) config = userHome() + "/.config";
      home = config + "/Morvane";
    }
  }
  std::string data = dataOverride.empty() ? env("MORVANE_DATA") : dataOverride;
  if (data.empty()) data = env("XDG_DATA_HOME");
  if (data.empty()) data = userHome() + "/.local/share";
  return DataFolders(home, data);
}

std::string DataFolders::getViewFileTempPath() const {
  return ensured(appData_ + "/Morvane/ViewFileTempPath/");
}
std::string DataFolders::getShareSettingPath() const {
  return ensured(appData_ + "/Morvane/ShareSetting/");
}
std::string DataFolders::getReceiveLogPath() const {
  return ensured(appData_ + "/Morvane/ReceiveLog/");
}
std::string DataFolders::getReceivePath() const { return ensured(appData_ + "/MorvaneRecieve"); }

}  // namespace morvane
