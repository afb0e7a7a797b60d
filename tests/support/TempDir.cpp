/*
 * POSIX test helpers. TempDir makes a unique folder with mkdtemp and deletes its whole tree when
 * destroyed. The other functions read files, run shell commands or the command-line program with
 * captured output, and check whether a process is alive through /proc.
 */
#include "support/TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvane::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the XXXXXX in place, which is
  // why the template is a writable string.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/morvane-test-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Every error lands in ec and is ignored, so the destructor never throws.
  std::error_code ec;
  // Folders made unreadable by a test must be opened again before they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Adds owner read, write and search permission to each entry so that remove_all can get into
    // folders a test locked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string full = file(name);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // returned.
  std::ofstream(full, std::ios::binary) << content;
  return full;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string runCommand(const std::string& commandLine, int* status) {
  std::string out;
  FILE* p = ::popen(commandLine.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  // Death by a signal reports -1, the same value as a failed popen.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string runCli(const TempDir& home, const std::string& args, int* status) {
  // The pieces are joined unquoted, so the shell splits and expands args; 2>&1 merges standard
  // error into the returned text.
  return runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + home.path() + " --data " +
                        home.path() + "/data " + args + " 2>&1",
                    status);
}

bool processAlive(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat st {};
  // /proc/<pid>/stat reads "pid (name) state ..."; a state of Z right after ") " marks a zombie,
  // which counts as not alive.
  return ::stat(proc.c_str(), &st) == 0 && readFile(proc + "/stat").find(") Z") == std::string::npos;
}

bool runningAsRoot() { return ::geteuid() == 0; }

}  // namespace morvane::test
