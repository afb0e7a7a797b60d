// The LAN list of the real main window with networking on, against a real peer on another
// host. Each host is a network namespace on a bridge in a namespace of its own (192.0.2.0/24);
// the window's LAN thread is started while the test's main thread stands in the first host,
// so its sockets live there. No traffic leaves these namespaces. Needs root; skipped otherwise.
#include "app/MainFormHooks.h"
#include "lan/LanIdentity.h"
#include "lan/LanService.h"
#include "lan/LanRemoteSearch.h"
#include "lan/ui/RemoteResultTabs.h"
#include "lan/ui/TShareSettingForm.h"
#include "lan/ui/UserListController.h"
#include "support/NetnsLab.h"
#include "support/UiProgram.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace morvane {
namespace {

using test::FixtureTree;
using test::runCommand;
using test::sh;
using test::TempDir;
using test::UiProgram;

// Hosts on one bridge, each with one adapter "eth0" at 192.0.2.<10 + n>.
class Lab : public test::NetnsLab {
public:
  Lab() : NetnsLab("mvw") {}
  std::string ip(int n) const { return "192.0.2." + std::to_string(10 + n); }
  bool addHost(int n) { return addAdapter(n, "eth0", 10 + n); }
};

bool enterNamespace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
  ::close(fd);
  return ok;
}

// Puts the calling thread into a host namespace for its lifetime and back into the one it
// came from afterwards; threads started meanwhile stay in the host.
class InHost {
public:
  explicit InHost(const std::string& ns) : home_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    entered_ = home_ >= 0 && enterNamespace("/run/netns/" + ns);
  }
  ~InHost() {
    if (entered_) ::setns(home_, CLONE_NEWNET);
    if (home_ >= 0) ::close(home_);
  }
  bool entered() const { return entered_; }

private:
  int home_;
  bool entered_ = false;
};

// A headless peer whose LAN thread and sockets live in host `n`.
struct Peer {
  TempDir dir;
  std::unique_ptr<Engine> engine;
  Peer(Lab& lab, int n, const std::string& name, uint16_t port = lan::kLanPort,
       std::vector<std::string> drives = {}) {
    engine = std::make_unique<Engine>(EngineOptions{dir.path() + "/home", dir.path() + "/data", std::move(drives)});
    lan::LanOptions options;
    options.pcName = name;
    options.port = port;
    options.machineIdFile = dir.write("machine-id", "machine of " + name + "\n");
    engine->lan().configure(options);
    engine->state().ProgramRunning = true;
    std::thread([&] {
      if (enterNamespace("/run/netns/" + lab.host(n))) engine->lan().start();
    }).join();
  }
  lan::LanService& lan() { return engine->lan(); }
  // The state of the row named `name`, or -1 when it is not listed.
  int stateOf(const std::string& name) {
    for (const auto& row : lan().rows())
      if (row.name == name) return row.state.value_or(-2);
    return -1;
  }
};

// The window with the real network step, on host 1 as "winpc".
struct WindowOnHost {
  TempDir home;
  FixtureTree tree;
  std::unique_ptr<UiProgram> program;
  explicit WindowOnHost(const std::string& networkStatus = "") {
    if (!networkStatus.empty()) SettingsFile(home.path() + "/Setting.ini").set("NetworkStatus", networkStatus);
    program = std::make_unique<UiProgram>(home.path(), tree.root(), [this](MainFormHooks& hooks) {
      hooks.applyNetworkStatus = [this](TMainForm& form) {
        lan().start();
        form.lanList()->applyStoredNetworkStatus();
      };
    });
    lan::LanOptions options;
    options.pcName = "winpc";
    options.machineIdFile = home.write("machine-id", "machine of winpc\n");
    lan().configure(options);
  }
  lan::LanService& lan() { return program->engine.lan(); }
  TMainForm& form() { return *program->form; }
  UserListController* list() { return form().lanList(); }
  // The drawn row named `name`, or null.
  QTreeWidgetItem* row(const QString& name) {
    for (int i = 0; i < form().userListView()->topLevelItemCount(); ++i)
      if (form().userListView()->topLevelItem(i)->text(0) == name) return form().userListView()->topLevelItem(i);
    return nullptr;
  }
  int rowCount() { return form().userListView()->topLevelItemCount(); }
};

class LanWindowNetns : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to create network namespaces";
    if (!sh("command -v ip")) GTEST_SKIP() << "needs the ip tool (iproute2)";
    lab_ = std::make_unique<Lab>();
    ASSERT_TRUE(lab_->ok() && lab_->addHost(1) && lab_->addHost(2)) << "cannot build the test hosts";
  }
  std::unique_ptr<Lab> lab_;
};

TEST_F(LanWindowNetns, ThePeerComesAndGoesInTheListAndSeesThisComputersState) {
  Peer peer(*lab_, 2, "peerpc");
  InHost inHost(lab_->host(1));
  ASSERT_TRUE(inHost.entered());
  {
    WindowOnHost w;  // no stored status: networking goes on at start
    QSignalSpy balloons(w.list(), &UserListController::balloonRequested);
    ASSERT_TRUE(w.program->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.lan().networkIsOn(); }, 5000));
    EXPECT_EQ(w.program->engine.settings().get("NetworkStatus"), "ON");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.row("winpc(My PC)") != nullptr; }, 5000));
    EXPECT_EQ(w.row("winpc(My PC)")->text(1).toStdString(), lab_->ip(1));
    EXPECT_FALSE(w.list()->connectAction()->isEnabled());
    EXPECT_TRUE(w.list()->disconnectAction()->isEnabled());

    // A peer joining (as its start-up does) is listed with its address and share state, with a
    // balloon.
    ASSERT_EQ(peer.lan().applyStoredNetworkStatus(), lan::LanService::NetworkOnResult::On);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      QTreeWidgetItem* r = w.row("peerpc");
      return r && r->text(2) == "ShareFileName:NO  ShareFileText:NO";
    }, 5000));
    EXPECT_EQ(w.row("peerpc")->text(1).toStdString(), lab_->ip(2));
    EXPECT_EQ(w.row("peerpc")->checkState(0), Qt::Unchecked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloons.isEmpty(); }, 5000));
    EXPECT_EQ(balloons.first().at(0).toString(), "peerpc Online !");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.stateOf("winpc") == 1; }, 5000));

    // Sharing a folder: Save makes this computer's state 5 here and at the peer.
    TShareSettingForm* share = w.form().shareSettingForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return share->folderTree()->topLevelItemCount() == 1; }, 5000));
    emit w.form().shareRequested();
    share->folderTree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    share->Save();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.row("winpc(My PC)")->data(0, Qt::UserRole).toInt() == 5; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.stateOf("winpc") == 5; }, 5000));

    // "Disconnect from Network": the peer drops this computer at once; the list keeps only
    // this computer's row, drawn off.
    w.list()->disconnectAction()->trigger();
    EXPECT_EQ(w.program->engine.settings().get("NetworkStatus"), "Off");
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.stateOf("winpc") == -1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.rowCount() == 1; }, 5000));
    EXPECT_EQ(w.row("winpc(My PC)")->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_TRUE(w.list()->connectAction()->isEnabled());

    // "Connect to Network": both sides list each other again.
    w.list()->connectAction()->trigger();
    EXPECT_EQ(w.program->engine.settings().get("NetworkStatus"), "ON");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.row("peerpc") && peer.stateOf("winpc") == 5; }, 5000));

    // The peer leaving: a balloon, and its row goes.
    balloons.clear();
    peer.lan().networkOff();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.row("peerpc"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloons.isEmpty(); }, 5000));
    EXPECT_EQ(balloons.first().at(0).toString(), "peerpc Offline");

    // Exit tells the peer at once.
    ASSERT_EQ(peer.lan().networkOn(), lan::LanService::NetworkOnResult::On);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.stateOf("winpc") == 5; }, 5000));
    w.form().exitProgram();
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.stateOf("winpc") == -1; }, 5000));
  }
}

// Answers the modal dialogs of the port check as they open: message boxes are read and
// closed, the port prompt gets `entry`.
struct DialogAnswers {
  QStringList seen;
  QString entry;
  QTimer timer;
  explicit DialogAnswers(QString answer) : entry(std::move(answer)) {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen << box->windowTitle() + ": " + box->text();
        box->accept();
      } else if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
        seen << prompt->windowTitle() + ": " + prompt->labelText();
        prompt->setTextValue(entry);
        prompt->accept();
      }
    });
    timer.start(20);
  }
};

TEST_F(LanWindowNetns, ATakenPortIsReplacedByTheOneTheUserTypes) {
  Peer peer(*lab_, 2, "peerpc", 9863);
  ASSERT_EQ(peer.lan().networkOn(), lan::LanService::NetworkOnResult::On);
  InHost inHost(lab_->host(1));
  ASSERT_TRUE(inHost.entered());
  // Another program holds 9862 on this host.
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(lan::kLanPort);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const QString taken = "Morvane default port 9862 is using by other program";
  {
    WindowOnHost w("Off");
    // This computer shares a folder: once on line its idle state is 5 (the catalogue is in
    // long before networking comes on here).
    ASSERT_TRUE(w.lan().shares().saveShareNameFolders({w.tree.root()}));
    ASSERT_TRUE(w.program->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.lan().rows().empty(); }, 5000));
    {
      DialogAnswers answers("98x");
      EXPECT_FALSE(w.list()->connectToNetwork());
      EXPECT_EQ(answers.seen, QStringList({"Morvane: " + taken, "Set Port: " + taken + ",enter new port",
                                           "Error: Port must be integer"}));
      EXPECT_FALSE(w.lan().networkIsOn());
      EXPECT_EQ(w.rowCount(), 1);
    }
    {
      DialogAnswers answers("9863");
      EXPECT_TRUE(w.list()->connectToNetwork());
      EXPECT_EQ(answers.seen, QStringList({"Morvane: " + taken, "Set Port: " + taken + ",enter new port"}));
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.row("peerpc") && peer.stateOf("winpc") == 5; }, 5000));
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.row("winpc(My PC)")->data(0, Qt::UserRole).toInt() == 5; }, 5000));
    }
  }
  ::close(holder);
}

// The program itself, as a user starts it (no stored network status; --network lets a picture
// run join like a start), on host 1; a command-line
// peer on host 2 hears it join at start and leave when it ends.
TEST_F(LanWindowNetns, TheProgramJoinsTheLanAtStartAndLeavesAtTheEnd) {
  TempDir dir;
  FixtureTree tree;
  const std::string cli = std::string(MORVANE_BIN_DIR) + "/morvane-cli";
  const std::string peerLog = dir.path() + "/peer.log";
  const pid_t daemon = test::spawnInNamespace(lab_->host(2), peerLog,
                                              {cli, "--home", dir.path() + "/peer", "--data", dir.path() + "/peer",
                                               "--drive", tree.root(), "daemon", "--lan", "--name", "peerpc"});
  ASSERT_GE(daemon, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::readFile(peerLog).find("joined the LAN") != std::string::npos; }, 5000));
  const std::string home = dir.path() + "/win";
  int status = -1;
  runCommand("ip netns exec " + lab_->host(1) + " env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 MORVANE_DRIVES=" +
                 tree.root() + " " MORVANE_BIN_DIR "/morvane --home " + home + " --data " + home +
                 "/data --network --screenshot " + dir.path() + "/window.png",
             &status);
  EXPECT_EQ(status, 0);
  ::kill(daemon, SIGTERM);
  ::waitpid(daemon, nullptr, 0);
  EXPECT_NE(test::readFile(home + "/Setting.ini").find("NetworkStatus=ON"), std::string::npos);
  const std::string heard = test::readFile(peerLog);
  const std::string me = lan::localPcName();
  const size_t online = heard.find(me + " Online !"), offline = heard.find(me + " Offline");
  EXPECT_NE(online, std::string::npos) << heard;
  EXPECT_NE(offline, std::string::npos) << heard;
  EXPECT_LT(online, offline) << heard;
}

// The remote result tabs of the real window against a real peer that shares a folder: the
// request goes 500 ms after the last change, the peer's tab shows its waiting caption, then its
// rows with their stored case, and a row's peer, path and kind reach whoever acts on it.
TEST_F(LanWindowNetns, APeersSharedResultsFillItsTab) {
  TempDir files;
  files.write("srv/share/Report.TXT", "x");
  files.write("srv/share/sub/report-notes.txt", "x");
  files.write("srv/share2/report-secret.txt", "x");
  Peer peer(*lab_, 2, "peerpc", lan::kLanPort, {files.path() + "/srv"});
  peer.engine->loadCatalogue();
  peer.lan().saveShareSetting({}, {files.path() + "/srv/share"});
  InHost inHost(lab_->host(1));
  ASSERT_TRUE(inHost.entered());
  WindowOnHost w;
  ASSERT_TRUE(w.program->start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.lan().networkIsOn(); }, 5000));
  ASSERT_EQ(peer.lan().networkOn(), lan::LanService::NetworkOnResult::On);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.row("peerpc") != nullptr; }, 5000));
  w.row("peerpc")->setCheckState(0, Qt::Checked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.lan().rows().size() == 2 && w.lan().rows()[1].checked; }, 5000));

  QTabWidget* tabs = w.form().resultTabs();
  RemoteResultTabs* remote = w.form().remoteTabs();
  w.form().searchBox()->setText("re");
  w.form().searchBox()->setText("report");
  EXPECT_TRUE(remote->waiting());
  EXPECT_FALSE(tabs->isTabVisible(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isTabVisible(1); }, 3000));
  EXPECT_EQ(tabs->tabToolTip(1).toStdString(), lab_->ip(2));
  EXPECT_EQ(tabs->currentIndex(), 0);  // the local tab stays in front
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->tabText(1) == "peerpc (2)"; }, 5000)) << tabs->tabText(1).toStdString();
  EXPECT_EQ(peer.engine->lanSearch().server().stats().served, 1u);  // one request for the typing
  for (int i = 2; i < 8; ++i) EXPECT_FALSE(tabs->isTabVisible(i));

  RemoteResultModel* model = remote->model(0);
  ASSERT_EQ(model->rowCount(), 2);
  std::vector<std::string> names;
  for (int r = 0; r < 2; ++r) names.push_back(model->index(r, 0).data().toString().toStdString());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Report.TXT", "report-notes.txt"}));
  EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Word");
  EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

  // "Get  File" on a selected row names the peer, the path and that it is a file.
  QSignalSpy asked(&w.form(), &TMainForm::remoteRowActivated);
  QTableView* list = remote->list(0);
  list->selectRow(0);
  remote->getFileAction()->trigger();
  ASSERT_EQ(asked.size(), 0);  // the menu was not opened on this tab
  emit list->customContextMenuRequested(list->visualRect(model->index(0, 0)).center());
  remote->rowMenu()->hide();
  EXPECT_TRUE(remote->viewTextAction()->isVisible());  // a file-name row of a type the viewer reads
  remote->getFileAction()->trigger();
  ASSERT_EQ(asked.size(), 1);
  const auto row = asked.first().at(0).value<RemoteRow>();
  EXPECT_EQ(row.peer.toStdString(), lab_->ip(2));
  EXPECT_EQ(row.path, model->index(0, 1).data().toString());
  EXPECT_FALSE(row.folder);
  EXPECT_EQ(asked.first().at(1).value<RemoteRowAction>(), RemoteRowAction::GetFile);

  // A remote tab in front stays in front when its peer is asked again.
  tabs->setCurrentIndex(1);
  w.form().searchBox()->setText("report-notes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->tabText(1) == "peerpc (1)"; }, 5000)) << tabs->tabText(1).toStdString();
  EXPECT_EQ(tabs->currentIndex(), 1);

  // "Refresh" asks that peer again with the current query.
  remote->refresh(0);
  EXPECT_EQ(tabs->tabText(1), "peerpc     ");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->tabText(1) == "peerpc (1)"; }, 5000));
  EXPECT_EQ(peer.engine->lanSearch().server().stats().served, 3u);
  w.form().exitProgram();
}

}  // namespace
}  // namespace morvane
