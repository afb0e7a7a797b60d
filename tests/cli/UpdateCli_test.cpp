/*
 * Gives each test a temporary home whose Setting.ini is pointed at a local update server. The
 * tests then run `update check` and `update install` through the CLI and check the printed lines,
 * the exit status and the files written.
 */
#include "base/SettingsFile.h"
#include "support/TempDir.h"
#include "support/UpdateRelease.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::runCli;
using test::TempDir;

struct CliProgram {
  TempDir home;
  test::UpdateServer server;
  CliProgram() {
    // The settings are written into the home that runCli passes, so the CLI reads the test
    // server's address from there.
    SettingsFile settings(home.file("Setting.ini"));
    server.configure(settings);
  }
};

TEST(UpdateCli, CheckSaysWhatTheServerOffers) {
  CliProgram p;
  int status = -1;
  // The server's text is printed line by line, its control characters escaped.
  p.server.offer("1.3.0", test::newVersionArchive(), &p.server.key, "Faster search.\r\nNew \x1b[2Jviewer.");
  // The CRLF splits into two printed lines, and the ESC byte is printed as the text \x1B instead
  // of being sent raw.
  EXPECT_EQ(runCli(p.home, "update check", &status), "A newer version 1.3.0\nFaster search.\nNew \\x1B[2Jviewer.\n");
  EXPECT_EQ(status, 0);

  // The output shows that neither 1.2.5 nor 1.2.4 is taken as newer than the running program.
  for (const char* version : {"1.2.5", "1.2.4"}) {
    p.server.offer(version, test::newVersionArchive());
    EXPECT_EQ(runCli(p.home, "update check", &status), "You are using the newest version.\n");
    EXPECT_EQ(status, 0);
  }

  // A 500 answer for the info file must fail, and the message must include the code.
  p.server.http.set("/Update/Update.inf", {500, "oops"});
  const std::string out = runCli(p.home, "update check", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("could not check for updates"), std::string::npos) << out;
  EXPECT_NE(out.find("500"), std::string::npos) << out;
}

TEST(UpdateCli, InstallWritesOnlyAVerifiedArchiveIntoTheFolder) {
  CliProgram p;
  TempDir parent;
  const std::string to = parent.file("new");
  int status = -1;
  // Signed by a stranger: refused, nothing written (not even the folder).
  test::SigningKey stranger;
  // The archive is signed with a key the server does not hold.
  p.server.offer("1.3.0", test::newVersionArchive(), &stranger);
  std::string out = runCli(p.home, "update install --to " + to, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("not signed"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(to));

  p.server.offer("1.3.0", test::newVersionArchive());
  out = runCli(p.home, "update install --to " + to, &status);
  EXPECT_EQ(status, 0) << out;
  // Each written path is printed: the archive first, then the files unpacked from it.
  EXPECT_EQ(out, to + "/Update.zip\n" + to + "/Morvane2\n" + to + "/lib/notes.txt\n");
  EXPECT_EQ(test::readFile(to + "/lib/notes.txt"), "version 1.3.0");
  // No restart and no replacement: the new executable waits beside the old one.
  EXPECT_TRUE(std::filesystem::exists(to + "/Morvane2"));

  // A folder named relative to where the command runs.
  const std::string relative = test::runCommand("cd " + parent.path() + " && " MORVANE_BIN_DIR "/morvane-cli --home " +
                                                p.home.path() + " --data " + p.home.path() + "/data update install --to rel 2>&1",
                                                &status);
  // A relative --to resolves against the folder the command was started in, here parent.
  EXPECT_EQ(status, 0) << relative;
  EXPECT_EQ(test::readFile(parent.file("rel/lib/notes.txt")), "version 1.3.0");
}

}  // namespace
}  // namespace morvane
