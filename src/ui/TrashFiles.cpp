#include "ui/TrashFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace morvane {

QStringList moveToTrash(const QStringList& paths) {
  // The home trash lies in the data home, which a fresh account may not have yet; Qt makes
  // only the Trash folder itself.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QStringList failed;
  for (const QString& path : paths) {
    // QFile::moveToTrash follows the freedesktop trash rules (home trash on the home's file
    // system, $topdir/.Trash/$uid or $topdir/.Trash-$uid elsewhere) and writes the info record
    // before it moves the file; it falls back to no permanent delete.
    QFile file(path);
    if (!file.moveToTrash()) failed << path + QStringLiteral(": ") + file.errorString();
  }
  return failed;
}

}  // namespace morvane
