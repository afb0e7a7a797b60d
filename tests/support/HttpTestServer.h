#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane::test {

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the update tests; it never reaches
// beyond the loopback. Each path answers with its status and body; a path not set answers 404.
class HttpTestServer {
public:
  struct Route {
    int status = 200;
    std::string body;
    // Body bytes sent before the connection is closed (the whole length is still announced):
    // a download cut short. Past the body size: all of it.
    size_t cutAfter = std::string::npos;
    // After `cutAfter` bytes the connection is held open, silent, until the client leaves.
    bool stall = false;
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void set(const std::string& path, Route route);
  // "http://127.0.0.1:PORT"
  std::string url() const;
  // How often `path` was asked for.
  int requests(const std::string& path) const;

private:
  void acceptLoop();
  void answer(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> counts_;
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> connections_;
  std::jthread acceptor_;
};

}  // namespace morvane::test
