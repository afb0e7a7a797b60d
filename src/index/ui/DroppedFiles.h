#pragma once

#include <QStringList>

class QWidget;

namespace morvane {

class ChangeMonitor;

// Files dropped on the main window: each existing file of a type the index reads is added to
// the index after the user answers OK to "Add file to index?"; a file the index holds already
// gives "File already indexed". Folders and other types are passed over.
void addDroppedFilesToIndex(QWidget* parent, ChangeMonitor& monitor, const QStringList& paths);

}  // namespace morvane
