#pragma once

#include <QStringList>

class QClipboard;
class QMimeData;

namespace morvane {

// Files on the clipboard in the forms Linux file managers paste: text/uri-list (every file
// manager, and drops), x-special/gnome-copied-files ("copy" or "cut", then one file URI a line:
// GNOME Files, Nemo, Caja, Thunar, PCManFM), application/x-kde-cutselection ("1" for cut:
// Dolphin) and the paths as plain text for editors and terminals.
QMimeData* fileClipboardData(const QStringList& paths, bool cut);
// Replaces the clipboard's content with `paths` for copying or (cut) moving.
void putFilesOnClipboard(QClipboard& clipboard, const QStringList& paths, bool cut);

}  // namespace morvane
