/*
 * Runs one extractor child per object over a Unix socket pair. start spawns the program with its
 * end of the socket as descriptor 3 and the limits as arguments; request frames one request, then
 * reads the reply header and text under a wall-clock deadline; stop closes the socket and reaps
 * the child. pid_ and socket_ are the shared state, and a pid_ of zero means no child, so request
 * starts one on demand. A crash, a timeout or a malformed header ends the child, and the next
 * request spawns a fresh one.
 */
#include "extract/ExtractorProcess.h"

#include "extract/ExtractorProtocol.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace morvane {

namespace proto = extractor_protocol;

ExtractorProcess::ExtractorProcess(std::string program, const ExtractorLimits& limits)
    : program_(std::move(program)), limits_(limits) {}

ExtractorProcess::~ExtractorProcess() { stop(false); }

bool ExtractorProcess::start(std::string& detail) {
  int fds[2];
  // SOCK_CLOEXEC keeps the parent's end out of this and any other spawned program. The child's
  // copy is duplicated to 3 below, and a descriptor made by dup2 does not carry close-on-exec.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    detail = std::string("cannot create a socket: ") + std::strerror(errno);
    return false;
  }
  // The "3" must match the descriptor given to adddup2 below. The limits travel as decimal text
  // that the child parses back.
  std::vector<std::string> args = {
      program_,
      "--serve",
      "3",
      "--memory",
      std::to_string(limits_.memoryBytes),
      "--cpu-seconds",
      std::to_string(limits_.cpuSecondsPerFile),
      "--max-text",
      std::to_string(limits_.maxText)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Libraries that print to standard output must not disturb the caller's output.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t pid = 0;
  // posix_spawn reports failure through its return value, an errno code, rather than through
  // errno, hence strerror(rc).
  int rc = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent drops its copy of the child's end in both cases, so once the child exits, fds[0]
  // sees end of stream.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    detail = "cannot start " + program_ + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  socket_ = fds[0];
  return true;
}

// Closing the socket is what makes a serving child leave. The polite path polls up to 100 times at
// 5 ms, about half a second, before SIGKILL, and the blocking waitpid then reaps the child so no
// zombie is left.
void ExtractorProcess::stop(bool force, std::string* detail) {
  if (pid_ <= 0) return;
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
  int status = 0;
  pid_t done = 0;
  if (!force) {
    // The child leaves when its socket closes; give it a moment before ending it.
    for (int i = 0; i < 100 && done == 0; ++i) {
      done = ::waitpid(pid_, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    done = ::waitpid(pid_, &status, 0);
  }
  // Only a reaped child adds its reason, e.g. " (signal 9)" after a forced stop.
  if (detail && done == pid_) {
    if (WIFSIGNALED(status))
      *detail += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status))
      *detail += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  pid_ = 0;
}

ExtractorProcess::Outcome ExtractorProcess::request(char kind, const std::string& payload,
                                                    std::string& reply, std::string& detail) {
  reply.clear();
  detail.clear();
  // Anything over kMaxRequest (65,536 bytes) is refused before a child is touched.
  if (payload.size() > proto::kMaxRequest) {
    detail = "request too long";
    return Outcome::Failed;
  }
  if (pid_ > 0) {
    // A child that died between requests (ended from outside, or killed by the memory limit
    // after its last reply) is replaced before this file is given to it.
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      ::close(socket_);
      socket_ = -1;
    }
  }
  // Unavailable marks a child that could not start, apart from failures caused by the file.
  if (pid_ <= 0 && !start(detail)) return Outcome::Unavailable;

  // One deadline covers both the header and the body read, so the whole reply gets perFile (60 s
  // by default).
  auto deadline = std::chrono::steady_clock::now() + limits_.perFile;
  char header[9];
  bool timedOut = false;
  if (!proto::writeAll(socket_, proto::encodeRequest(kind, payload)) ||
      !proto::readExact(socket_, header, sizeof header, &deadline, &timedOut)) {
    // A failed write leaves timedOut false, so it counts as a crash and the stop is polite.
    detail = timedOut ? "extractor exceeded the time limit" : "extractor ended";
    stop(timedOut, &detail);
    return timedOut ? Outcome::TimedOut : Outcome::Crashed;
  }
  uint64_t size = 0;
  // Bytes 1 to 8 are the length, least significant first: header[1]=0x10 with the rest zero gives
  // 16.
  for (int i = 8; i >= 1; --i) size = (size << 8) | static_cast<unsigned char>(header[i]);
  // A reply over maxText (64 MiB by default) is rejected before any buffer of that size is
  // allocated.
  if ((header[0] != proto::kOk && header[0] != proto::kFailed) || size > limits_.maxText) {
    detail = "extractor sent a malformed reply";
    stop(true, &detail);
    return Outcome::Crashed;
  }
  reply.resize(static_cast<size_t>(size));
  if (!proto::readExact(socket_, reply.data(), reply.size(), &deadline, &timedOut)) {
    reply.clear();
    detail = timedOut ? "extractor exceeded the time limit" : "extractor ended";
    stop(true, &detail);
    return timedOut ? Outcome::TimedOut : Outcome::Crashed;
  }
  // A kFailed reply means the file failed, not the child, which stays up for the next request.
  if (header[0] == proto::kFailed) {
    reply.clear();
    return Outcome::Failed;
  }
  return Outcome::Ok;
}

}  // namespace morvane
