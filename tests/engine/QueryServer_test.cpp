// The query socket on real local sockets: a silent, slow or oversized client costs only its
// own connection, a request from another user is refused, a bad request gets no rows.
#include "engine/Engine.h"
#include "engine/QueryClient.h"
#include "engine/QueryServer.h"
#include "platform/UnixSocket.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

struct Served {
  TempDir dir;
  Engine engine{EngineOptions{dir.file("home"), dir.file("data"), {dir.path()}}};
  QueryServer server;
  std::string path = dir.file("q.socket");

  explicit Served(QueryServer::Limits limits = {}) : server(engine, "daemon", {}, limits) {
    dir.write("tree/alpha.txt", "a");
    dir.write("tree/beta.txt", "b");
    engine.state().ProgramRunning = true;
    engine.loadCatalogue();
    std::string error;
    EXPECT_TRUE(server.start(path, &error)) << error;
  }
  ~Served() { engine.state().ProgramRunning = false; }

  std::optional<QueryAnswer> ask(const std::string& query, std::string* note = nullptr) {
    QueryRequest request;
    request.query = query;
    request.sources = SearchSources::names();
    std::string why;
    bool none = false;
    auto answer = askRunningProgram(path, request, 10s, &why, &none);
    if (note) *note = why;
    return answer;
  }
};

std::vector<std::string> paths(const QueryAnswer& a) {
  std::vector<std::string> out;
  for (const auto& r : a.rows) out.push_back(r.filePath);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(QueryServer, AnswersASearchAndAStatusAndRemovesItsSocket) {
  Served s;
  struct stat st {};
  ASSERT_EQ(::stat(s.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto answer = s.ask("alpha");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, QueryAnswer::Outcome::Answered);
  EXPECT_EQ(paths(*answer), std::vector<std::string>{s.dir.file("tree/alpha.txt")});
  QueryRequest status;
  status.kind = QueryRequest::Kind::Status;
  std::string note;
  bool none = false;
  auto lines = askRunningProgram(s.path, status, 10s, &note, &none);
  ASSERT_TRUE(lines) << note;
  ASSERT_FALSE(lines->status.empty());
  EXPECT_EQ(lines->status[0], (std::pair<std::string, std::string>{"program", "daemon"}));
  s.server.stop();
  EXPECT_NE(::stat(s.path.c_str(), &st), 0);
  EXPECT_FALSE(s.ask("alpha", &note));
}

// Clients that send nothing, send half a request, or never read their answer each hold only
// their own connection: others are answered meanwhile, long before those deadlines.
TEST(QueryServer, SilentAndSlowClientsDoNotBlockOthers) {
  QueryServer::Limits limits;
  limits.requestTime = 60s;
  limits.answerTime = 60s;
  Served s(limits);
  std::vector<SocketFd> idle;
  for (int i = 0; i < 4; ++i) {
    std::string error;
    idle.push_back(connectUnix(s.path, 1s, &error));
    ASSERT_TRUE(idle.back().valid()) << error;
  }
  const char half[] = {10, 0};  // two bytes of a length
  ASSERT_EQ(::send(idle[1].get(), half, 2, MSG_NOSIGNAL), 2);
  // One that asks for every row and never reads them.
  QueryRequest all;
  all.query = "a";
  all.sources = SearchSources::names();
  ASSERT_TRUE(sendFrame(idle[2].get(), encodeQueryRequest(all), std::chrono::steady_clock::now() + 1s));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    auto answer = s.ask("beta");
    ASSERT_TRUE(answer);
    EXPECT_EQ(paths(*answer), std::vector<std::string>{s.dir.file("tree/beta.txt")});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // far below the 60 s the idle ones may take
  // Stopping does not wait for them either.
  s.server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 40s);
}

TEST(QueryServer, RefusesOversizedAndUnreadableRequests) {
  Served s;
  std::string error;
  SocketFd big = connectUnix(s.path, 1s, &error);
  ASSERT_TRUE(big.valid()) << error;
  ASSERT_TRUE(sendFrame(big.get(), std::string(kMaxQueryRequestBytes + 1, 'x'), std::chrono::steady_clock::now() + 5s));
  std::string reply;
  EXPECT_FALSE(receiveFrame(big.get(), reply, 1 << 20, std::chrono::steady_clock::now() + 10s));

  SocketFd junk = connectUnix(s.path, 1s, &error);
  ASSERT_TRUE(sendFrame(junk.get(), "MQRQ junk", std::chrono::steady_clock::now() + 5s));
  ASSERT_TRUE(receiveFrame(junk.get(), reply, 1 << 20, std::chrono::steady_clock::now() + 10s));
  auto answer = decodeQueryAnswer(reply, QueryRequest::Kind::Status);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, QueryAnswer::Outcome::Refused);
  EXPECT_TRUE(s.ask("alpha"));
}

// A process of another user reaches the socket (its folder and file opened up on purpose here)
// and sends a sound request: it gets no answer, and the refusal is logged.
TEST(QueryServer, RefusesAnotherUser) {
  if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to run a client as another user";
  Served s;
  ASSERT_EQ(::chmod(s.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(s.path.c_str(), 0666), 0);
  QueryRequest request;
  request.query = "alpha";
  request.sources = SearchSources::names();
  const std::string bytes = encodeQueryRequest(request);
  const pid_t child = ::fork();
  if (child == 0) {
    // What setpriv --reuid=65534 --regid=65534 --clear-groups does.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(2);
    SocketFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, s.path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    std::string reply;
    sendFrame(fd.get(), bytes, std::chrono::steady_clock::now() + 5s);
    ::_exit(receiveFrame(fd.get(), reply, 1 << 20, std::chrono::steady_clock::now() + 10s) ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not drop rights, 3: could not connect";
  EXPECT_EQ(s.server.refused(), 1u);
  EXPECT_TRUE(test::eventually([&] {
    return test::readFile(s.dir.file("home/DebugLog.txt")).find("refused a connection from user 65534") != std::string::npos;
  }));
  EXPECT_TRUE(s.ask("alpha"));
}

}  // namespace
}  // namespace morvane
