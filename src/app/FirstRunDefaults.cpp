/*
 * Splits and joins "|" lists and applies the two start-up settings, writing back only keys that
 * were absent.
 */
#include "app/FirstRunDefaults.h"

#include "app/DosDateTime.h"
#include "app/SettingsFile.h"

namespace morvane {

std::vector<std::string> splitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  // Using <= lets the piece after the last separator count. For example, "a||b|" gives {"a","b"}
  // and "" gives nothing.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::string joinList(const std::vector<std::string>& items, char separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

StartDefaults applyStartDefaults(SettingsFile& settings) {
  StartDefaults d;
  if (auto list = settings.get("GlobalFileTypeList")) {
    d.fileTypes = splitList(*list);
  } else {
    d.fileTypes = splitList(kDefaultFileTypeList);
    settings.set("GlobalFileTypeList", joinList(d.fileTypes));
  }
  // Once the key is present it is never rewritten, so it keeps the first run's time.
  if (!settings.get("theFirstTimeRunProgram")) {
    d.firstRun = true;
    settings.set("theFirstTimeRunProgram", std::to_string(nowDosDateTime()));
  }
  return d;
}

}  // namespace morvane
