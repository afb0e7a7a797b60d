#pragma once

#include "support/NetnsLab.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace morvane::test {

// Runs `work` on a thread that has entered network namespace `ns`; threads it starts stay there.
void inNamespace(const std::string& ns, const std::function<void()>& work);

// A bare socket on the LAN port of host `n` of a lab: it sends hand-made messages (forgeries,
// requests naming other hosts) and hears what comes to that host.
class HostSocket {
public:
  HostSocket(NetnsLab& lab, int n);
  ~HostSocket();
  HostSocket(const HostSocket&) = delete;
  HostSocket& operator=(const HostSocket&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Sends `message` to `to`, with HardcodeAndPcName and ExactTime added as a peer adds them.
  void send(const std::string& to, std::string message);
  // The messages holding `command` heard within `window`.
  std::vector<std::string> heard(const std::string& command, std::chrono::milliseconds window);

private:
  int fd_ = -1;
  long clock_ = 0;
};

}  // namespace morvane::test
