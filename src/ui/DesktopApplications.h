#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace morvane {

// One installed application, from its .desktop file.
struct DesktopApplication {
  QString id;    // the desktop file id ("org.gnome.gedit.desktop", "kde-kate.desktop")
  QString name;  // Name=
  QString exec;  // Exec=, string escapes undone
  QStringList mimeTypes;
};

// The desktop's applications for a file type, as file managers offer them under "Open With":
// the .desktop files of the applications folders of the XDG data folders (an id found in an
// earlier folder hides the later ones) and the mimeapps.list files of the XDG config folders
// (defaults first, added associations, removed ones left out). Files are read as text from
// outside: a line that does not parse is skipped, nothing is run while reading.
class DesktopApplications {
public:
  // `dataFolders`: $XDG_DATA_HOME then $XDG_DATA_DIRS; `configFolders`: $XDG_CONFIG_HOME then
  // $XDG_CONFIG_DIRS.
  DesktopApplications(QStringList dataFolders, QStringList configFolders);
  // The folders of the environment, with the XDG defaults where a variable is unset.
  static DesktopApplications fromEnvironment();

  // Applications for `mimeType`, the default first; entries marked Hidden or that are no
  // Application are left out.
  QList<DesktopApplication> forMimeType(const QString& mimeType) const;

  // The programs to start (each an argument list, program first) to open `paths` with `app`:
  // %f and %u start one program per path, %F and %U pass all; an Exec= without a file code gets
  // the paths appended. Each path is one argument: nothing passes through a shell.
  static QList<QStringList> commandLines(const DesktopApplication& app, const QStringList& paths);
  // Starts them detached; false when one could not be started.
  static bool launch(const DesktopApplication& app, const QStringList& paths);

private:
  QList<DesktopApplication> applications_;
  QStringList configFolders_, dataFolders_;
};

}  // namespace morvane
