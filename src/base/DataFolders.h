#pragma once

#include <string>

namespace morvane {

// Where the program keeps its files. The program folder holds "Setting.ini", "DebugLog.txt",
// "IndexPath.txt", "p1.dat" and "p2.dat"; the application-data folder holds the word index,
// share lists, received files and logs below "Morvane".
//
// Folder paths returned here end with "/" except getAppDataPath and getReceivePath, which
// have none (the receive folder lies beside the product folder, not inside it).
class DataFolders {
public:
  // Explicit roots, as tests and `--home` / `--data` give them. Both are created when missing.
  DataFolders(std::string programFolder, std::string appDataFolder);

  // The roots of a normal run: $MORVANE_HOME, else the executable's folder when it already
  // holds a "Setting.ini" (portable use), else $XDG_CONFIG_HOME/Morvane (~/.config/Morvane);
  // $MORVANE_DATA, else $XDG_DATA_HOME (~/.local/share). Empty overrides mean "not given".
  static DataFolders fromEnvironment(const std::string& homeOverride = {},
                                     const std::string& dataOverride = {});

  // The program folder, with a trailing "/".
  const std::string& programFolder() const { return programFolder_; }
  std::string settingsFilePath() const { return programFolder_ + "Setting.ini"; }
  std::string debugLogPath() const { return programFolder_ + "DebugLog.txt"; }

  std::string getAppDataPath() const { return appData_; }
  std::string wordIndexPath() const { return appData_ + "/Morvane/WordIndex/"; }
  std::string fileIndexPath() const { return appData_ + "/Morvane/FileIndex/"; }
  // These four create the folder (and its parents) on each call when it is missing; a folder
  // that cannot be created still has its path returned.
  std::string getViewFileTempPath() const;
  std::string getShareSettingPath() const;
  std::string getReceiveLogPath() const;
  std::string getReceivePath() const;

private:
  std::string programFolder_;
  std::string appData_;
};

// Creates `path` and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

}  // namespace morvane
