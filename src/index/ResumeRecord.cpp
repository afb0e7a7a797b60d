/*
 * Stores the resume record in one settings section whose path key has the section's own name.
 * recordPause writes the path, the optional progress and the time. clear empties only the path,
 * which alone marks that no pause exists.
 */
#include "index/ResumeRecord.h"

#include "base/SettingsFile.h"
#include "base/Text.h"

namespace morvane {
namespace {

constexpr const char* kSection = "CurrentIndexFiles";

}  // namespace

std::string ResumeRecord::pausedPath() const { return settings_.read(kSection, kSection).value_or(""); }

PausedBuild ResumeRecord::read() const {
  PausedBuild out;
  out.path = pausedPath();
  if (out.path.empty()) return out;
  out.paused = true;
  out.time = settings_.read(kSection, "Time").value_or("");
  if (auto progress = settings_.read(kSection, "Progress"))
    if (auto v = parseDecimal<int>(*progress)) out.gauge = *v;
  out.statusLine = "Index Pause at   " + out.time + ".\r\nThe last index file : " + out.path;
  return out;
}

bool ResumeRecord::recordPause(const std::string& path, std::optional<int> percent, const std::string& time) {
  // Every write is attempted even after one fails, because each call comes before "&& written".
  // The result is false if any write failed.
  bool written = settings_.write(kSection, kSection, path);
  if (percent) written = settings_.write(kSection, "Progress", std::to_string(*percent)) && written;
  return settings_.write(kSection, "Time", time) && written;
}

bool ResumeRecord::clear() { return settings_.write(kSection, kSection, ""); }

std::string ResumeRecord::lastError() const { return settings_.lastError(); }

}  // namespace morvane
