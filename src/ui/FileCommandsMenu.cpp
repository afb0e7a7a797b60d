/*
 * Builds the context menu for selected results. Paths that no longer exist are dropped first, and
 * each action captures the remaining paths and calls the matching FileCommands callback when
 * triggered. The menu is parented to the given widget, and every action is parented to the menu.
 */
#include "ui/FileCommandsMenu.h"

#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>

namespace morvane {

QStringList existingPaths(const QStringList& selected) {
  QStringList out;
  for (const QString& path : selected) {
    const QFileInfo info(path);
    // Any other path, such as one removed since it was found, is left out.
    if (info.isFile() || info.isDir()) out << path;
  }
  return out;
}

QMenu* buildFileCommandsMenu(QWidget* parent, const QStringList& selected, const DesktopApplications& applications,
                             const FileCommands& c) {
  const QStringList paths = existingPaths(selected);
  if (paths.isEmpty()) return nullptr;
  auto* menu = new QMenu(parent);
  menu->setProperty("paths", paths);
  const bool one = paths.size() == 1;
  // The commands and paths are copied into each lambda, so the actions still work after `c` and
  // `selected` are gone.
  menu->addAction(one ? QStringLiteral("Open File") : QStringLiteral("Open"), menu, [c, paths] { c.open(paths); });
  menu->addAction(QStringLiteral("Open Folder"), menu,
                  [c, paths] { c.showInFolder(paths); });

  // "Open With" lists what handles every selected path's type; mixed types offer nothing.
  QMimeDatabase types;
  QString type;
  for (const QString& p : paths) {
    const QString t = types.mimeTypeForFile(p).name();
    // The first type that differs clears `type` and ends the loop. A .txt file with a .png file
    // leaves Open With empty and disabled.
    if (!type.isEmpty() && t != type) {
      type.clear();
      break;
    }
    type = t;
  }
  QMenu* with = menu->addMenu(QStringLiteral("Open With"));
  for (const DesktopApplication& app : type.isEmpty() ? QList<DesktopApplication>{} : applications.forMimeType(type))
    with->addAction(app.name, menu, [c, app, paths] { c.openWith(app, paths); });
  with->setEnabled(!with->isEmpty());

  menu->addSeparator();
  menu->addAction(QStringLiteral("Copy"), menu, [c, paths] { c.toClipboard(paths, false); });
  menu->addAction(QStringLiteral("Cut"), menu, [c, paths] { c.toClipboard(paths, true); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Move to Trash"), menu, [c, paths] { c.moveToTrash(paths); });
  // An empty std::function leaves the item out.
  if (c.properties) {
    menu->addSeparator();
    menu->addAction(QStringLiteral("Properties"), menu, [c, paths] { c.properties(paths); });
  }
  return menu;
}

}  // namespace morvane
