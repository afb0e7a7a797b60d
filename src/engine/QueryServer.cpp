/*
 * Serves the query socket. start() listens and runs acceptLoop on its own thread, which accepts
 * connections from the same user and gives each one a thread running serve(). serve() reads one
 * request frame and answers a status request from statusLines() or a search through
 * answerSearch(), which first waits on readiness(); it then sends one answer frame. The accept
 * loop reaps finished connections on every pass. stop() wakes that loop through the pipe, cuts
 * every open connection, joins all threads and removes the socket file only while its inode
 * matches the one recorded by start().
 */
#include "engine/QueryServer.h"

#include "engine/Engine.h"
#include "search/TSearchClass.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane {

using Clock = std::chrono::steady_clock;

QueryServer::QueryServer(Engine& engine, std::string program, Hooks hooks, Limits limits)
    : engine_(engine), program_(std::move(program)), hooks_(std::move(hooks)), limits_(limits) {}

QueryServer::~QueryServer() { stop(); }

bool QueryServer::start(const std::string& path, std::string* error) {
  // A running server is stopped first, so calling start() again moves it to the new path.
  stop();
  listener_ = listenUnix(path, error);
  if (!listener_.valid()) return false;
  // Without the pipe nothing could wake the poll before its timeout, so the server gives up: the
  // listener is closed and the path unlinked.
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    if (error) *error = "pipe failed";
    listener_ = SocketFd();
    ::unlink(path.c_str());
    return false;
  }
  path_ = path;
  struct stat st {};
  // The inode recorded here lets stop() tell its own socket file from one that another program
  // later made at the same path.
  if (::lstat(path.c_str(), &st) == 0) inode_ = st.st_ino;
  acceptor_ = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
  return true;
}

void QueryServer::stop() {
  // Only a started server has a joinable acceptor, so the destructor and a second stop() return
  // here.
  if (!acceptor_.joinable()) return;
  acceptor_.request_stop();
  const char byte = 1;
  // The byte makes poll return at once instead of after up to 1000 ms; the write result is ignored
  // because the loop also checks the stop request.
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
  acceptor_.join();
  // The acceptor is already joined, so no connection can be added while all of them are cut and
  // collected.
  reap(true);
  // Another program may have taken the name since; its socket stays.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  listener_ = SocketFd();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

void QueryServer::reap(bool all) {
  std::list<Connection> finished;
  {
    std::lock_guard lock(mutex_);
    // Entries are spliced into `finished`, not erased, so their jthreads are joined when
    // `finished` is destroyed after the lock is released.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all) {
        // A client that reads nothing must not hold the exit until its deadline.
        it->thread.request_stop();
        ::shutdown(it->fd.get(), SHUT_RDWR);
      }
      // With all false, only connections whose thread has set done are removed; a thread still
      // serving stays in the list.
      if (all || it->done) {
        auto next = std::next(it);
        finished.splice(finished.end(), connections_, it);
        it = next;
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock (the jthreads join as the list goes).
}

void QueryServer::acceptLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd p[2] = {{listener_.get(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // EINTR only loops again; any other poll error ends the loop.
    if (::poll(p, 2, 1000) < 0 && errno != EINTR) break;
    // Reaping on every wake-up, the one-second timeouts included, keeps finished threads from
    // piling up while no client connects.
    reap(false);
    if (stop.stop_requested() || (p[1].revents & POLLIN)) break;
    if (!(p[0].revents & POLLIN)) continue;
    SocketFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) continue;
    const auto uid = peerUid(fd.get());
    // A peer whose uid cannot be read is refused like one of another user.
    if (!uid || *uid != ::geteuid()) {
      ++refused_;
      engine_.log().write("query socket: refused a connection from user " + (uid ? std::to_string(*uid) : "unknown"));
      continue;
    }
    std::lock_guard lock(mutex_);
    // The continue drops fd, which closes the connection unanswered.
    if (connections_.size() >= kMaxConnections) continue;  // closed: the client searches by itself
    // std::list keeps element addresses stable, so the thread can hold &c while other entries are
    // added or spliced away.
    Connection& c = connections_.emplace_back();
    c.fd = std::move(fd);
    // done is set whether serve returns or throws, so reap(false) collects the thread either way.
    c.thread = std::jthread([this, &c](std::stop_token connectionStop) {
      try {
        serve(c.fd.get(), connectionStop);
      } catch (const std::exception& e) {
        engine_.log().write(std::string("query socket: a request failed: ") + e.what());
      }
      c.done = true;
    });
  }
}

void QueryServer::serve(int fd, std::stop_token stop) {
  std::string bytes;
  // A frame that receiveFrame rejects, including one not complete within requestTime (2000 ms by
  // default), gets no answer; the connection just closes.
  if (!receiveFrame(fd, bytes, kMaxQueryRequestBytes, Clock::now() + limits_.requestTime)) return;
  const auto request = decodeQueryRequest(bytes);
  QueryAnswer answer;
  // An unreadable request has no kind of its own, so its refusal is encoded as a Status answer.
  const QueryRequest::Kind kind = request ? request->kind : QueryRequest::Kind::Status;
  if (!request) {
    answer.outcome = QueryAnswer::Outcome::Refused;
    answer.reason = "the request could not be read";
  } else if (request->kind == QueryRequest::Kind::Status) {
    answer.status = statusLines();
  } else {
    answer = answerSearch(*request, stop);
  }
  const std::string reply = encodeQueryAnswer(answer, kind);
  // answered_ counts only answers whose whole frame went out within answerTime, refusals included.
  if (sendFrame(fd, reply, Clock::now() + limits_.answerTime)) ++answered_;
}

QueryServer::Readiness QueryServer::readiness(const SearchSources& sources) {
  // A readiness hook replaces this check entirely; without a hook, Never is never returned.
  if (hooks_.readiness) return hooks_.readiness(sources);
  const RunState& state = engine_.state();
  // Each side counts as ready when the search does not read it. For example, a content-only search
  // waits only for IndexLoaded and IndexCheckDone, whatever state the catalogue is in.
  const bool names = !(sources.fileNames || sources.folderNames) || state.CatalogueLoaded;
  const bool content = !sources.content || (state.IndexLoaded && state.IndexCheckDone);
  return names && content ? Readiness::Ready : Readiness::Wait;
}

QueryAnswer QueryServer::answerSearch(const QueryRequest& request, std::stop_token stop) {
  QueryAnswer answer;
  const auto until = Clock::now() + limits_.readyWait;
  Readiness ready = readiness(request.sources);
  // Polled every 10 ms, which is up to about 3000 checks at the default 30000 ms. The wait ends
  // early when the connection is told to stop or ProgramRunning is cleared.
  while (ready == Readiness::Wait && Clock::now() < until && !stop.stop_requested() && engine_.state().ProgramRunning) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready = readiness(request.sources);
  }
  // Wait left at the deadline is answered as still loading; Never skips the loop and is answered
  // at once.
  if (ready != Readiness::Ready) {
    answer.outcome = QueryAnswer::Outcome::NotReady;
    answer.reason = ready == Readiness::Never ? "the running program does not load the word index"
                                              : "the running program is still loading";
    return answer;
  }
  // The worker's events go to a local object that is dropped with this call; only the returned
  // rows are used.
  SearchEvents quiet;
  TSearchClass worker(engine_.state(), quiet);
  engine_.wireSearchPasses(worker);
  ResultSetPtr set = worker.runNow(request.query, request.filters, request.sources);
  // A null set while the program still runs leaves the answer as constructed, with no rows.
  if (set) {
    answer.rows = set->rows();
  } else if (!engine_.state().ProgramRunning) {
    // Cut short by the exit: no rows is not the answer.
    answer.outcome = QueryAnswer::Outcome::Failed;
    answer.reason = "the running program is ending";
  }
  return answer;
}

QueryServer::StatusLines QueryServer::statusLines() {
  StatusLines lines;
  lines.emplace_back("program", program_);
  lines.emplace_back("pid", std::to_string(::getpid()));
  if (hooks_.status)
    for (auto& line : hooks_.status()) lines.push_back(std::move(line));
  // The socket line comes after the hook's lines and carries the counts as they are at this
  // moment.
  lines.emplace_back("query socket", path_ + " (" + std::to_string(answered_) + " answered, " +
                                         std::to_string(refused_) + " refused)");
  return lines;
}

}  // namespace morvane
