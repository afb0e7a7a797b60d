/*
 * Tests the update windows inside the running main form. At start a quiet check may open the info
 * form; Yes there opens the download form and installs, and a message box then reports the result.
 * Only after that box is accepted does the controller request a restart. UpdatingProgram gives the
 * program a home whose settings point at the test server, and an install folder of its own passed
 * in through MainFormHooks. Two further tests check the progress form alone and run the real
 * executable from start to restart.
 */
#include "base/BytesToStr.h"
#include "base/SettingsFile.h"
#include "support/TempDir.h"
#include "support/UiProgram.h"
#include "support/UpdateRelease.h"
#include "update/ui/TUpgradeDownloadForm.h"
#include "update/ui/TUpgradeInfoForm.h"
#include "update/ui/UpdateController.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::folderSnapshot;
using test::readFile;
using test::TempDir;

// The window program on a temporary home whose portable folder (with its "morvane") is
// `folder`, asking the test's loopback server.
struct UpdatingProgram {
  TempDir home;
  test::FixtureTree tree;
  TempDir folder;
  test::UpdateServer server;
  std::unique_ptr<test::UiProgram> program;
  // Created before start, so the check run at start is its first signal.
  std::unique_ptr<QSignalSpy> checks;  // every check that ended, the one at start first

  UpdatingProgram() {
    folder.write("morvane", "old executable");
    // The settings are written before start, so the program reads the test server and key when it
    // starts.
    SettingsFile settings(home.file("Setting.ini"));
    server.configure(settings);
  }
  void start() {
    program = std::make_unique<test::UiProgram>(home.path(), tree.root(), [this](MainFormHooks& hooks) {
      // The update replaces the executable in `folder`, not anything beside the real build.
      hooks.updateTarget = UpdateTarget{folder.path() + "/", folder.file("morvane")};
    });
    ASSERT_NE(updates(), nullptr);
    checks = std::make_unique<QSignalSpy>(updates(), &UpdateController::checkFinished);
    ASSERT_TRUE(program->start());
  }
  UpdateController* updates() const { return program->form->updateController(); }
  TUpgradeInfoForm* info() const { return updates()->infoForm(); }
  TUpgradeDownloadForm* download() const { return updates()->downloadForm(); }
  // The message box the check or the download left open, if any.
  QMessageBox* box() const {
    // Only visible boxes count, so a box already accepted and hidden is never returned.
    for (QMessageBox* b : program->form->findChildren<QMessageBox*>())
      if (b->isVisible()) return b;
    return nullptr;
  }
  void checkFromMenu() {
    // "Check For Updates" must be the first item of the Help menu.
    QAction* item = program->form->helpMenu()->actions().at(0);
    ASSERT_EQ(item->text(), "Check For Updates");
    ASSERT_TRUE(item->isEnabled());
    // A fresh spy per call, so wait returns when this check ends rather than an earlier one.
    QSignalSpy done(updates(), &UpdateController::checkFinished);
    item->trigger();
    ASSERT_TRUE(done.wait(10000));
  }
};

TEST(UpdateWindows, StartUpAnnouncementYesDownloadsInstallsAndRestarts) {
  UpdatingProgram p;
  const std::string archive = test::newVersionArchive();
  // The message has a line break, which the label must show unchanged.
  p.server.offer("1.3.0", archive, &p.server.key, "Faster search.\nA new viewer.");
  p.start();
  // About a second after start, unasked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.info()->isVisible(); }, 10000));
  EXPECT_EQ(p.info()->windowTitle(), "Update");
  EXPECT_EQ(p.info()->messageLabel()->text(), "Faster search.\nA new viewer.");
  // Nothing is downloaded before Yes is pressed.
  EXPECT_EQ(p.server.http.requests(p.server.kArchivePath), 0);

  QSignalSpy finished(p.updates(), &UpdateController::downloadFinished);
  QSignalSpy restart(p.updates(), &UpdateController::restartRequested);
  QTest::mouseClick(p.info()->yesButton(), Qt::LeftButton);
  EXPECT_FALSE(p.info()->isVisible());
  EXPECT_EQ(p.download()->windowTitle(), "Download");
  ASSERT_TRUE(finished.wait(20000));
  // The first argument of downloadFinished is the InstallResult status as an int.
  ASSERT_EQ(finished.last().at(0).toInt(), InstallResult::Installed);
  EXPECT_FALSE(p.download()->isVisible());
  const QString size = QString::fromStdString(BytesToStr(static_cast<int64_t>(archive.size())));
  // Once the transfer is complete, both sizes equal the archive size as formatted by BytesToStr.
  EXPECT_EQ(p.download()->sizeLabel()->text(), "Total Size: " + size + "\nDownload : " + size);
  EXPECT_EQ(p.download()->progressBar()->value(), p.download()->progressBar()->maximum());

  QMessageBox* box = p.box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Update Finished.");
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_TRUE(box->windowTitle().isEmpty());
  EXPECT_TRUE(restart.isEmpty());  // the user reads the box first
  box->accept();
  // The restart request follows the box's accept, and then the main form hides.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !restart.isEmpty(); }, 5000));
  EXPECT_TRUE(p.program->form->restartRequested());
  EXPECT_FALSE(p.program->form->isVisible());
  // "Update.zip" stays; the new executable is in the old one's place.
  EXPECT_EQ(readFile(p.folder.file("Update.zip")), archive);
  EXPECT_EQ(readFile(p.folder.file("lib/notes.txt")), "version 1.3.0");
  EXPECT_NE(readFile(p.folder.file("morvane")).find("restarted.txt"), std::string::npos);
}

TEST(UpdateWindows, MenuCheckSaysNewestOrWhyItFailed) {
  UpdatingProgram p;
  // The offered version equals the running one, so the check at start shows nothing.
  p.server.offer("1.2.5", test::newVersionArchive());
  p.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.checks->isEmpty(); }, 10000));
  // A short wait lets any window that the quiet check might open appear before the checks below.
  QTest::qWait(50);  // the quiet check at start has run and shown nothing
  EXPECT_EQ(p.box(), nullptr);
  EXPECT_FALSE(p.info()->isVisible());

  p.checkFromMenu();
  QMessageBox* box = p.box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "You are using the newest version.");
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_TRUE(box->windowTitle().isEmpty());
  box->accept();
  QTest::qWait(50);

  // An error answer is not "newest".
  p.server.http.set("/Update/Update.inf", {500, "oops"});
  p.checkFromMenu();
  box = p.box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().startsWith("Could not check for updates: ")) << box->text().toStdString();
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  box->accept();
  EXPECT_FALSE(p.info()->isVisible());
}

TEST(UpdateWindows, NoAndCancelLeaveTheProgramAsItWas) {
  UpdatingProgram p;
  const std::string archive = test::newVersionArchive();
  p.server.offer("1.3.0", archive);
  // A third of the archive is sent and then the transfer stalls, so Cancel happens during the
  // download.
  p.server.http.set(p.server.kArchivePath, {200, archive, archive.size() / 3, /*stall=*/true});
  p.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.info()->isVisible(); }, 10000));
  const auto before = folderSnapshot(p.folder.path());

  QTest::mouseClick(p.info()->noButton(), Qt::LeftButton);
  EXPECT_FALSE(p.info()->isVisible());
  // After 200 ms any download started by No would already have asked for the archive.
  QTest::qWait(200);
  EXPECT_EQ(p.server.http.requests(p.server.kArchivePath), 0);

  // Asked again from the menu; "Yes" this time, then "Cancel" while the transfer hangs.
  p.checkFromMenu();
  ASSERT_TRUE(p.info()->isVisible());
  QSignalSpy finished(p.updates(), &UpdateController::downloadFinished);
  QTest::mouseClick(p.info()->yesButton(), Qt::LeftButton);
  // The label starts with "Total Size: " only once some bytes have arrived, so the progress bar is
  // above zero by then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.download()->sizeLabel()->text().startsWith("Total Size: "); }, 10000));
  EXPECT_GT(p.download()->progressBar()->value(), 0);
  QTest::mouseClick(p.download()->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(p.download()->isVisible());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.last().at(0).toInt(), InstallResult::Cancelled);
  // A cancelled download shows no message box.
  EXPECT_EQ(p.box(), nullptr);
  EXPECT_EQ(folderSnapshot(p.folder.path()), before);
  EXPECT_FALSE(p.program->form->restartRequested());
}

TEST(UpdateWindows, ARefusedArchiveIsReportedAndNothingChanges) {
  UpdatingProgram p;
  test::SigningKey stranger;
  // The archive is signed by a key the program does not trust.
  p.server.offer("1.3.0", test::newVersionArchive(), &stranger);
  p.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.info()->isVisible(); }, 10000));
  const auto before = folderSnapshot(p.folder.path());
  QSignalSpy finished(p.updates(), &UpdateController::downloadFinished);
  QTest::mouseClick(p.info()->yesButton(), Qt::LeftButton);
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.last().at(0).toInt(), InstallResult::Failed);
  QMessageBox* box = p.box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_TRUE(box->text().contains("not signed")) << box->text().toStdString();
  // The warning gives the reason and ends by saying nothing was changed.
  EXPECT_TRUE(box->text().endsWith("Nothing was changed.")) << box->text().toStdString();
  EXPECT_EQ(folderSnapshot(p.folder.path()), before);
  EXPECT_FALSE(p.program->form->restartRequested());
}

TEST(UpdateWindows, ProgressShowsTheTotalThenBothSizes) {
  test::uiApp();
  TUpgradeDownloadForm form;
  form.showForm();
  // With nothing received only the total is shown: 1536 bytes is 1.50 KB, followed by a trailing
  // blank.
  form.setProgress(0, 1536);
  EXPECT_EQ(form.sizeLabel()->text(), "1.50 KB ");
  EXPECT_EQ(form.progressBar()->maximum(), 1536);
  form.setProgress(512, 1536);
  // 512 of 1536 bytes: both lines appear, and 512 is shown in bytes as "512 Byte ".
  EXPECT_EQ(form.sizeLabel()->text(), "Total Size: 1.50 KB \nDownload : 512 Byte ");
  EXPECT_EQ(form.progressBar()->value(), 512);
  form.setProgress(1536, 1536);
  EXPECT_EQ(form.sizeLabel()->text(), "Total Size: 1.50 KB \nDownload : 1.50 KB ");
}

// The real program, copied into a portable folder: it installs the offered version, ends, and
// starts the new executable with its own arguments (the test's "Morvane2" writes them down).
TEST(UpdateWindows, TheRealProgramReplacesItselfAndStartsTheNewExecutable) {
  TempDir dir;
  test::FixtureTree tree;
  const std::string bin = dir.path() + "/bin";
  const std::string home = dir.path() + "/home";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(dir.path() + "/run");
  // A copy of the built executable is used, so the update replaces the copy and not the build
  // output.
  std::filesystem::copy_file(MORVANE_BIN_DIR "/morvane", bin + "/morvane");
  test::UpdateServer server;
  const std::string archive = test::newVersionArchive();
  server.offer("1.3.0", archive);
  std::filesystem::create_directories(home);
  SettingsFile settings(home + "/Setting.ini");
  server.configure(settings);
  settings.set("NetworkStatus", "Off");

  int status = -1;
  // Runs offscreen with leak detection off and a 120-second limit. The drives are the fixture
  // root, the home and data folders are temporary, and stderr is merged into the output.
  const std::string out = test::runCommand(
      "timeout 120 env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 XDG_RUNTIME_DIR=" + dir.path() +
          "/run MORVANE_DRIVES=" + tree.root() + " " + bin + "/morvane --home " + home + " --data " + home +
          "/data --install-update 2>&1",
      &status);
  EXPECT_EQ(status, 0) << out;
  // The new executable writes its arguments one per line. Only --home and --data with their values
  // are passed on, so --install-update is not.
  EXPECT_EQ(readFile(bin + "/restarted.txt"), "--home\n" + home + "\n--data\n" + home + "/data\n") << out;
  // Update.zip stays next to the program after the update.
  EXPECT_EQ(readFile(bin + "/Update.zip"), archive);
  EXPECT_NE(readFile(bin + "/morvane").find("restarted.txt"), std::string::npos);
  // The old program ended as an Exit does.
  EXPECT_TRUE(settings.get("ExitTime").has_value());
}

}  // namespace
}  // namespace morvane
