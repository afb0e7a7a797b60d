#pragma once

#include <string>

namespace morvane {

// The text of "tmp3.bat" that swaps in a Windows build's new executable: it ends the running
// program, deletes "Morvane.exe" until it is gone, renames "Morvane2.exe" to it until the
// rename has happened, starts it and deletes itself. `programFolder` is the Windows folder with
// its trailing backslash; nine lines, each ended by CR LF. The Linux program needs no batch:
// it renames and re-executes itself (Reexecute.h).
std::string restartBatchText(const std::string& programFolder);

}  // namespace morvane
