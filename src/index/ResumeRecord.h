#pragma once

#include <optional>
#include <string>

namespace morvane {

class SettingsFile;

// A paused build found in the resume record at start.
struct PausedBuild {
  bool paused = false;
  std::string path;           // the last file processed
  std::optional<int> gauge;   // from "Progress" when it is a number
  std::string time;           // as recorded
  std::string statusLine;     // "Index Pause at   <time>." CR LF "The last index file : <path>"
};

// Where a paused build continues: section "CurrentIndexFiles" of the settings, holding the
// last file processed (key "CurrentIndexFiles"), the progress percentage (key "Progress", a
// decimal) and the time of the pause as the user's date and time (key "Time"). An empty path
// means no build is paused.
class ResumeRecord {
public:
  explicit ResumeRecord(SettingsFile& settings) : settings_(settings) {}

  // The last file processed by the paused build; empty when there is none.
  std::string pausedPath() const;
  // The record as found; `paused` is false when it names no file.
  PausedBuild read() const;
  // Records a pause after `path`; the progress only when it is known. False when the settings
  // file could not be written.
  bool recordPause(const std::string& path, std::optional<int> percent, const std::string& time);
  // No build is paused any more. False when the settings file could not be written.
  bool clear();
  // Why the last write failed.
  std::string lastError() const;

  // The progress window's status line at the moment of a pause.
  static std::string pauseStatusLine(const std::string& time) { return "Index Pause at " + time; }

private:
  SettingsFile& settings_;
};

}  // namespace morvane
