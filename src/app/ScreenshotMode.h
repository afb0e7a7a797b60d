#pragma once

#include <QString>

namespace morvane {

class Engine;
class TMainForm;

// What a --screenshot run pictures.
struct ScreenshotRequest {
  QString file;          // where the picture is saved
  QString window;        // main, share, settings or indexing; anything else is the main window
  QString query;         // main window: typed into the search box first
  bool content = false;  // main window: a content search
  int select = -1;       // main window: this result row (0-based) is selected so both viewers
                         // fill; a second picture, of the "  Full-text Content" tab, is saved
                         // beside `file` with "-fulltext" before its extension
};

// Once the asked-for window is ready, saves a picture of it and ends the event loop (exit
// status 0 when the picture was saved). Nothing is started here: `window` runs as it always does.
void startScreenshot(Engine& engine, TMainForm& window, const ScreenshotRequest& request);

}  // namespace morvane
