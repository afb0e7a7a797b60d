#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morvane::test {

// Runs a shell command line quietly; true when it exits 0.
bool sh(const std::string& command);

// Runs `work` on a thread that has entered network namespace `ns` (a name under /run/netns) and
// waits for it; threads it starts stay in that namespace.
void inNamespace(const std::string& ns, const std::function<void()>& work);

// Starts `argv` in network namespace `ns` (through `ip netns exec`), its output written to
// `outputPath` ("/dev/null" to drop it); returns the child's pid.
int spawnInNamespace(const std::string& ns, const std::string& outputPath, const std::vector<std::string>& argv);

// Test hosts for network tests (root only): a bridge in a namespace of its own and host
// namespaces joined to it by veth pairs, in the 192.0.2.0/24 test range, so no traffic leaves
// the namespaces. Names carry `prefix` and the process id; everything is removed at the end.
class NetnsLab {
public:
  explicit NetnsLab(const std::string& prefix);
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  bool ok() const { return ok_; }
  std::string bridge() const { return prefix_ + "br" + tag_; }
  std::string host(int n) const { return prefix_ + "h" + std::to_string(n) + "-" + tag_; }

  // Adds adapter `dev` with 192.0.2.<last>/24 to host n (creating the host on first use).
  bool addAdapter(int n, const std::string& dev, int last);
  bool setLink(int n, const std::string& dev, bool up);

private:
  std::string prefix_;
  std::string tag_;
  bool ok_ = false;
  std::vector<std::string> hosts_;
};

}  // namespace morvane::test
