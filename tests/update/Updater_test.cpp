/*
 * Tests Updater against a loopback HTTP server and a test signing key. The check reads
 * Update/Update.inf from the configured server and reports newer, newest, off, managed by the
 * system, or failed with a reason. The install downloads the archive and its signature and
 * verifies them. It then unpacks the archive into the program folder and renames Morvane2 over the
 * running executable. Program models a portable folder whose settings choose the server and key,
 * and WithServer points those settings at the test server. Failures and cancellation are judged by
 * comparing folder snapshots.
 */
#include "update/Updater.h"
#include "update/UpdateSignature.h"

#include "base/SettingsFile.h"
#include "support/TempDir.h"
#include "support/UpdateRelease.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace morvane {
namespace {

using test::folderSnapshot;
using test::makeZip;
using test::newVersionArchive;
using test::readFile;
using test::TempDir;
using test::UpdateServer;

// A portable program: its folder holds the running "morvane" and its settings.
struct Program {
  TempDir dir;
  // Each updater() call builds its source from these settings anew, so a set() between calls
  // affects the next updater.
  SettingsFile settings{dir.file("Setting.ini")};
  Program() { dir.write("morvane", "old executable"); }
  // The folder is given with a trailing slash, followed by the path of the executable to replace.
  UpdateTarget target() const { return {dir.path() + "/", dir.file("morvane")}; }
  // "1.2.5" is the running version that every offered version is compared against.
  Updater updater() const { return Updater(UpdateSource::fromSettings(settings), target(), "1.2.5"); }
  InstallResult install(const std::string& url, const std::atomic<bool>& cancel = never(),
                        const HttpProgress& progress = {}) const {
    const Updater u = updater();
    return u.Download(url, dir.path(), true, progress, cancel);
  }
  // A function-local static that stays false. It can serve as the default for a const reference
  // parameter and outlives every call.
  static const std::atomic<bool>& never() {
    static const std::atomic<bool> flag{false};
    return flag;
  }
};

// A program that trusts the test's server and key.
class WithServer : public ::testing::Test {
protected:
  // server and program are built before this body runs, so the settings file exists when the
  // server writes its address and key into it.
  WithServer() { server.configure(program.settings); }
  UpdateServer server;
  Program program;
};
using UpdateChecks = WithServer;
using UpdateInstall = WithServer;

TEST_F(UpdateChecks, AsksTheConfiguredServerAndAnnouncesOnlyANewerVersion) {
  const struct {
    const char* what;
    std::string reply;
    int status;
    UpdateCheck::Outcome outcome;
  } cases[] = {
      {"newer", test::updateInf("1.3.0", "Faster.", "http://x/u.zip"), 200, UpdateCheck::NewerVersion},
      {"same", test::updateInf("1.2.5", "m", "u"), 200, UpdateCheck::NewestVersion},
      {"older: no downgrade", test::updateInf("1.2.4", "m", "u"), 200, UpdateCheck::NewestVersion},
      {"version with its line break: no version", test::updateInf("1.2.6\r\n", "m", "u"), 200, UpdateCheck::Failed},
      {"missing markers", "#version_Begin1.3.0#version_End#URL_Beginu#URL_End", 200, UpdateCheck::Failed},
      {"server error", test::updateInf("1.3.0", "m", "u"), 500, UpdateCheck::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the reply on the same route before a fresh updater asks.
    server.http.set("/Update/Update.inf", {c.status, c.reply});
    const UpdateCheck check = program.updater().GetUpdateInfo();
    EXPECT_EQ(check.outcome, c.outcome) << check.error;
    // The error text is empty exactly when the outcome is not Failed.
    EXPECT_EQ(check.error.empty(), c.outcome != UpdateCheck::Failed);
    if (c.outcome == UpdateCheck::NewerVersion) {
      EXPECT_EQ(check.info.version, "1.3.0");
      EXPECT_EQ(check.info.message, "Faster.");
      EXPECT_EQ(check.info.url, "http://x/u.zip");
    }
  }
  // Six requests, one per case, show that every check asked the server once.
  EXPECT_EQ(server.http.requests("/Update/Update.inf"), 6);
}

TEST(UpdateCheckSettings, DefaultsOffManagedOrNoAnswer) {
  Program program;
  // Absent: the maker's server over HTTPS and the built-in key (not contacted here).
  EXPECT_EQ(UpdateSource::fromSettings(program.settings).server, kDefaultUpdateServer);
  EXPECT_TRUE(std::string(kDefaultUpdateServer).starts_with("https://"));
  // The built-in key must decode as a key.
  EXPECT_TRUE(decodeUpdatePublicKey(UpdateSource::fromSettings(program.settings).publicKey));

  UpdateServer server;
  server.configure(program.settings);
  server.offer("1.3.0", newVersionArchive());
  // A folder the program cannot write belongs to the system: nothing is asked.
  const Updater managed(UpdateSource::fromSettings(program.settings), {program.dir.file("missing/"), ""}, "1.2.5");
  EXPECT_EQ(managed.GetUpdateInfo().outcome, UpdateCheck::ManagedBySystem);
  // Root can write into a 0555 folder, so the read-only case runs only for other users.
  if (!test::runningAsRoot()) {
    TempDir readOnly;
    ::chmod(readOnly.path().c_str(), 0555);
    const Updater ro(UpdateSource::fromSettings(program.settings), {readOnly.path() + "/", ""}, "1.2.5");
    EXPECT_EQ(ro.GetUpdateInfo().outcome, UpdateCheck::ManagedBySystem);
  }
  // Written empty: no check, nothing asked.
  program.settings.set("UpdateServer", "");
  EXPECT_EQ(program.updater().GetUpdateInfo().outcome, UpdateCheck::Off);
  // Zero requests so far confirms that the managed cases and the Off case never contacted the
  // server.
  EXPECT_EQ(server.http.requests("/Update/Update.inf"), 0);

  // Nobody listening: a failure with its reason, not "newest".
  std::string closedPort;
  {
    // The server is started and destroyed inside the block, leaving a URL on a port that no longer
    // answers.
    test::HttpTestServer gone;
    closedPort = gone.url();
  }
  program.settings.set("UpdateServer", closedPort + "/");
  const UpdateCheck check = program.updater().GetUpdateInfo();
  EXPECT_EQ(check.outcome, UpdateCheck::Failed);
  // The error names the loopback address that was tried.
  EXPECT_NE(check.error.find("127.0.0.1"), std::string::npos) << check.error;
}

TEST_F(UpdateInstall, ASignedArchiveIsKeptUnpackedAndReplacesTheExecutable) {
  const std::string archive = newVersionArchive();
  server.offer("1.3.0", archive);
  // The archive also holds lib/notes.txt, so the old copy must be overwritten.
  program.dir.write("lib/notes.txt", "old notes");  // replaced without asking

  int64_t lastReceived = -1, lastTotal = -1;
  // The callback keeps only the last report, which must give both received and total as the
  // archive's size.
  const InstallResult result = program.install(server.archiveUrl(), Program::never(), [&](int64_t r, int64_t t) {
    lastReceived = r;
    lastTotal = t;
  });
  ASSERT_EQ(result.status, InstallResult::Installed) << result.error;
  EXPECT_EQ(lastReceived, static_cast<int64_t>(archive.size()));
  EXPECT_EQ(lastTotal, static_cast<int64_t>(archive.size()));
  // The downloaded archive stays in the folder as Update.zip.
  EXPECT_EQ(readFile(program.dir.file("Update.zip")), archive);
  EXPECT_EQ(readFile(program.dir.file("lib/notes.txt")), "version 1.3.0");
  // "Morvane2" took the executable's place by a rename, runnable.
  EXPECT_NE(readFile(program.dir.file("morvane")).find("restarted.txt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(program.dir.file("Morvane2")));
  // The replaced executable must keep the execute permission for the user.
  EXPECT_EQ(::access(program.dir.file("morvane").c_str(), X_OK), 0);
  ASSERT_FALSE(result.written.empty());
  // Update.zip is listed as the first file written.
  EXPECT_EQ(result.written.front(), program.dir.file("Update.zip"));
  // No staging file is left behind.
  for (const auto& [path, content] : folderSnapshot(program.dir.path()))
    EXPECT_EQ(path.find(".update-new"), std::string::npos) << path;
}

TEST_F(UpdateInstall, ARefusedOrFailedDownloadSaysWhyAndChangesNothing) {
  test::SigningKey stranger;
  TempDir outside;
  // "out" is a symbolic link in the program folder to a folder outside it, used to check that
  // entries are not written through it.
  ASSERT_EQ(::symlink(outside.path().c_str(), program.dir.file("out").c_str()), 0);
  const std::string good = newVersionArchive();
  const auto signedWith = [](const std::string& bytes, const test::SigningKey& k) { return k.sign(bytes); };

  const struct {
    const char* what;
    std::string archive;
    std::string signature;  // empty: none served
    // The server stops after this many bytes of the archive; npos sends it whole.
    size_t cutAfter = std::string::npos;
    // A text the error must contain for that case.
    const char* reason;
  } cases[] = {
      {"unsigned", good, "", std::string::npos, "signature"},
      {"signed by another key", good, signedWith(good, stranger), std::string::npos, "not signed"},
      {"a signature of other bytes", good, signedWith(good + "x", server.key), std::string::npos, "not signed"},
      {"truncated", good, signedWith(good, server.key), good.size() / 2, "download failed"},
      {"zip slip with ..", makeZip({{"Morvane2", "x", 0100755}, {"../evil.txt", "x"}}), "", std::string::npos, ".."},
      {"absolute name", makeZip({{"Morvane2", "x", 0100755}, {"/tmp/evil.txt", "x"}}), "", std::string::npos,
       "absolute"},
      {"through a link in the folder", makeZip({{"Morvane2", "x", 0100755}, {"out/evil.txt", "x"}}), "",
       std::string::npos, "outside"},
      {"a symbolic link entry", makeZip({{"Morvane2", "x", 0100755}, {"link", "/etc/passwd", 0120777}}), "",
       std::string::npos, "symbolic link"},
      {"no new executable", makeZip({{"lib/notes.txt", "x"}}), "", std::string::npos, "Morvane2"},
      {"not a zip", "just bytes", "", std::string::npos, "not a zip"},
  };
  // One snapshot serves every case: each one must leave the program folder as it was and the
  // outside folder empty.
  const auto before = folderSnapshot(program.dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases without a signature of their own (other than "unsigned") are signed properly.
    const bool unsignedCase = std::string(c.what) == "unsigned";
    server.http.set(server.kArchivePath, {200, c.archive, c.cutAfter});
    // The unsigned case gets a 404 for the signature. Any other case without its own signature
    // gets one made with the server's key over its own archive.
    server.http.set(std::string(server.kArchivePath) + ".sig",
                    unsignedCase ? test::HttpTestServer::Route{404, "no"}
                                 : test::HttpTestServer::Route{200, c.signature.empty() ? server.key.sign(c.archive) : c.signature});
    const InstallResult result = program.install(server.archiveUrl());
    EXPECT_EQ(result.status, InstallResult::Failed);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    // No case may report a written file.
    EXPECT_TRUE(result.written.empty());
    EXPECT_EQ(folderSnapshot(program.dir.path()), before);
    EXPECT_TRUE(folderSnapshot(outside.path()).empty());
  }

  // A key in the settings that is no key stops before anything is fetched.
  program.settings.set("UpdatePublicKey", "c2hvcnQ=");
  // The request count is recorded so the next checks can prove that no archive request followed.
  const int asked = server.http.requests(server.kArchivePath);
  const auto withBadKey = folderSnapshot(program.dir.path());
  EXPECT_NE(program.install(server.archiveUrl()).error.find("UpdatePublicKey"), std::string::npos);
  EXPECT_EQ(server.http.requests(server.kArchivePath), asked);
  EXPECT_EQ(folderSnapshot(program.dir.path()), withBadKey);
}

TEST_F(UpdateInstall, CancelEndsAStalledTransferAndWritesNothing) {
  const std::string archive = newVersionArchive();
  server.offer("1.3.0", archive);
  // A third of the archive is sent and then the connection stalls without closing, so only
  // cancellation can end the transfer.
  server.http.set(server.kArchivePath, {200, archive, archive.size() / 3, /*stall=*/true});
  const auto before = folderSnapshot(program.dir.path());

  std::atomic<bool> cancel{false};
  std::atomic<int64_t> received{0};
  // The thread waits for the first progress report and then sets the flag; jthread joins the
  // thread when it goes out of scope.
  std::jthread canceller([&] {
    while (received.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel = true;
  });
  const InstallResult result = program.install(server.archiveUrl(), cancel, [&](int64_t r, int64_t) { received = r; });
  EXPECT_EQ(result.status, InstallResult::Cancelled);
  EXPECT_GT(received.load(), 0);
  // At most the third the server sent can have been received.
  EXPECT_LE(received.load(), static_cast<int64_t>(archive.size() / 3));
  // The signature is never asked for, because the transfer ended while the archive was still being
  // fetched.
  EXPECT_EQ(server.http.requests(std::string(server.kArchivePath) + ".sig"), 0);
  EXPECT_EQ(folderSnapshot(program.dir.path()), before);
}

}  // namespace
}  // namespace morvane
