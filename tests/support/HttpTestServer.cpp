/*
 * Serves test routes over loopback TCP. The constructor binds a free port and starts one accept
 * thread, which gives each connection a thread of its own; that thread reads one request, counts
 * its path and answers from the route table. Routes and counts are kept under mutex_, so set and
 * requests may run while answers go out. Every loop polls stop_ at least every 50 ms, so the
 * destructor can end them all.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace morvane::test {
namespace {

bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a send to a client that has already closed fail instead of raising
    // SIGPIPE; a partial send continues from where it stopped.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HttpTestServer::HttpTestServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 is left in addr, so bind picks a free port; getsockname then reads that port back into
  // addr.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on the loopback");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::jthread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  stop_ = true;
  // The acceptor is joined before connections_ is cleared, so no thread is added to the vector
  // while it is being destroyed.
  acceptor_.join();
  connections_.clear();  // joins them; a stalled one sees stop_ within its poll interval
  ::close(listenFd_);
}

void HttpTestServer::set(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

std::string HttpTestServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

int HttpTestServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void HttpTestServer::acceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    connections_.emplace_back([this, fd] {
      answer(fd);
      ::close(fd);
    });
  }
}

void HttpTestServer::answer(int fd) {
  std::string request;
  char buf[4096];
  // Reads until the blank line that ends the headers, or until 64 KiB have come; a request body is
  // never read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (stop_ || ::poll(&p, 1, 50) < 0) return;
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, n);
  }
  // "GET /path HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  // The path lies between the first two spaces: "GET /a.bin HTTP/1.1" gives "/a.bin". Every
  // request is counted, including those answered 404.
  const std::string path = request.substr(start, request.find(' ', start) - start);
  Route route{404, "not here"};
  {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
  }
  const std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) +
                           "\r\nContent-Length: " + std::to_string(route.body.size()) +
                           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  // With cutAfter 10 and a 100-byte body, 100 bytes are announced and 10 are sent; the default
  // npos sends the whole body.
  const size_t bodyBytes = std::min(route.cutAfter, route.body.size());
  if (!sendAll(fd, head.data(), head.size()) || !sendAll(fd, route.body.data(), bodyBytes)) return;
  if (!route.stall) return;
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    // Anything the client sends is read and dropped; a zero or failed read means it closed.
    if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;  // the client left
  }
}

}  // namespace morvane::test
