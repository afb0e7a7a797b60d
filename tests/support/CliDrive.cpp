/*
 * Builds morvane-cli command lines that point home, data and the only drive into a temporary
 * folder. run captures stdout and stderr together, and spawn starts the program as its own
 * process.
 */
#include "support/CliDrive.h"

#include <unistd.h>

namespace morvane::test {

std::string CliDrive::cli(const std::string& args) const {
  return program + " --home " + home() + " --data " + data() + " --drive " +
         dir.path() + " " + args;
}

std::string CliDrive::run(const std::string& args, int* status, const std::string& prefix) const {
  return runCommand(prefix + cli(args) + " 2>&1", status);
}

pid_t CliDrive::spawn(const std::string& args, const std::string& log, const std::string& prefix) const {
  const std::string line = "exec " + prefix + cli(args) + " > " + log + " 2>&1";
  // A failed fork returns -1 to the caller.
  const pid_t pid = ::fork();
  // The child runs sh -c. Because the line starts with exec, the shell replaces itself with the
  // program, and the returned pid is the program's. If execl fails, the child exits with 127.
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

}  // namespace morvane::test
