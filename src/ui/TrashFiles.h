#pragma once

#include <QString>
#include <QStringList>

namespace morvane {

// Moves each path to the freedesktop trash (the home trash, or the trash at the top of the
// file system that holds it, as the trash rules choose), with its info/*.trashinfo record so
// that a file manager can restore it. Never deletes for good: a path that cannot be trashed
// stays where it is. Returns one line per path that failed ("path: reason"); empty when all
// went.
QStringList moveToTrash(const QStringList& paths);

}  // namespace morvane
