/*
 * Members are built in declaration order, so the temporary folder exists before the folders,
 * settings and log placed in it, and the service comes last.
 */
#include "support/LanPeer.h"

namespace morvane::test {

LanPeer::LanPeer(lan::LanOptions options)
    : folders_(dir_.path() + "/home", dir_.path() + "/data"),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      lan_(lan::LanDeps{settings_, folders_, log_, state_}) {
  options.machineIdFile = dir_.write("machine-id", "machine of " + options.pcName + "\n");
  lan_.configure(options);
  state_.ProgramRunning = true;
}

LanPeer::~LanPeer() {
  state_.ProgramRunning = false;
  lan_.stop();
}

}  // namespace morvane::test
