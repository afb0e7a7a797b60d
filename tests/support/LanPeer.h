#pragma once

#include "base/DataFolders.h"
#include "base/DebugLog.h"
#include "base/RunState.h"
#include "base/SettingsFile.h"
#include "lan/LanService.h"
#include "support/TempDir.h"

namespace morvane::test {

// One LAN peer without an engine: its settings, folders, debug log and run state in a fresh
// temporary folder, and the LanService built on them. The options are applied and the program
// counts as running; start() is left to the test, which may have to call it inside a network
// namespace. The machine id is read from a file of its own, so peers in one process differ.
class LanPeer {
public:
  explicit LanPeer(lan::LanOptions options);
  // As the program ends: receiving stops first, then the service.
  ~LanPeer();
  LanPeer(const LanPeer&) = delete;
  LanPeer& operator=(const LanPeer&) = delete;

  lan::LanService& lan() { return lan_; }
  const TempDir& dir() const { return dir_; }
  RunState& state() { return state_; }
  SettingsFile& settings() { return settings_; }
  DataFolders& folders() { return folders_; }
  DebugLog& log() { return log_; }

private:
  TempDir dir_;
  RunState state_;
  DataFolders folders_;
  SettingsFile settings_;
  DebugLog log_;
  lan::LanService lan_;
};

}  // namespace morvane::test
