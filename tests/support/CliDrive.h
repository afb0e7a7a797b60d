#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <string>

namespace morvane::test {

// A temporary folder used as the only catalogued drive of morvane-cli, with the program and
// data folders inside it.
struct CliDrive {
  TempDir dir;
  // The program run: the path of morvane-cli (the front) unless changed.
  std::string program = std::string(MORVANE_BIN_DIR) + "/morvane-cli";
  std::string home() const { return dir.file("home"); }
  std::string data() const { return dir.file("data"); }
  // The command line of `args` on this drive.
  std::string cli(const std::string& args) const;
  // Runs it (behind `prefix`, e.g. a setpriv call); standard output and error together.
  std::string run(const std::string& args, int* status, const std::string& prefix = "") const;
  // Starts it as a process of its own (no shell left in between), output to `log`.
  pid_t spawn(const std::string& args, const std::string& log, const std::string& prefix = "") const;
};

}  // namespace morvane::test
