#pragma once

#include "ui/DesktopApplications.h"

#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace morvane {

// What the result list's context menu does with the paths it was built for.
struct FileCommands {
  std::function<void(const QStringList&)> open;          // each with its default application
  std::function<void(const QStringList&)> showInFolder;  // the folder, the items selected
  std::function<void(const DesktopApplication&, const QStringList&)> openWith;
  std::function<void(const QStringList&, bool cut)> toClipboard;
  std::function<void(const QStringList&)> moveToTrash;
  std::function<void(const QStringList&)> properties;  // empty: the file manager offers none
};

// The paths of `selected` that still exist as a file or folder, in their order.
QStringList existingPaths(const QStringList& selected);

// The context menu for the selected results that still exist (null when none does): with one
// path "Open File" and "Open Folder" first, with several "Open" and "Open Folder"; then
// "Open With" (the applications for the paths' common type), "Copy", "Cut", "Move to Trash"
// and, where offered, "Properties". The menu's "paths" property holds the paths it acts on.
QMenu* buildFileCommandsMenu(QWidget* parent, const QStringList& selected, const DesktopApplications& applications,
                             const FileCommands& commands);

}  // namespace morvane
