#pragma once

#include "base/RunState.h"
#include "base/SettingsFile.h"

namespace morvane {

// Reads the switch "monitorFilesChange" into state.ChangeMonitoringOn: missing writes "YES" and
// turns monitoring on, exactly "NO" turns it off, any other value turns it on.
void readMonitorFilesChange(SettingsFile& settings, RunState& state);

}  // namespace morvane
