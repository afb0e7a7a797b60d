/*
 * Restores and saves the main window's sizes. restore() sizes the window at once but only
 * remembers the viewer height. applyPanelSizes() later uses that height, with the LAN width from a
 * separate layout file, once the splitters have real sizes. save() writes all four back,
 * unclamped.
 */
#include "app/MainWindowLayout.h"

#include "base/SettingsFile.h"
#include "base/Text.h"

#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace morvane {
namespace {

// A stored size: a decimal integer above zero, or nothing (a bad value leaves the design size).
std::optional<int> storedSize(const SettingsFile& settings, const std::string& key) {
  const auto text = settings.get(key);
  if (!text) return std::nullopt;
  const auto value = parseDecimal<int>(*text);
  // Zero or negative counts as missing, so "0" keeps the design size just as an absent key does.
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

}  // namespace

MainWindowLayout::MainWindowLayout(SettingsFile& settings, std::string programFolder, Parts parts)
    : settings_(settings), programFolder_(std::move(programFolder)), parts_(parts) {}

std::string MainWindowLayout::layoutFile() const { return programFolder_ + "FormLayout.ini"; }

void MainWindowLayout::restore() {
  QWidget* window = parts_.window;
  if (auto w = storedSize(settings_, "MainFormWidth")) window->resize(*w, window->height());
  if (auto h = storedSize(settings_, "MainFormHeight")) window->resize(window->width(), *h);
  storedViewerHeight_ = storedSize(settings_, "Panel1Height");
}

void MainWindowLayout::applyPanelSizes() {
  QSplitter* viewerSplitter = parts_.viewerSplitter;
  const int total = viewerSplitter->height();
  // A stored 300 becomes 250; with nothing stored, the panel's current height is clamped instead.
  const int viewer =
      std::clamp(storedViewerHeight_.value_or(parts_.viewerPanel->height()), kViewerPanelMin, kViewerPanelMax);
  // The results get what is left: total 700, viewer 250 and handle 5 give {445, 250}, floored at 0
  // on a small splitter.
  viewerSplitter->setSizes({std::max(0, total - viewer - viewerSplitter->handleWidth()), viewer});
  SettingsFile layout(layoutFile());
  // With no stored width, the LAN splitter keeps its design sizes.
  if (auto w = storedSize(layout, "Panel2Width")) {
    QSplitter* lanSplitter = parts_.lanSplitter;
    const int lan = std::clamp(*w, kLanPanelMin, kLanPanelMax);
    lanSplitter->setSizes({std::max(0, lanSplitter->width() - lan - lanSplitter->handleWidth()), lan});
  }
}

void MainWindowLayout::save() {
  settings_.set("MainFormWidth", std::to_string(parts_.window->width()));
  settings_.set("MainFormHeight", std::to_string(parts_.window->height()));
  settings_.set("Panel1Height", std::to_string(parts_.viewerPanel->height()));
  SettingsFile layout(layoutFile());
  layout.set("Panel2Width", std::to_string(parts_.lanPanel->width()));
}

}  // namespace morvane
