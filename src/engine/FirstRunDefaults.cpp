/*
 * Fills in start-up defaults from the settings. A missing file type list is taken from
 * kDefaultFileTypeList and stored. A missing first-run mark is written with the current DOS
 * date-time and reported as firstRun.
 */
#include "engine/FirstRunDefaults.h"

#include "base/DosDateTime.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "index/IndexSettings.h"

namespace morvane {

StartDefaults applyStartDefaults(SettingsFile& settings) {
  StartDefaults d;
  if (auto list = settings.get("GlobalFileTypeList")) {
    d.fileTypes = splitList(*list);
  } else {
    d.fileTypes = splitList(kDefaultFileTypeList);
    settings.set("GlobalFileTypeList", joinList(d.fileTypes));
  }
  if (!settings.get("theFirstTimeRunProgram")) {
    d.firstRun = true;
    settings.set("theFirstTimeRunProgram", std::to_string(nowDosDateTime()));
  }
  return d;
}

}  // namespace morvane
