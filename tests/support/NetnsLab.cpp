/*
 * Uses the ip command to build and remove the lab's namespaces, and runs work or programs inside
 * one. The constructor makes the bridge namespace with br0. addAdapter creates host namespaces on
 * demand and links each adapter to br0 by a veth pair. The destructor deletes the hosts in hosts_,
 * then the bridge.
 */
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
    // A failed assertion returns from this thread's function, so work is not run, and the join
    // still ends.
    ASSERT_GE(fd, 0) << ns;
    ASSERT_EQ(::setns(fd, CLONE_NEWNET), 0) << ns;
    ::close(fd);
    work();
  }).join();
}

int spawnInNamespace(const std::string& ns, const std::string& outputPath, const std::vector<std::string>& argv) {
  std::vector<std::string> all = {"ip", "netns", "exec", ns};
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : all) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  // The child writes its standard output to outputPath and becomes ip; 127 is its exit status if
  // exec fails.
  if (pid == 0) {
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::execvp("ip", args.data());
    ::_exit(127);
  }
  return pid;
}

bool sh(const std::string& command) {
  int status = 0;
  runCommand(command + " 2>&1", &status);
  return status == 0;
}

// The process id in every name keeps the labs of concurrent test processes apart; ok_ is true only
// when all three steps succeed.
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
    // A host is recorded before its loopback is raised, so the destructor also deletes a half-made
    // one.
    if (!sh("ip -n " + ns + " link set lo up")) return false;
  }
  // For host 2 and dev "eth0", the bridge port is "p2eth0"; its peer end moves into the host as
  // "eth0" and gets 192.0.2.<last>/24.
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
