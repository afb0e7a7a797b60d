#pragma once

#include <string>

namespace morvane {

// Where an update goes: the program's folder, and the executable that the archive's
// "Morvane2" replaces.
struct UpdateTarget {
  std::string folder;      // with a trailing "/"
  std::string executable;  // full path

  // The running executable (/proc/self/exe) and its folder; both empty when it cannot be read.
  static UpdateTarget ofRunningProgram();

  // True when the folder cannot take new files (a package installed under /usr): such a
  // program is updated by the system's package manager, never by itself.
  bool managedBySystem() const;
};

// What the check says in place of offering an update to a program the system manages.
inline constexpr const char* kManagedBySystemText =
    "This copy of Morvane is managed by the system: update it with the system's package manager.";

}  // namespace morvane
