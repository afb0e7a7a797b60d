#pragma once

#include "platform/UnixSocket.h"
#include "search/QueryMessage.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvane {

class Engine;

// Answers `morvane-cli search` and `status` for the window or the daemon, on the query socket
// (engine/QuerySocket.h). One request per connection, each on a short-lived thread of its own
// (at most kMaxConnections at once; more are closed at once), so a client that sends nothing
// or reads nothing holds only its own thread until its deadline. A connection from another
// user is refused unanswered and logged. A search waits (up to readyWait) until what it reads
// is loaded, then runs as the command line would run it; otherwise it is answered "not ready"
// and the client searches by itself.
class QueryServer {
public:
  using StatusLines = std::vector<std::pair<std::string, std::string>>;
  struct Limits {
    std::chrono::milliseconds requestTime{2000};  // to send the whole request
    std::chrono::milliseconds answerTime{30000};  // to take the whole answer
    std::chrono::milliseconds readyWait{30000};   // for the catalogue or index to load
  };
  static constexpr size_t kMaxConnections = 16;

  enum class Readiness { Ready, Wait, Never };
  struct Hooks {
    // What the start-up adds to a status answer.
    std::function<StatusLines()> status;
    // Whether what a search reads is loaded, still loading, or will not load in this run.
    // Unset: the catalogue and index flags of the engine's run state decide.
    std::function<Readiness(const SearchSources&)> readiness;
  };

  // `program`: "window" or "daemon", as status reports it.
  QueryServer(Engine& engine, std::string program, Hooks hooks, Limits limits);
  QueryServer(Engine& engine, std::string program, Hooks hooks = {})
      : QueryServer(engine, std::move(program), std::move(hooks), Limits{}) {}
  QueryServer(const QueryServer&) = delete;
  QueryServer& operator=(const QueryServer&) = delete;
  ~QueryServer();

  // Listens at `path`; false with the reason in *error.
  bool start(const std::string& path, std::string* error);
  // Stops listening, removes the socket (while it is still ours) and waits for the
  // connections, whose deadlines bound the wait.
  void stop();
  const std::string& path() const { return path_; }
  size_t answered() const { return answered_; }
  size_t refused() const { return refused_; }

private:
  void acceptLoop(std::stop_token stop);
  void serve(int fd, std::stop_token stop);
  QueryAnswer answerSearch(const QueryRequest& request, std::stop_token stop);
  Readiness readiness(const SearchSources& sources);
  StatusLines statusLines();
  void reap(bool all);

  Engine& engine_;
  const std::string program_;
  const Hooks hooks_;
  const Limits limits_;
  std::string path_;
  ino_t inode_ = 0;
  SocketFd listener_;
  int wake_[2] = {-1, -1};  // written once to end the accept loop
  std::atomic<size_t> answered_{0}, refused_{0};
  std::mutex mutex_;
  struct Connection {
    SocketFd fd;
    std::atomic<bool> done{false};
    std::jthread thread;  // last: joined before what it uses goes
  };
  std::list<Connection> connections_;  // guarded by mutex_
  std::jthread acceptor_;
};

}  // namespace morvane
