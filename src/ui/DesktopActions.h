#pragma once

#include <QString>

namespace morvane {

// Opens a file or folder with the desktop's handler for it.
bool openWithDesktop(const QString& path);
// Shows the folder holding `path` with the item selected (the file manager's ShowItems),
// or, where no file manager answers, opens the folder.
bool openContainingFolder(const QString& path);

}  // namespace morvane
