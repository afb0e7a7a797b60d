#pragma once

#include <optional>
#include <string>

class QSplitter;
class QWidget;

namespace morvane {

class SettingsFile;

// The main window's sizes kept from one run to the next: the window's width and height and the
// viewer panel's height in "Setting.ini" (keys "MainFormWidth", "MainFormHeight",
// "Panel1Height"), the LAN panel's width in "FormLayout.ini" in the program folder (key
// "Panel2Width", in the settings file's form). A stored size that is not a decimal number above
// zero leaves the design size.
class MainWindowLayout {
public:
  // The panels' bounds; a stored size outside them is brought inside.
  static constexpr int kLanPanelMin = 90, kLanPanelMax = 200;
  static constexpr int kViewerPanelMin = 90, kViewerPanelMax = 250;

  struct Parts {
    QWidget* window;
    QSplitter* lanSplitter;  // the results beside the LAN panel
    QWidget* lanPanel;
    QSplitter* viewerSplitter;  // the results and the LAN panel over the viewer panel
    QWidget* viewerPanel;
  };

  MainWindowLayout(SettingsFile& settings, std::string programFolder, Parts parts);

  // Gives the window its stored width and height and reads the viewer panel's height.
  void restore();
  // Sizes the panels once the window is first shown, when the splitters have their sizes.
  void applyPanelSizes();
  // Writes the window's and the panels' sizes (at exit).
  void save();

private:
  std::string layoutFile() const;

  SettingsFile& settings_;
  std::string programFolder_;
  Parts parts_;
  std::optional<int> storedViewerHeight_;
};

}  // namespace morvane
