#pragma once

#include <QString>

namespace morvane {

// The session's start entry "Quendel" (`<config>/autostart/Quendel.desktop`, config being
// $XDG_CONFIG_HOME or ~/.config). At every start its Exec= is written again as this program's
// executable, so that a moved or updated program still starts with the session. Nothing here
// creates or removes the entry.
enum class AutostartRefresh {
  Absent,     // no entry: nothing done
  Rewritten,  // Exec= now names the executable (also when it already did)
  Failed,     // the entry is there but could not be read or written: "Fail to set"
};
AutostartRefresh refreshAutostartEntry(const QString& configFolder, const QString& executable);

// $XDG_CONFIG_HOME, or ~/.config where it is unset.
QString userConfigFolder();

// `path` as one word of an Exec= value: quoted where it holds anything but plain path
// characters, with the quoting and string escapes of desktop entries and % doubled.
QString execWord(const QString& path);

}  // namespace morvane
