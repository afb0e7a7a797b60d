/*
 * Holds this computer's name, IP and machine id under a mutex, and its status in an atomic, so
 * that the LAN thread can write them while other threads read them.
 */
#include "lan/LocalIdentity.h"

namespace morvane::lan {

void LocalIdentity::set(std::string pcName, std::string ip, std::string machineId) {
  std::lock_guard lock(mutex_);
  pcName_ = std::move(pcName);
  ip_ = std::move(ip);
  machineId_ = std::move(machineId);
}

void LocalIdentity::setIp(std::string ip) {
  std::lock_guard lock(mutex_);
  ip_ = std::move(ip);
}

std::string LocalIdentity::MyIp() const {
  // Each getter returns a copy made under the lock, so a reader never sees a string while it is
  // being replaced.
  std::lock_guard lock(mutex_);
  return ip_;
}

std::string LocalIdentity::MyPcName() const {
  std::lock_guard lock(mutex_);
  return pcName_;
}

std::string LocalIdentity::MachineId() const {
  std::lock_guard lock(mutex_);
  return machineId_;
}

}  // namespace morvane::lan
