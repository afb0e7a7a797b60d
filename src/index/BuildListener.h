#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// Where a builder status text goes: the main window's status panel 1, the progress window's
// status bar, or the progress window's status line.
enum class BuildTextTarget { MainStatus, WindowStatus, StatusLine };

// Progress of one file: current is the 0-based position in the file list, total the number of
// files minus one; gauge is the rounded percentage, absent when total is 0.
struct BuildProgress {
  int64_t current = 0;
  int64_t total = 0;
  std::string path;
  std::optional<int> gauge;
  std::string mainText;    // "      Indexing     12/40 files indexed"
  std::string windowText;  // "12/40 files indexed"
};

// What the builder reports, called on the builder's threads; the calls for progress and
// matches are synchronous (the builder waits for them), so a window must post, not block on,
// its own thread. Every function has an empty default.
class BuildListener {
public:
  virtual ~BuildListener() = default;
  virtual void buildText(BuildTextTarget, const std::string&) {}
  virtual void pauseEnabled(bool) {}
  virtual void gauge(int) {}
  virtual void buildProgress(const BuildProgress&) {}
  // A file of the running pass holds every search-box word (the last one as a prefix).
  virtual void buildMatch(const FileDataRecord&) {}
  // The pass ended as a pause; the resume record is written (when the save succeeded).
  virtual void buildPaused() {}
  // The pass ended (finished or stopped); the record is cleared.
  virtual void buildComplete() {}
  // Stop was pressed while the build waited for the catalogue: nothing was replaced.
  virtual void buildCanceled() {}
  // The index of the pass that ended could not be stored (the reason); the stored index is
  // still the previous one, and the save is tried again.
  virtual void buildSaveFailed(const std::string&) {}
};

// 100 * current / total rounded to the nearest integer, halves to even; nullopt when total
// is not positive.
std::optional<int> progressPercent(int64_t current, int64_t total);

// The local date and time in the user's short-date and long-time form.
std::string localDateTimeText();

}  // namespace morvane
