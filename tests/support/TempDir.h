#pragma once

#include <string>

namespace morvane::test {

// A fresh folder under the system temporary folder, removed with everything in it at the end
// of its scope. path() ends without "/".
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to path()/name, creating missing folders; returns the full path.
  std::string write(const std::string& name, const std::string& content) const;

private:
  std::string path_;
};

std::string readFile(const std::string& path);

// Runs a shell command line; returns its standard output, and its exit status in `status`.
std::string runCommand(const std::string& commandLine, int* status = nullptr);

// Runs morvane-cli with `args` on a program and data folder inside `home`; standard output and
// error together.
std::string runCli(const TempDir& home, const std::string& args, int* status = nullptr);

// True while process `pid` runs (a zombie no longer does).
bool processAlive(int pid);

// True when the process runs as root; tests that need root skip otherwise.
bool runningAsRoot();

}  // namespace morvane::test
