// The File-Get windows and the remote-row actions of the main window, on the real window
// objects with networking off ("NetworkStatus" = "Off"): peers' answers reach the window
// through the engine's receive path, and a fetch fails as it would with no network.
#include "app/MainFormHooks.h"
#include "base/SettingsFile.h"
#include "lan/FileTransmission.h"
#include "lan/LanMessage.h"
#include "lan/LanService.h"
#include "lan/RemoteLineView.h"
#include "lan/ui/FileGetQueueModel.h"
#include "lan/ui/RemoteResultTabs.h"
#include "lan/ui/TGetFileQueueForm.h"
#include "lan/ui/TSaveFilePathForm.h"
#include "lan/ui/UserListController.h"
#include "platform/NetworkAdapters.h"
#include "support/UiProgram.h"
#include "viewers/ui/TViewFileContentForm.h"
#include "viewers/ui/TViewWordMatchForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::FixtureTree;
using test::TempDir;
using test::UiProgram;

// Answers every message box with `button` and records "title: text".
struct BoxAnswers {
  QStringList seen;
  QTimer timer;
  explicit BoxAnswers(QMessageBox::StandardButton button = QMessageBox::Ok) {
    QObject::connect(&timer, &QTimer::timeout, [this, button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen << box->windowTitle() + ": " + box->text();
        if (QAbstractButton* answer = box->button(button)) answer->click();
        else box->accept();
      }
    });
    timer.start(20);
  }
};

struct TransferProgram {
  TempDir home;
  FixtureTree tree;
  std::unique_ptr<UiProgram> program;
  long clock = 1000;

  TransferProgram() {
    SettingsFile(home.path() + "/Setting.ini").set("NetworkStatus", "Off");
    program = std::make_unique<UiProgram>(home.path(), tree.root(), [](MainFormHooks& hooks) {
      hooks.applyNetworkStatus = [](TMainForm& form) { form.lanList()->applyStoredNetworkStatus(); };
    });
    lan::LanOptions options;
    options.pcName = "testpc";
    options.myIp = "192.0.2.1";
    options.machineIdFile = home.write("machine-id", "5678\n");
    program->engine.lan().configure(options);
  }
  bool start() {
    if (program->engine.settings().get("NetworkStatus") != "Off") return false;  // never the root's network
    program->engine.lan().start();
    return program->start();
  }
  TMainForm& form() { return *program->form; }
  std::string data() { return home.path() + "/data"; }

  // A datagram from `sourceIp`, through the engine's receive path.
  void feed(std::string message, const std::string& sourceIp) {
    message = lan::setNode(message, "HardcodeAndPcName", "abc|peer-" + sourceIp);
    message = lan::setNode(message, "ExactTime", std::to_string(++clock));
    uint32_t source = 0;
    platform::parseIpv4(sourceIp, source);
    program->engine.lan().receiveDatagram(message, source);
    program->engine.lan().dispatchPending();
  }
};

TEST(FileGetWindows, HistoryOpenFolderAndClearResultsList) {
  TransferProgram p;
  std::string received = p.home.path() + "/My Files/";
  std::filesystem::create_directories(received);
  p.home.write("data/Morvane/ReceiveLog/Log.txt",
               "a#@b.txt|1.00#@KB#@|bravo|2026-12-13#@08:00:00|" + received + "\r\n"
               "c.txt|2#@Byte#@|alpha|2026-12-13#@08:00:01|/nowhere/at/all/\r\n");
  ASSERT_TRUE(p.start());
  TGetFileQueueForm* results = p.form().getFileQueueForm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return results->model()->rowCount() == 2; }, 5000));
  auto* model = results->model();
  EXPECT_EQ(model->index(0, 0).data().toString(), "a b.txt");
  EXPECT_EQ(model->index(0, 1).data().toString(), "1.00 KB ");
  EXPECT_EQ(model->index(0, 2).data().toString(), "bravo");
  EXPECT_EQ(model->index(0, 4).data().toString(), QString::fromStdString(received));
  EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Save Path");

  // The toolbar's "File-Get" shows the window.
  emit p.form().fileGetRequested();
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(results->windowTitle(), "File-Get Results");

  QMenu* menu = results->rowMenu(1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Open Folder");
  {
    BoxAnswers answers;
    menu->actions()[0]->trigger();
    EXPECT_EQ(answers.seen, QStringList{": Folder does not exist"});
  }
  {
    BoxAnswers answers(QMessageBox::Cancel);
    results->clearButton()->click();
    EXPECT_EQ(answers.seen, QStringList{": Are you sure to clear results list?"});
    EXPECT_EQ(model->rowCount(), 2);
  }
  {
    BoxAnswers answers(QMessageBox::Ok);
    results->clearButton()->click();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(p.data() + "/Morvane/ReceiveLog/Log.txt"));
  }
}

TEST(FileGetWindows, PathToGetFilesAndQueueingRemoteRows) {
  TransferProgram p;
  ASSERT_TRUE(p.start());
  TSaveFilePathForm* path = p.form().saveFilePathForm();
  std::string fallback = p.data() + "/MorvaneRecieve/";
  ASSERT_TRUE(QTest::qWaitFor([&] { return path->folder() == QString::fromStdString(fallback); }, 5000));
  EXPECT_EQ(p.program->engine.settings().get("SaveFilePath"), fallback);
  EXPECT_TRUE(std::filesystem::is_directory(fallback));
  {
    BoxAnswers answers;
    path->setFolder("  ");
    path->okButton()->click();
    path->setFolder(QString::fromStdString(p.home.path() + "/missing"));
    path->okButton()->click();
    EXPECT_EQ(answers.seen, (QStringList{"Morvane: Please select a folder", "Morvane: Path does not exist."}));
  }
  path->setFolder(QString::fromStdString(p.home.path()));
  path->show();
  path->okButton()->click();
  EXPECT_FALSE(path->isVisible());
  EXPECT_EQ(p.program->engine.settings().get("SaveFilePath"), p.home.path());

  std::vector<lan::RemoteFile> rows = {{"bravo", "192.0.2.2", "/share/a.txt", "1.00 KB "},
                                       {"bravo", "192.0.2.2", "/share/b.txt", "2 Byte "}};
  {
    BoxAnswers answers;
    path->setFolder("");
    p.form().getRemoteFiles(rows);
    EXPECT_EQ(answers.seen, QStringList{"Morvane: Please set folder to receive file."});
    EXPECT_TRUE(path->isVisible());
    EXPECT_EQ(p.form().getFileQueueForm()->model()->rowCount(), 0);
  }
  path->setFolder(QString::fromStdString(p.home.path()));
  p.form().getRemoteFiles(rows);
  TGetFileQueueForm* results = p.form().getFileQueueForm();
  EXPECT_TRUE(results->isVisible());
  // With networking off no request goes out: each entry fails and says why, and the queue
  // goes on to the next.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto& e = results->model()->entries();
    return e.size() == 2 && e[1].Status == lan::QueueRecord::Failed;
  }, 5000));
  EXPECT_EQ(results->model()->index(0, 0).data().toString(), "a.txt");
  EXPECT_EQ(results->model()->index(0, 5).data().toString(), "the request could not be sent (networking off?)");
  EXPECT_EQ(results->model()->entries()[0].savePath, p.home.path() + "/");

  // "Get  File" on a remote tab's row queues it the same way.
  emit p.form().remoteRowActivated(
      RemoteRow{"192.0.2.2", "/share/c.txt", false, kFileNameRow, "", "bravo", "3 Byte ", -1}, RemoteRowAction::GetFile);
  ASSERT_TRUE(QTest::qWaitFor([&] { return results->model()->entries().size() == 3; }, 5000));
  EXPECT_EQ(results->model()->index(2, 0).data().toString(), "c.txt");
}

TEST(FileGetWindows, ClickingRemoteRowsAsksForLinesAndOffersViewText) {
  TransferProgram p;
  ASSERT_TRUE(p.start());
  TMainForm& f = p.form();
  f.viewerTabs()->setCurrentIndex(0);  // "  Text Location"
  f.searchBox()->setText("fox");
  QPushButton* viewText = f.fileContentView()->viewTextButton();

  // A click on a remote tab's content row while the view is shown.
  emit f.remoteRowActivated(RemoteRow{"192.0.2.7", "/share/notes.txt", false, kContentRow, "fox", "bravo", "", 0},
                            RemoteRowAction::Activated);
  EXPECT_FALSE(viewText->isHidden());
  // The peer's lines come into the "  Text Location" view; another host's do not.
  p.feed(lan::findAWordMatchMessage("Begin", ""), "192.0.2.7");
  p.feed(lan::findAWordMatchMessage("3", "the quick fox"), "192.0.2.7");
  p.feed(lan::findAWordMatchMessage("9", "forged fox"), "192.0.2.8");
  p.feed(lan::findAWordMatchMessage("End", ""), "192.0.2.7");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.wordMatchView()->richEdit()->toPlainText().contains("quick"); }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(f.wordMatchView()->richEdit()->toPlainText().trimmed(), "Line 3         the quick fox");

  // A name row of a type the viewer cannot show gets no "View Text"; a readable one does.
  f.viewRemoteRow("192.0.2.7", "/share/table.xlsx", kFileNameRow);
  EXPECT_TRUE(viewText->isHidden());
  f.viewRemoteRow("192.0.2.7", "/share/readme.txt", kFileNameRow);
  EXPECT_FALSE(viewText->isHidden());
  // "View Text" hides itself; a second file of the same name leaves the viewer as it is.
  viewText->click();
  EXPECT_TRUE(viewText->isHidden());
  f.viewRemoteRow("192.0.2.9", "/other/readme.txt", kFileNameRow);
  EXPECT_TRUE(viewText->isHidden());
  f.viewRemoteRow("192.0.2.9", "/other/other.txt", kFileNameRow);
  EXPECT_FALSE(viewText->isHidden());
}

}  // namespace
}  // namespace morvane
