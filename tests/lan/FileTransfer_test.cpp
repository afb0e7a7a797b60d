// File transfer and line views over loopback: the owner's sender and the requester's receiver
// talk through real sockets and files; a fake owner plays the faults a real one would not.
#include "base/DebugLog.h"
#include "base/FileIO.h"
#include "lan/FileGetQueue.h"
#include "lan/FileReceiver.h"
#include "lan/FileSender.h"
#include "lan/LanCommand.h"
#include "lan/LanMessage.h"
#include "lan/ReceiveLog.h"
#include "lan/RemoteLineView.h"
#include "lan/SharedFileOpen.h"
#include "lan/TransferNames.h"
#include "base/SettingsFile.h"
#include "base/DataFolders.h"
#include "lan/ShareLists.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace morvane::lan {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::readFile;
using test::eventually;

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kLoopback2 = 0x7F000002;  // 127.0.0.2

// A port of this process's own, so parallel test processes do not meet.
uint16_t testPort() { return static_cast<uint16_t>(20000 + ::getpid() % 20000); }

// Names are sorted so comparisons do not depend on directory order. Byte order puts "Grüße
// über.txt" before "data.bin" because uppercase G sorts before lowercase d.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each case keeps only the part after the last slash or backslash. ".", ".." or nothing after the
// last separator becomes "file". The newline and escape bytes are dropped while the printable rest
// stays, and the two bytes between c and d are dropped too.
TEST(TransferNames, ReceivedNamesArePlainFileNames) {
  struct Case {
    const char* remote;
    const char* plain;
  } cases[] = {
      {"/home/a/report.txt", "report.txt"},
      {"/x/../../etc/passwd", "passwd"},
      {"C:\\Users\\a\\..\\..\\evil.exe", "evil.exe"},
      {"/share/..", "file"},
      {"/share/.", "file"},
      {"/share/", "file"},
      {"/share/a\nb\x1b[31m.txt", "ab[31m.txt"},
      {"/share/c\xC2\x9B" "d", "cd"},
      {"/share/Grüße.txt", "Grüße.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(plainFileName(c.remote), c.plain) << c.remote;
  // A 304-character name is cut to 255 bytes.
  EXPECT_EQ(plainFileName("/a/" + std::string(300, 'x') + ".txt").size(), 255u);
  // Copy 1 keeps the name. Later copies put " (n)" before the last extension, but a name whose
  // only dot leads it, like ".profile", gets the suffix at the end.
  EXPECT_EQ(numberedName("a.txt", 1), "a.txt");
  EXPECT_EQ(numberedName("a.txt", 2), "a (2).txt");
  EXPECT_EQ(numberedName(".profile", 3), ".profile (3)");
  EXPECT_EQ(numberedName("noext", 2), "noext (2)");
}

TEST(TransferNames, HeaderLineIsAsciiAndReadsBack) {
  // 1234567890123 needs more than 32 bits, so the size field must carry 64-bit values.
  std::string header = buildSendFileHeader("Grüße [1].txt", 1234567890123ULL);
  // Everything before the closing "\r\n" must be wire text even with a non-ASCII name, and that
  // name still reads back unchanged.
  ASSERT_TRUE(isWireText(header.substr(0, header.size() - 2)));
  EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
  EXPECT_EQ(header.rfind("[SendFile][FileName]", 0), 0u);
  auto back = parseSendFileHeader(std::string_view(header).substr(0, header.size() - 2));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FileName, "Grüße [1].txt");
  EXPECT_EQ(back->FileSize, 1234567890123ULL);
  // A line with a different leading tag is not a send-file header.
  EXPECT_FALSE(parseSendFileHeader("[Ping][FileSize]%u0031[FileSize]"));
  // Negative sizes and sizes with trailing characters are rejected rather than partly read.
  EXPECT_FALSE(parseSendFileHeader(setNode("[SendFile]", "FileSize", "-5")));
  EXPECT_FALSE(parseSendFileHeader(setNode("[SendFile]", "FileSize", "12x")));
}

TEST(ReceiveLog, BlanksAreWrittenAsMarksAndReadBack) {
  TempDir dir;
  ReceiveLog log(dir.path() + "/ReceiveLog/");
  std::vector<ReceiveLogLine> lines;
  // Before any append, the log reports missing, which is distinct from both a successful read and
  // a failure.
  EXPECT_TRUE(log.load(lines, 10).missing());
  ASSERT_TRUE(log.append({"my report.txt", "1.00 KB ", "bravo", "2026-12-13 08:00:00", "/home/a/My Files/"}));
  ASSERT_TRUE(log.append({"b|c.txt", "2 Byte ", "alpha", "2026-12-13 08:00:01", "/r/"}));
  // Each record is one CRLF-ended line of five fields joined by "|". Spaces, and a "|" inside a
  // field, are both written as "#@".
  EXPECT_EQ(readFile(log.path()),
            "my#@report.txt|1.00#@KB#@|bravo|2026-12-13#@08:00:00|/home/a/My#@Files/\r\n"
            "b#@c.txt|2#@Byte#@|alpha|2026-12-13#@08:00:01|/r/\r\n");
  // Reading back turns "#@" into spaces, so the trailing space in "1.00 KB " survives.
  ASSERT_TRUE(log.load(lines, 10).read());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].filename, "my report.txt");
  EXPECT_EQ(lines[0].size, "1.00 KB ");
  EXPECT_EQ(lines[0].savePath, "/home/a/My Files/");
  // The second argument caps how many records load; with 1, only one of the two comes back.
  ASSERT_TRUE(log.load(lines, 1).read());
  EXPECT_EQ(lines.size(), 1u);
  // Clearing deletes the log file itself.
  ASSERT_TRUE(log.clear());
  EXPECT_FALSE(std::filesystem::exists(log.path()));
  // A log that is there but cannot be read is a failure, not an empty history.
  if (::geteuid() != 0) {
    // Skipped for root, because root can read a file whatever its mode.
    ASSERT_TRUE(log.append({"a", "b", "c", "d", "e"}));
    ::chmod(log.path().c_str(), 0);
    // chmod 0 leaves the file present but unreadable, so load must report failed, not missing.
    EXPECT_TRUE(log.load(lines, 10).failed());
  }
}

// Lines count from 0, and "\r\n", "\r" or "\n" each end a line. The word is trimmed and matched
// regardless of case, including non-ASCII letters. It is split at non-alphanumeric characters, and
// a line matches when it contains any piece, even inside a longer word, as "bigger" matches "big
// cat".
TEST(RemoteLineView, MatchingLinesFollowTheWordRuleAndExcerpt) {
  struct Case {
    std::string text, word;
    std::vector<LineEntry> expected;
  };
  // A 300-character line with the match at character 10.
  std::string longLine = std::string(10, 'x') + "network" + std::string(283, 'y');
  // A 306-character line with the match at character 200.
  std::string lateMatch = std::string(200, 'a') + "needle" + std::string(100, 'b');
  // A line over 100 characters becomes a 100-character excerpt that starts 50 characters before
  // the match, but not before the line's start, with "......" on both sides. longLine's excerpt
  // starts at 0, lateMatch's at 150.
  Case cases[] = {
      {"Network settings\r\nother\n", "network", {{0, "Network settings"}}},
      {longLine, "network", {{0, "......" + longLine.substr(0, 100) + "......"}}},
      {lateMatch, "needle", {{0, "......" + lateMatch.substr(150, 100) + "......"}}},
      {"bigger only\rbig cat here\nnothing", "big cat", {{0, "bigger only"}, {1, "big cat here"}}},
      {"has abc123\nhas abc\nhas 123", "abc123", {{0, "has abc123"}}},
      {"has abc123\nhas abc\nhas 123", "abc-123", {{0, "has abc123"}, {1, "has abc"}, {2, "has 123"}}},
      {"grün\nGröße", "größe", {{1, "Größe"}}},
      {"one\r\n\r\nthree one", "  ONE ", {{0, "one"}, {2, "three one"}}},
      {"anything", "   ", {}},
  };
  for (const auto& c : cases) {
    // The third argument caps how many entries come back, as the four-line case at the end shows.
    auto got = matchingLineEntries(c.text, c.word, 100);
    ASSERT_EQ(got.size(), c.expected.size()) << c.word;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.expected[i].line) << c.word;
      EXPECT_EQ(got[i].text, c.expected[i].text) << c.word;
    }
  }
  // Characters, not bytes: a long line of two-byte letters is cut at 100 of them.
  std::string umlauts;
  // 150 "ü" letters are 300 bytes but only 150 characters.
  for (int i = 0; i < 150; ++i) umlauts += "ü";
  auto cut = matchingLineEntries(umlauts + "fox", "fox", 10);
  ASSERT_EQ(cut.size(), 1u);
  // The match is at character 150, so the excerpt starts at character 100 (byte 200) and reaches
  // the line's end after 53 characters, yet is still marked at both ends.
  EXPECT_EQ(cut[0].text, "......" + umlauts.substr(2 * 100, 2 * 50) + "fox......");
  // Four matching lines with a cap of 2 give 2 entries.
  EXPECT_EQ(matchingLineEntries("a\na\na\na", "a", 2).size(), 2u);
}

// An owner sharing one folder, and a requester fetching from it over loopback.
class LoopbackTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    // Home and data folders live in the temporary directory, so settings, the debug log and the
    // share list are written only there.
    folders_ = std::make_unique<DataFolders>(dir_.path() + "/home", dir_.path() + "/data");
    settings_ = std::make_unique<SettingsFile>(folders_->settingsFilePath());
    log_ = std::make_unique<DebugLog>(folders_->debugLogPath());
    shares_ = std::make_unique<ShareLists>(*settings_, *folders_);
    shared_ = dir_.path() + "/shared";
    std::filesystem::create_directories(shared_);
    std::filesystem::create_directories(into_);
    // Only shared_ is shared, named with a trailing separator.
    shares_->saveShareSetting({shared_ + "/"});
    sender_ = std::make_unique<FileSender>(*shares_, *log_, nullptr);
    FileSender::Options so;
    // Sender and receiver get the same port, since the sender connects to the port the receiver
    // listens on.
    so.port = testPort();
    so.stallTimeout = 2s;
    sender_->setOptions(so);
    FileReceiver::Options ro;
    ro.port = testPort();
    // Short limits make failing fetches end in about a second.
    ro.connectWait = 1500ms;
    ro.headerWait = 1s;
    ro.stallTimeout = 1s;
    receiver_.setOptions(ro);
  }

  // Fetches `remote` as the LAN would: the request reaches the owner, which answers.
  FetchResult fetch(const std::string& remote, bool replace = false) {
    FetchRequest request{kLoopback, remote, into_ + "/", replace};
    // The callback plays the LAN request: it asks the sender directly, then always returns true,
    // so a refused send shows only as a connection that never comes. replace asks for an earlier
    // copy to be overwritten.
    return receiver_.fetch(request, [&] { sender_->sendFile(remote, kLoopback); return true; },
                           nullptr, cancel_);
  }

  TempDir dir_;
  std::string into_ = dir_.path() + "/into";
  std::string shared_;
  std::unique_ptr<DataFolders> folders_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<DebugLog> log_;
  std::unique_ptr<ShareLists> shares_;
  std::unique_ptr<FileSender> sender_;
  FileReceiver receiver_;
  // Passed to every fetch; setting it stops the pending fetch.
  std::atomic<bool> cancel_{false};
};

TEST_F(LoopbackTransfer, SharedFilesArriveWholeUnderTheirPlainNames) {
  // 5 MiB + 123 bytes, so the file does not end on a whole mebibyte.
  std::string content(5 * 1024 * 1024 + 123, '\0');
  // i*7 + i/4096 shifts the pattern every 4096 bytes, so a misplaced or repeated chunk would not
  // compare equal.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  dir_.write("shared/data.bin", content);
  dir_.write("shared/Grüße über.txt", "héllo");
  dir_.write("shared/empty.txt", "");

  auto big = fetch(shared_ + "/data.bin");
  ASSERT_TRUE(big.ok) << big.error;
  // The file is saved under its plain name in into_, not under the remote path.
  EXPECT_EQ(big.savedPath, into_ + "/data.bin");
  EXPECT_EQ(big.bytes, content.size());
  EXPECT_TRUE(readFile(big.savedPath) == content);

  auto named = fetch(shared_ + "/Grüße über.txt");
  ASSERT_TRUE(named.ok) << named.error;
  EXPECT_EQ(readFile(into_ + "/Grüße über.txt"), "héllo");

  auto empty = fetch(shared_ + "/empty.txt");
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_EQ(readFile(into_ + "/empty.txt"), "");

  // A clash takes "name (2).ext"; a viewing fetch replaces its earlier copy instead.
  auto again = fetch(shared_ + "/data.bin");
  ASSERT_TRUE(again.ok) << again.error;
  // data.bin already exists, so the second copy takes "data (2).bin".
  EXPECT_EQ(again.savedPath, into_ + "/data (2).bin");
  dir_.write("shared/view.txt", "one");
  ASSERT_TRUE(fetch(shared_ + "/view.txt", true).ok);
  dir_.write("shared/view.txt", "two");
  // With replace set, the second fetch overwrites the first "view.txt", so one copy holding "two"
  // remains.
  ASSERT_TRUE(fetch(shared_ + "/view.txt", true).ok);
  EXPECT_EQ(readFile(into_ + "/view.txt"), "two");
  EXPECT_EQ(filesIn(into_), (std::vector<std::string>{"Grüße über.txt", "data (2).bin", "data.bin",
                                                       "empty.txt", "view.txt"}));
  // Six sends: data.bin twice, the named file, the empty file and view.txt twice.
  EXPECT_TRUE(eventually([&] { return sender_->sent() == 6; }, 5s));
}

TEST_F(LoopbackTransfer, OnlyFilesInsideTheSharedFoldersAreSent) {
  dir_.write("outside/secret.txt", "secret");
  dir_.write("shared-not/secret.txt", "secret");
  dir_.write("shared/ok.txt", "ok");
  // One link leads to a file outside, one to a folder outside, and one stays inside; the FIFO is
  // not a regular file.
  std::filesystem::create_symlink(dir_.path() + "/outside/secret.txt", shared_ + "/link.txt");
  std::filesystem::create_symlink(dir_.path() + "/outside", shared_ + "/dirlink");
  std::filesystem::create_symlink(shared_ + "/ok.txt", shared_ + "/inside-link.txt");
  ASSERT_EQ(::mkfifo((shared_ + "/fifo").c_str(), 0600), 0);

  // Every path here is refused: outside files, a sibling folder, links out, a ".." escape, the
  // FIFO, the shared folder itself, a relative path and a missing file.
  for (std::string path : {dir_.path() + "/outside/secret.txt", dir_.path() + "/shared-not/secret.txt",
                           shared_ + "/link.txt", shared_ + "/dirlink/secret.txt",
                           shared_ + "/../outside/secret.txt", shared_ + "/fifo", shared_,
                           std::string("relative/ok.txt"), shared_ + "/missing.txt"}) {
    std::string why;
    EXPECT_FALSE(sender_->sendFile(path, kLoopback, &why)) << path;
    // Each refusal comes with a reason.
    EXPECT_FALSE(why.empty());
  }
  // The sender refuses, nothing connects, and after connectWait the receiver fails without saving
  // anything.
  auto refused = fetch(shared_ + "/link.txt");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "the owner did not connect");
  EXPECT_EQ(filesIn(into_), std::vector<std::string>{});
  // A link that stays inside the share is the shared file it names.
  auto inside = fetch(shared_ + "/inside-link.txt");
  ASSERT_TRUE(inside.ok) << inside.error;
  EXPECT_EQ(readFile(inside.savedPath), "ok");
}

TEST_F(LoopbackTransfer, TheFileSentIsTheFileChecked) {
  // Once opened and checked, swapping the path for a link to a secret changes nothing.
  dir_.write("outside/secret.txt", "secret");
  dir_.write("shared/doc.txt", "shared text");
  // Opens and checks once; the returned descriptor keeps the checked file even if the path changes
  // later.
  SharedFile file = openSharedFile(shared_ + "/doc.txt", {shared_});
  ASSERT_TRUE(file) << file.error;
  // Swaps the path for a link to the secret after the check.
  std::filesystem::remove(shared_ + "/doc.txt");
  std::filesystem::create_symlink(dir_.path() + "/outside/secret.txt", shared_ + "/doc.txt");
  char buffer[64] = {};
  // The descriptor still reads the 11 bytes of the original text.
  ASSERT_EQ(::read(file.fd.get(), buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "shared text");
  // Opening the path again now follows the link out of the share and is refused.
  EXPECT_FALSE(openSharedFile(shared_ + "/doc.txt", {shared_}));
  // The boundary: a sibling folder that starts with the shared name is not inside it.
  dir_.write("shared2/x.txt", "x");
  // "shared2" starts with "shared" but is a different folder.
  EXPECT_FALSE(openSharedFile(dir_.path() + "/shared2/x.txt", {shared_}));
}

// A fake owner: connects to the receiver from `from` and writes `bytes`, then holds the
// connection for `hold` (or closes at once).
void fakeOwner(uint32_t from, const std::string& bytes, std::chrono::milliseconds hold) {
  // A raw TCP client that plays either the owner or a stranger.
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(from);
  ::bind(sock, reinterpret_cast<sockaddr*>(&source), sizeof source);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(testPort());
  to.sin_addr.s_addr = htonl(kLoopback);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    (void)!::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Holding the connection keeps it from looking closed, which the stall and header-wait cases
    // rely on.
    std::this_thread::sleep_for(hold);
  }
  ::close(sock);
}

TEST_F(LoopbackTransfer, BrokenDeliveriesFailAndLeaveNoFile) {
  // A header promising 1000 bytes, used by the first two cases.
  std::string header = buildSendFileHeader("x", 1000);
  // Each case either closes at once or holds for 3000 ms, past the 1 s stall and header limits.
  // The 5000 bytes with no line end are reported as too long rather than as a timeout.
  struct Case {
    const char* what;
    std::string bytes;
    std::chrono::milliseconds hold;
    const char* error;
  } cases[] = {
      {"short", header + std::string(10, 'a'), 0ms, "the owner closed the connection after 10 of 1000 bytes"},
      {"stalled", header + std::string(10, 'a'), 3000ms, "the transfer stalled after 10 of 1000 bytes"},
      {"no header", "[Junk]\r\n", 0ms, "the owner closed the connection before the header"},
      {"header too long", std::string(5000, 'h'), 2000ms, "the header line is too long"},
      {"header never ends", "[SendFile]", 3000ms, "no header line within the time allowed"},
  };
  for (const auto& c : cases) {
    FetchRequest request{kLoopback, "/far/x.txt", into_ + "/", false};
    std::thread owner;
    auto start = std::chrono::steady_clock::now();
    auto result = receiver_.fetch(request,
                                  [&] {
                                    // The owner thread starts only when fetch asks for the file,
                                    // so the receiver is already waiting.
                                    owner = std::thread([&] { fakeOwner(kLoopback, c.bytes, c.hold); });
                                    return true;
                                  },
                                  nullptr, cancel_);
    // Joined before the checks, so the fake owner is finished before the next case connects to the
    // same port.
    owner.join();
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    // Each case must end within 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.what;
    // A broken delivery leaves no partial file behind.
    EXPECT_EQ(filesIn(into_), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(LoopbackTransfer, OnlyThePendingFetchsOwnerMayConnect) {
  // No fetch pending: a connection is closed unread.
  std::string error;
  // Listens with no fetch pending, so any connection is unexpected.
  ASSERT_TRUE(receiver_.listen(&error)) << error;
  fakeOwner(kLoopback, buildSendFileHeader("x", 1) + "x", 200ms);
  // That connection is counted as refused and nothing is saved.
  EXPECT_TRUE(eventually([&] { return receiver_.refusedConnections() == 1; }, 3s));

  // Pending for 127.0.0.2: the same bytes from 127.0.0.1 are refused, then the owner's come.
  FetchRequest request{kLoopback2, "/far/x.txt", into_ + "/", false};
  std::thread third, owner;
  auto result = receiver_.fetch(request,
                                [&] {
                                  third = std::thread([&] {
                                    fakeOwner(kLoopback, buildSendFileHeader("x", 5) + "EVIL!", 300ms);
                                    owner = std::thread([&] {
                                      fakeOwner(kLoopback2, buildSendFileHeader("x", 5) + "GOOD!", 300ms);
                                    });
                                  });
                                  return true;
                                },
                                nullptr, cancel_);
  third.join();
  owner.join();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(readFile(into_ + "/x.txt"), "GOOD!");
  EXPECT_EQ(receiver_.refusedConnections(), 2u);
}

TEST_F(LoopbackTransfer, CancellingAWaitingOrRunningFetchStopsIt) {
  FetchRequest request{kLoopback, "/far/x.txt", into_ + "/", false};
  std::thread owner;
  // Sets the flag 300 ms in, while the owner, which promised 100 bytes and sent 3, still holds the
  // connection.
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel_ = true;
  });
  auto result = receiver_.fetch(request,
                                [&] {
                                  owner = std::thread([&] {
                                    fakeOwner(kLoopback, buildSendFileHeader("x", 100) + "abc", 900ms);
                                  });
                                  return true;
                                },
                                nullptr, cancel_);
  canceller.join();
  owner.join();
  EXPECT_FALSE(result.ok);
  // Cancellation is reported apart from other failures, and the partial file is removed.
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(filesIn(into_), std::vector<std::string>{});
}

// The queue with the loopback owner behind it.
class LoopbackQueue : public LoopbackTransfer {
protected:
  void SetUp() override {
    LoopbackTransfer::SetUp();
    // The queue uses the fixture's receiver. Its request callback asks the sender directly, the
    // next callback counts completed entries, and the last creates and returns the default folder.
    queue_ = std::make_unique<FileGetQueue>(
        receiver_, *receiveLog_,
        [&](const std::string&, const std::string& path) {
          sender_->sendFile(path, kLoopback);
          return true;
        },
        [&](const std::string&) { ++completed_; },
        [&] {
          makeFolders(dir_.path() + "/default/");
          return dir_.path() + "/default/";
        });
    // Entries run only once the queue is started.
    queue_->start();
  }
  // Destroys the queue first, while the receiver, sender and log it was given still exist.
  void TearDown() override { queue_.reset(); }

  // True when no entry is waiting or receiving; an empty queue also counts as settled.
  bool settled() {
    for (auto& e : queue_->entries())
      if (e.Status == QueueRecord::Waiting || e.Status == QueueRecord::Receiving) return false;
    return true;
  }

  std::unique_ptr<ReceiveLog> receiveLog_ = std::make_unique<ReceiveLog>(dir_.path() + "/log/");
  std::unique_ptr<FileGetQueue> queue_;
  std::atomic<int> completed_{0};
};

TEST_F(LoopbackQueue, EntriesRunInOrderAndTheLogKeepsTheReceivedOnes) {
  dir_.write("shared/a.txt", "alpha");
  dir_.write("shared/b c.txt", "bravo");
  // The middle path is not a file in the share, so the sender refuses it and that entry fails.
  ASSERT_EQ(queue_->add({{"owner pc", "127.0.0.1", shared_ + "/a.txt", "5 Byte "},
                         {"owner pc", "127.0.0.1", shared_ + "/not-shared.txt", "1 Byte "},
                         {"owner pc", "127.0.0.1", shared_ + "/b c.txt", "5 Byte "}},
                        into_),
            3u);
  ASSERT_TRUE(eventually([&] { return settled(); }, 20s));
  auto entries = queue_->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Status, QueueRecord::Received);
  EXPECT_EQ(entries[0].savePath, into_ + "/");
  // A received entry shows "100%".
  EXPECT_EQ(entries[0].progress, "100%");
  EXPECT_EQ(entries[1].Status, QueueRecord::Failed);  // and the queue went on
  EXPECT_EQ(entries[1].progress, "the owner did not connect");
  EXPECT_EQ(entries[2].Status, QueueRecord::Received);
  EXPECT_EQ(readFile(into_ + "/b c.txt"), "bravo");
  // Only the two received entries reach the completion callback.
  EXPECT_EQ(completed_, 2);
  std::string logText = readFile(receiveLog_->path());
  // Spaces in the owner name are marked too, and the first record starts the file.
  EXPECT_EQ(logText.rfind("a.txt|5#@Byte#@|owner#@pc|", 0), 0u) << logText;
  EXPECT_NE(logText.find("\r\nb#@c.txt|5#@Byte#@|owner#@pc|"), std::string::npos) << logText;

  // The next start lists the received ones from the log.
  FileGetQueue reloaded(receiver_, *receiveLog_, nullptr, nullptr, nullptr);
  // loadHistory lists the received entries from the log, without their remote paths; the null
  // callbacks are not needed for this.
  ASSERT_TRUE(reloaded.loadHistory().read());
  auto history = reloaded.entries();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].filename, "b c.txt");
  EXPECT_EQ(history[1].ownerName, "owner pc");
  EXPECT_EQ(history[1].Status, QueueRecord::Received);
  EXPECT_TRUE(history[1].filePath.empty());

  // Clearing empties the list and deletes the log file.
  ASSERT_TRUE(queue_->clear());
  EXPECT_EQ(queue_->FileQueueCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(receiveLog_->path()));
}

TEST_F(LoopbackQueue, AGoneFolderFallsBackAndCancelledEntriesAreSkipped) {
  dir_.write("shared/a.txt", "alpha");
  std::string gone = dir_.path() + "/gone";
  std::filesystem::create_directories(gone);
  // Created and then removed, so the folder is known not to exist.
  std::filesystem::remove(gone);
  // The pause gives time for cancel(1) to act before that entry runs.
  queue_->setPause(500ms);
  ASSERT_EQ(queue_->add({{"o", "127.0.0.1", shared_ + "/a.txt", ""},
                         {"o", "127.0.0.1", shared_ + "/a.txt", ""}},
                        gone),
            2u);
  // Entries are indexed from 0, so 1 is the second entry.
  EXPECT_TRUE(queue_->cancel(1));
  ASSERT_TRUE(eventually([&] { return settled(); }, 10s));
  auto entries = queue_->entries();
  EXPECT_EQ(entries[0].Status, QueueRecord::Received);
  // The missing folder gave way to the default one.
  EXPECT_EQ(entries[0].savePath, dir_.path() + "/default/");
  EXPECT_EQ(readFile(dir_.path() + "/default/a.txt"), "alpha");
  EXPECT_EQ(entries[1].Status, QueueRecord::Failed);
  // A cancelled entry is marked failed with "Cancelled" and is skipped.
  EXPECT_EQ(entries[1].progress, "Cancelled");
  EXPECT_FALSE(queue_->cancel(0));  // received: nothing to cancel
}

TEST(FileGetQueue, HoldsTenThousandAndOneEntries) {
  TempDir dir;
  FileReceiver receiver;
  ReceiveLog log(dir.path() + "/log/");
  // Never started, so added entries stay waiting and nothing is fetched.
  FileGetQueue queue(receiver, log, nullptr, nullptr, nullptr);  // not started: nothing runs
  std::vector<RemoteFile> rows(6000, RemoteFile{"o", "192.0.2.2", "/s/a.txt", ""});
  EXPECT_EQ(queue.add(rows, dir.path()), 6000u);
  // 6000 + 4001 = 10001 = kFileQueueSize, so the second add takes only 4001 and the third takes
  // none.
  EXPECT_EQ(queue.add(rows, dir.path()), 4001u);
  EXPECT_EQ(queue.add(rows, dir.path()), 0u);
  EXPECT_EQ(queue.FileQueueCount(), kFileQueueSize);
  // The history is loaded only into an empty list, and up to the same size.
  std::string lines;
  // 10005 history lines, four more than the queue holds.
  for (int i = 0; i < 10005; ++i) lines += "f" + std::to_string(i) + "|1|o|t|/r/\r\n";
  dir.write("log/Log.txt", lines);
  ASSERT_TRUE(queue.loadHistory().read());
  // The list was not empty, so no history was loaded and the first entry is still a waiting one.
  EXPECT_EQ(queue.entries()[0].Status, QueueRecord::Waiting);
  ASSERT_TRUE(queue.clear());
  EXPECT_FALSE(std::filesystem::exists(log.path()));
  dir.write("log/Log.txt", lines);
  // Into an empty list, only the first 10001 lines load, f0 through f10000.
  ASSERT_TRUE(queue.loadHistory().read());
  EXPECT_EQ(queue.FileQueueCount(), kFileQueueSize);
  EXPECT_EQ(queue.entries().back().filename, "f10000");
}

}  // namespace
}  // namespace morvane::lan
