#pragma once

#include <QString>
#include <QStringList>

namespace morvane {

// Opens a file or folder with the desktop's handler for it.
bool openWithDesktop(const QString& path);
// Shows the folder holding `path` with the item selected (the file manager's ShowItems),
// or, where no file manager answers, opens the folder.
bool openContainingFolder(const QString& path);
// The same for several paths at once (one ShowItems call; without a file manager, each folder
// once).
bool showItemsInFolders(const QStringList& paths);
// True when a file manager on the session bus can show a properties window
// (org.freedesktop.FileManager1, running or activatable).
bool fileManagerOffersProperties();
// Asks it to show the properties of `paths` (ShowItemProperties).
bool showItemProperties(const QStringList& paths);

}  // namespace morvane
