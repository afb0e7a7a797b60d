/*
 * Loads the monitoring switch, writing "YES" back when the setting is absent so the settings then
 * show the default.
 */
#include "changes/MonitorSwitch.h"

namespace morvane {

void readMonitorFilesChange(SettingsFile& settings, RunState& state) {
  auto value = settings.get("monitorFilesChange");
  if (!value) {
    settings.set("monitorFilesChange", "YES");
    state.ChangeMonitoringOn = true;
    return;
  }
  state.ChangeMonitoringOn = *value != "NO";
}

}  // namespace morvane
