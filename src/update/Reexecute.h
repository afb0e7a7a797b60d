#pragma once

#include <string>

namespace morvane {

// Replaces the running process by `executable` started with `argv` (argv[0] included, ended by
// nullptr): the restart into an installed update, once everything the old program holds (its
// single-instance lock, the settings, the index) has been let go. Returns only when the exec
// failed, with the reason.
std::string reexecute(const std::string& executable, char** argv);

}  // namespace morvane
