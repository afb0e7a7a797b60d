#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace morvane::lan {

// This computer as its peers see it: `MyPcName`, `MyIp`, the machine id sent as HardCode, and
// `MyStatus`. Written on the LAN thread, read from any thread.
class LocalIdentity {
public:
  void set(std::string pcName, std::string ip, std::string machineId);
  void setIp(std::string ip);

  std::string MyIp() const;
  std::string MyPcName() const;
  std::string MachineId() const;

  int MyStatus() const { return status_.load(); }
  void setMyStatus(int status) { status_ = status; }

private:
  mutable std::mutex mutex_;
  std::string ip_, pcName_, machineId_;
  std::atomic<int> status_{2};
};

}  // namespace morvane::lan
