#include "support/NetnsLab.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

#include <algorithm>

namespace morvane::test {

void inNamespace(const std::string& ns, const std::function<void()>& work) {
  std::thread([&] {
    int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << ns;
    ASSERT_EQ(::setns(fd, CLONE_NEWNET), 0) << ns;
    ::close(fd);
    work();
  }).join();
}

bool sh(const std::string& command) {
  int status = 0;
  runCommand(command + " 2>&1", &status);
  return status == 0;
}

NetnsLab::NetnsLab(const std::string& prefix) : prefix_(prefix), tag_(std::to_string(::getpid())) {
  ok_ = sh("ip netns add " + bridge()) && sh("ip -n " + bridge() + " link add br0 type bridge") &&
        sh("ip -n " + bridge() + " link set br0 up");
}

NetnsLab::~NetnsLab() {
  for (const auto& ns : hosts_) sh("ip netns del " + ns);
  sh("ip netns del " + bridge());
}

bool NetnsLab::addAdapter(int n, const std::string& dev, int last) {
  const std::string ns = host(n);
  if (std::find(hosts_.begin(), hosts_.end(), ns) == hosts_.end()) {
    if (!sh("ip netns add " + ns)) return false;
    hosts_.push_back(ns);
    if (!sh("ip -n " + ns + " link set lo up")) return false;
  }
  const std::string port = "p" + std::to_string(n) + dev;
  return sh("ip -n " + bridge() + " link add " + port + " type veth peer name " + dev + " netns " + ns) &&
         sh("ip -n " + bridge() + " link set " + port + " master br0 up") &&
         sh("ip -n " + ns + " addr add 192.0.2." + std::to_string(last) + "/24 broadcast 192.0.2.255 dev " +
            dev) &&
         sh("ip -n " + ns + " link set " + dev + " up");
}

bool NetnsLab::setLink(int n, const std::string& dev, bool up) {
  return sh("ip -n " + host(n) + " link set " + dev + (up ? " up" : " down"));
}

}  // namespace morvane::test
