#pragma once

#include <QIcon>

namespace morvane {

enum class ToolbarPicture { FileName, Content, Indexer, Share, FileGet, Help, Exit, Program };

// The 40x40 picture of a toolbar button: the desktop theme's icon when it has one, otherwise a
// picture drawn here, so the toolbar never shows blank buttons.
QIcon toolbarPicture(ToolbarPicture which);

// The program's own icon at `size` x `size` pixels (a page under a magnifier on a light tile),
// drawn without the desktop theme: the installed hicolor icons are made from it.
QImage programIcon(int size);

}  // namespace morvane
