// morvane-cli asking the running daemon over the query socket, with the real binaries: the
// answer prints exactly as a search of its own would, status says what runs, and without a
// daemon the command searches by itself.
#include "support/CliDrive.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvane {
namespace {

using test::CliDrive;

struct Daemon {
  const CliDrive& d;
  pid_t pid = -1;
  std::string log;
  Daemon(const CliDrive& drive, const std::string& name, const std::string& prefix = "")
      : d(drive), log(drive.dir.file(name)) {
    pid = d.spawn("daemon", log, prefix);
  }
  bool running() const {
    return test::eventually([&] { return test::readFile(log).find("running; Ctrl-C stops") != std::string::npos; });
  }
  void stop() {
    if (pid < 0) return;
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
  ~Daemon() { stop(); }
};

std::string line(const std::string& status, const std::string& name) {
  const auto at = status.find(name + ": ");
  if (at == std::string::npos) return {};
  return status.substr(at + name.size() + 2, status.find('\n', at) - at - name.size() - 2);
}

TEST(QuerySocketCli, SearchThroughTheDaemonPrintsWhatAStandaloneSearchPrints) {
  CliDrive d;
  d.dir.write("docs/alpha one.txt", "spinlock budget alpha");
  d.dir.write("docs/alpha two.txt", "spinlock");
  d.dir.write("docs/big.txt", std::string(200000, 'a') + " spinlock");
  d.dir.write("docs/sub/Alpha.md", "nothing");
  d.dir.write("docs/tab\tname alpha.txt", "budget");
  int status = -1;
  std::string out = d.run("index build --scope " + d.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << out;

  Daemon daemon(d, "daemon.log");
  ASSERT_TRUE(daemon.running()) << test::readFile(daemon.log);
  ASSERT_TRUE(test::eventually([&] {
    const std::string s = d.run("status", &status);
    return line(s, "program") == "daemon" && line(s, "catalogue") == "read from the drives" &&
           line(s, "index").find("files") != std::string::npos && line(s, "index").find("running") == std::string::npos;
  })) << d.run("status", &status);
  const std::string before = d.run("status", &status);

  const std::vector<std::string> searches = {
      "search alpha",
      "search --json alpha",
      "search --sort name --desc alpha",
      "search --sort size alpha",
      "search --sort date --json alpha",
      "search --size-mode 2 alpha",
      "search --size-mode 6 --size-min 1000 --size-max 999999 big",
      "search --date-mode 6 --date-from 2000-01-01 --date-to 2099-12-31 alpha",
      "search --date-mode 2 alpha",
      "search --mode content spinlock",
      "search --mode content --json --sort size --desc spinlock",
      "search --mode both budget",
      "search --mode content \"spinlock budget\"",
      "search nosuchname",
  };
  std::vector<std::string> answers;
  for (const std::string& args : searches) {
    const std::string asked = answers.emplace_back(d.run(args, &status));
    EXPECT_EQ(status, 0) << args;
    const std::string own = d.run(args + " --standalone", &status);
    EXPECT_EQ(asked, own) << args;
    EXPECT_NE(asked.find(args == "search nosuchname" ? "0 rows" : "docs"), std::string::npos) << args << "\n" << asked;
  }
  // Every one of them went through the socket.
  const std::string after = d.run("status", &status);
  auto answered = [](const std::string& s) { return std::stoi(line(s, "query socket").substr(line(s, "query socket").find(" (") + 2)); };
  EXPECT_EQ(answered(after) - answered(before), int(searches.size()) + 1) << after;
  EXPECT_EQ(line(after, "drives"), d.dir.path() + "/");
  EXPECT_NE(line(after, "change monitor"), "");
  EXPECT_NE(line(after, "entries").find(" files, "), std::string::npos);

  // The front answered them itself: a copy of it with no morvane-cli-engine beside it prints
  // the same, except for a sort, which it leaves to the engine.
  const std::string front = d.program;
  d.program = d.dir.file("alone/morvane-cli");
  std::filesystem::create_directories(d.dir.file("alone"));
  std::filesystem::copy_file(front, d.program);
  for (size_t i = 0; i < searches.size(); ++i) {
    const std::string& args = searches[i];
    const std::string alone = d.run(args, &status);
    if (args.find("--sort") == std::string::npos) EXPECT_EQ(alone, answers[i]) << args;
    else EXPECT_NE(alone.find("cannot start " + d.dir.file("alone/morvane-cli-engine")), std::string::npos) << alone;
  }
  d.program = front;

  daemon.stop();
  // Without a daemon the command searches by itself, quietly.
  EXPECT_EQ(d.run("search --json alpha", &status), d.run("search --json alpha --standalone", &status));
  const std::string closed = d.run("status", &status);
  EXPECT_EQ(line(closed, "program"), "none runs") << closed;
  EXPECT_NE(line(closed, "catalogue saved").find(" files, 1 drives)"), std::string::npos) << closed;

  // The next daemon starts from the stored catalogue.
  Daemon next(d, "next.log");
  ASSERT_TRUE(next.running());
  EXPECT_NE(test::readFile(next.log).find("catalogue: The catalogue was taken from the stored catalogue"), std::string::npos)
      << test::readFile(next.log) << test::readFile(d.home() + "/DebugLog.txt");
}

// A running program that cannot answer (its word index is not loaded with change monitoring
// off) is said once, and the engine searches by itself without asking it again.
TEST(QuerySocketCli, AProgramThatCannotAnswerIsToldOnceAndTheSearchRunsWithoutIt) {
  CliDrive d;
  d.dir.write("docs/one.txt", "spinlock budget");
  d.dir.write("docs/two.txt", "spinlock");
  int status = -1;
  std::string out = d.run("index build --scope " + d.dir.file("docs") + " --types .txt", &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(d.run("settings set monitorFilesChange NO", &status), "");
  Daemon daemon(d, "daemon.log");
  ASSERT_TRUE(daemon.running()) << test::readFile(daemon.log);
  ASSERT_TRUE(test::eventually([&] { return line(d.run("status", &status), "catalogue") == "read from the drives"; }));
  auto answered = [&] {
    const std::string s = line(d.run("status", &status), "query socket");
    return std::stoi(s.substr(s.find(" (") + 2));
  };
  const int before = answered();
  const std::string asked = d.run("search --mode content spinlock", &status);
  EXPECT_EQ(status, 0) << asked;
  // Asked once (and the status after it): the engine did not ask again.
  EXPECT_EQ(answered() - before, 2);
  const std::string note = "morvane-cli: searching without the running program: the running program does not load the word index\n";
  ASSERT_EQ(asked.find(note), 0u) << asked;
  EXPECT_EQ(asked.find("searching without", note.size()), std::string::npos) << asked;
  const std::string own = d.run("search --mode content spinlock --standalone", &status);
  EXPECT_EQ(asked.substr(note.size()), own);
  EXPECT_NE(own.find("two.txt"), std::string::npos) << own;
}

// The command line, run as another user, refuses a daemon of root that it can reach (socket
// opened up on purpose), and the daemon refuses it: each side checks the other's user.
TEST(QuerySocketCli, ACommandOfAnotherUserIsRefused) {
  if (!test::runningAsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run the program as an unprivileged user";
  CliDrive d;
  d.dir.write("docs/alpha.txt", "a");
  const std::string socket = d.dir.file("q.socket");
  Daemon daemon(d, "daemon.log", "env MORVANE_QUERY_SOCKET=" + socket + " ");
  ASSERT_TRUE(daemon.running()) << test::readFile(daemon.log);
  ASSERT_EQ(::chmod(d.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
  int status = -1;
  const std::string out =
      d.run("status", &status, "setpriv --reuid=65534 --regid=65534 --clear-groups -- env MORVANE_QUERY_SOCKET=" + socket + " ");
  EXPECT_NE(out.find("runs as another user"), std::string::npos) << out;
  EXPECT_NE(out.find("program: none runs"), std::string::npos) << out;
  EXPECT_TRUE(test::eventually([&] {
    return test::readFile(d.home() + "/DebugLog.txt").find("query socket: refused a connection from user 65534") !=
           std::string::npos;
  })) << test::readFile(d.home() + "/DebugLog.txt");
  // Its own user is still answered.
  const std::string own = test::runCommand("env MORVANE_QUERY_SOCKET=" + socket + " " + d.cli("status") + " 2>&1", &status);
  EXPECT_NE(own.find("program: daemon"), std::string::npos) << own;
  EXPECT_NE(own.find("1 refused"), std::string::npos) << own;
}

}  // namespace
}  // namespace morvane
