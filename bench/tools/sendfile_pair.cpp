// The baseline of the LAN transfer benchmark: the least a file transfer can do over TCP.
//   sendfile_pair send IP PORT FILE   connects and sends FILE with sendfile, then closes
//   sendfile_pair recv PORT OUT       takes one connection and writes what comes to OUT in
//                                     1 MiB writes; prints "BYTES SECONDS" (from accept to the
//                                     last write)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int sendSide(const char* ip, int port, const char* path) {
  int file = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (file < 0 || ::fstat(file, &st) != 0) return std::perror(path), 1;
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, ip, &to.sin_addr);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return std::perror("connect"), 1;
  off_t offset = 0;
  while (offset < st.st_size) {
    ssize_t n = ::sendfile(sock, file, &offset, static_cast<size_t>(st.st_size - offset));
    if (n <= 0) return std::perror("sendfile"), 1;
  }
  ::close(sock);
  return 0;
}

int receiveSide(int port, const char* out) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || ::listen(listener, 1) != 0)
    return std::perror("listen"), 1;
  std::printf("listening\n");
  std::fflush(stdout);
  int conn = ::accept(listener, nullptr, nullptr);
  auto start = std::chrono::steady_clock::now();
  int file = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char> buffer(1 << 20);
  unsigned long long total = 0;
  for (;;) {
    ssize_t n = ::recv(conn, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(file, buffer.data() + done, static_cast<size_t>(n - done));
      if (w <= 0) return std::perror("write"), 1;
      done += w;
    }
    total += static_cast<unsigned long long>(n);
  }
  ::close(file);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu %.3f\n", total, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "send") == 0) return sendSide(argv[2], std::atoi(argv[3]), argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "recv") == 0) return receiveSide(std::atoi(argv[2]), argv[3]);
  std::fprintf(stderr, "usage: sendfile_pair send IP PORT FILE | recv PORT OUT\n");
  return 2;
}
