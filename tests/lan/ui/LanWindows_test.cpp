// The LAN list and the "Share My Files" window on the real window objects. Networking stays
// off here ("NetworkStatus" = "Off"): peers reach the list through the engine's receive path.
#include "app/MainFormHooks.h"
#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "lan/LanMessage.h"
#include "lan/LanService.h"
#include "lan/ui/TShareSettingForm.h"
#include "lan/ui/UserListController.h"
#include "platform/NetworkAdapters.h"
#include "support/UiProgram.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::FixtureTree;
using test::TempDir;
using test::UiProgram;

// The window with the real network step, networking off, this computer "testpc" at 192.0.2.1.
struct LanProgram {
  // The program's home folder. Setting.ini and the machine-id file are written here, and UiProgram
  // is built on it.
  TempDir home;
  FixtureTree tree;
  std::unique_ptr<UiProgram> program;
  // Counter behind each fed message's ExactTime. feed pre-increments it, so the first message
  // carries "1001", the next "1002", and no two messages share a time.
  long clock = 1000;

  LanProgram() {
    // Written before UiProgram is built on this folder, so the program starts with networking off;
    // start() checks this value again and refuses to run otherwise.
    SettingsFile(home.path() + "/Setting.ini").set("NetworkStatus", "Off");
    // The network step is swapped for one that starts the LAN service and then has the list apply
    // the stored status, so the list fills from the engine alone.
    program = std::make_unique<UiProgram>(home.path(), tree.root(), [this](MainFormHooks& hooks) {
      hooks.applyNetworkStatus = [this](TMainForm& form) {
        lan().start();
        form.lanList()->applyStoredNetworkStatus();
      };
    });
    // Set only after UiProgram exists, because lan() reaches the service through program->engine;
    // the machine id comes from a file written into the home folder.
    lan::LanOptions options;
    options.pcName = "testpc";
    options.myIp = "192.0.2.1";
    options.machineIdFile = home.write("machine-id", "5678\n");
    lan().configure(options);
  }

  lan::LanService& lan() { return program->engine.lan(); }
  TMainForm& form() { return *program->form; }
  QTreeWidget* list() { return form().userListView(); }

  // Returns false early if the setting is not "Off". Otherwise it starts the program and waits up
  // to five seconds for the engine's first row, which is this computer's own.
  bool start() {
    if (program->engine.settings().get("NetworkStatus") != "Off") return false;  // never the root's network
    return program->start() && QTest::qWaitFor([&] { return !lan().rows().empty(); }, 5000);
  }

  // Each message gets the sender tag "abc|peer-<ip>" and a fresh ExactTime. It then enters through
  // receiveDatagram with the dotted IP converted to a number, and dispatchPending processes it
  // now. If parseIpv4 fails, source stays 0.
  void feed(std::string message, const std::string& sourceIp) {
    message = lan::setNode(message, "HardcodeAndPcName", "abc|peer-" + sourceIp);
    message = lan::setNode(message, "ExactTime", std::to_string(++clock));
    uint32_t source = 0;
    platform::parseIpv4(sourceIp, source);
    lan().receiveDatagram(message, source);
    lan().dispatchPending();
  }

  // The drawn rows as "caption|ip|share|state|checked".
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list()->topLevelItem(i);
      // The state number lives in UserRole data. A row with none shows "-", as for a peer whose
      // Status was not a number.
      const QVariant state = item->data(0, Qt::UserRole);
      out.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" +
                     (state.isValid() ? QString::number(state.toInt()) : QStringLiteral("-")) + "|" +
                     (item->checkState(0) == Qt::Checked ? "x" : "o")).toStdString());
    }
    return out;
  }

  // Polls because the list redraws after the engine changes, not inside feed. It compares the
  // whole row list, so both order and count must match.
  bool waitShown(const std::vector<std::string>& expected) {
    return QTest::qWaitFor([&] { return shown() == expected; }, 5000);
  }
};

std::string msg(const char* command, std::initializer_list<std::pair<const char*, const char*>> fields) {
  std::string m = command;
  for (const auto& [name, value] : fields) m = lan::setNode(m, name, value);
  return m;
}

QStringList actionTexts(QMenu* menu) {
  QStringList out;
  // Separators are recorded as "-" so the menu layout can be compared as one list.
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

TEST(LanList, ShowsTheEnginesPeersWithStatesShareTextsAndBalloons) {
  LanProgram p;
  ASSERT_TRUE(p.start());
  // At start the only row is this computer: its name with "(My PC)", its IP, no share text, state
  // 0, and checked.
  ASSERT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|x"}));
  EXPECT_EQ(p.program->engine.settings().get("NetworkStatus"), "Off");
  QTreeWidget* list = p.list();
  EXPECT_EQ(list->headerItem()->text(0), "PC Name");
  EXPECT_EQ(list->headerItem()->text(1), "IP");
  EXPECT_EQ(list->headerItem()->text(2), "Share");
  // The name column takes the list's width less 5, while IP and Share keep fixed widths.
  EXPECT_EQ(list->columnWidth(0), list->width() - 5);
  EXPECT_EQ(list->columnWidth(1), 150);
  EXPECT_EQ(list->columnWidth(2), 80);

  // The spy is attached before any message is fed, so the Online balloon cannot be missed.
  QSignalSpy balloons(p.form().lanList(), &UserListController::balloonRequested);
  p.feed(msg("[NewUser]", {{"UserName", "alpha"}, {"IP", "192.0.2.7"}, {"HardCode", "h"}, {"Status", "1"}}),
         "192.0.2.7");
  p.feed(msg("[ShareSetting]", {{"IP", "192.0.2.7"}, {"ShareFileName", "YES"}, {"ShareFileText", "NO"}}),
         "192.0.2.7");
  // gamma arrives through a Ping rather than NewUser, and delta's Status "busy" is not a number;
  // both still get rows.
  p.feed(msg("[Ping]", {{"IP", "192.0.2.8"}, {"UserName", "gamma"}, {"Status", "4"}}), "192.0.2.8");
  p.feed(msg("[MyInfo]", {{"UserName", "delta"}, {"IP", "192.0.2.9"}, {"Status", "busy"}}), "192.0.2.9");
  // alpha moves from state 1 to 5 without gaining a second row.
  p.feed(msg("[StateChange]", {{"IP", "192.0.2.7"}, {"Status", "5"}}), "192.0.2.7");
  // Rows keep arrival order after this computer. alpha's Share column joins the two ShareSetting
  // fields as "name:value", with two spaces between them.
  EXPECT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|x",
                           "alpha|192.0.2.7|ShareFileName:YES  ShareFileText:NO|5|o",
                           "gamma|192.0.2.8||4|o",
                           "delta|192.0.2.9||-|o"}));
  EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());
  EXPECT_TRUE(list->topLevelItem(3)->icon(0).isNull());  // no state number: no icon
  // Balloons are polled for separately, since they may come after the rows are drawn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return balloons.size() >= 1; }, 5000));
  EXPECT_EQ(balloons.takeFirst().at(0).toString(), "alpha Online !");

  // Going offline removes gamma's row, leaves the others in place, and raises an Offline balloon.
  p.feed(msg("[UserOffline]", {{"IP", "192.0.2.8"}}), "192.0.2.8");
  EXPECT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|x",
                           "alpha|192.0.2.7|ShareFileName:YES  ShareFileText:NO|5|o",
                           "delta|192.0.2.9||-|o"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return balloons.size() >= 1; }, 5000));
  EXPECT_EQ(balloons.takeFirst().at(0).toString(), "gamma Offline");
}

TEST(LanList, CheckBoxesAndTheMenuActOnTheEnginesRows) {
  LanProgram p;
  ASSERT_TRUE(p.start());
  p.feed(msg("[NewUser]", {{"UserName", "alpha"}, {"IP", "192.0.2.7"}, {"Status", "1"}}), "192.0.2.7");
  ASSERT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|x", "alpha|192.0.2.7||1|o"}));

  // A click on a peer's check box selects it in the engine (for the remote search).
  p.list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  // The engine's row 1 is the list's row 1 (alpha), so the checkbox change is mirrored into the
  // engine before any redraw.
  EXPECT_TRUE(p.lan().rows().at(1).checked);
  EXPECT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|x", "alpha|192.0.2.7||1|x"}));

  UserListController* c = p.form().lanList();
  // Menu order is fixed, with a separator before the two network actions.
  EXPECT_EQ(actionTexts(c->menu()), QStringList({"Unselect All", "Share Setting", "-", "Connect to Network",
                                                 "Disconnect from Network"}));
  // Networking off: only "Connect to Network" is offered.
  EXPECT_TRUE(c->connectAction()->isEnabled());
  EXPECT_FALSE(c->disconnectAction()->isEnabled());

  // "Unselect All" takes this computer too: typing then searches nothing here.
  c->unselectAllAction()->trigger();
  // Every row, this computer included, loses its check, both in the list and in the engine rows.
  EXPECT_TRUE(p.waitShown({"testpc(My PC)|192.0.2.1||0|o", "alpha|192.0.2.7||1|o"}));
  for (const auto& row : p.lan().rows()) EXPECT_FALSE(row.checked) << row.name;
  QSignalSpy published(&p.form(), &TMainForm::resultsPublished);
  // With no row checked, typing "fox" and waiting 300 ms publishes no results and leaves the
  // result list empty.
  QTest::keyClicks(p.form().searchBox(), "fox");
  QTest::qWait(300);
  EXPECT_TRUE(published.isEmpty());
  EXPECT_EQ(p.form().resultList()->model()->rowCount(), 0);

  // "Share Setting" opens the share window.
  c->shareSettingAction()->trigger();
  // The share window may appear after trigger returns, so this polls for up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.form().shareSettingForm()->isVisible(); }, 2000));
}

// A folder tree for the name list: A holds x and y, B holds sub; hidden and never-offered
// names are left out of the tree.
struct ShareFixture {
  // dir holds the test folders and files. home is the engine's own folder, where Setting.ini and
  // the data folder live.
  TempDir dir;
  TempDir home;
  // The engine is built on home, with home/data as its data folder and an empty third option.
  Engine engine{EngineOptions{home.path(), home.path() + "/data", {}}};
  std::string root;
  std::vector<std::string> scope;

  ShareFixture() {
    test::uiApp();
    // .hidden and Temp exist to show the tree leaves them out. My Docs, Work and Old are the
    // content-share candidates, each holding one file.
    for (const char* f : {"disk/A/x/f.txt", "disk/A/y/f.txt", "disk/B/sub/f.txt", "disk/.hidden/f.txt",
                          "disk/Temp/f.txt", "My Docs/a.txt", "Work/a.txt", "Old/a.txt"})
      dir.write(f, "text");
    root = dir.path() + "/disk";
    // Scope entries end in "/". Storing the first and third makes the content list's marks read
    // Checked, Unchecked, Checked.
    scope = {dir.path() + "/My Docs/", dir.path() + "/Work/", dir.path() + "/Old/"};
    engine.lan().shares().saveShareSetting({scope[0], scope[2]});
    // With only A/x stored, the drive and A show as partly checked.
    engine.lan().shares().saveShareNameFolders({root + "/A/x"});
  }

  // Scope and drive roots come from these callbacks, so the window sees only this fixture's
  // folders; showForm loads both lists.
  std::unique_ptr<TShareSettingForm> makeForm() {
    TShareSettingForm::Sources sources;
    sources.scopeFolders = [this] { return scope; };
    sources.driveRoots = [this] { return std::vector<std::string>{root + "/"}; };
    auto form = std::make_unique<TShareSettingForm>(engine.lan(), sources);
    form->showForm();
    return form;
  }

  static std::vector<int> marks(QTreeWidget* list) {
    std::vector<int> out;
    // Check states become ints in row order and are compared with Qt::CheckState values.
    for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->checkState(0));
    return out;
  }
  static QStringList children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    // Sorted so the comparison does not depend on directory order.
    out.sort();
    return out;
  }
};

TEST(ShareSettingWindow, LayoutAndListsLoadedFromTheStoredShares) {
  ShareFixture s;
  auto form = s.makeForm();
  EXPECT_EQ(form->windowTitle(), "Share My Files");
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->contentGroup()->title(), "Share my indexed files that network users can search by content");
  EXPECT_EQ(form->nameGroup()->title(), "Share my files that network users can seach by file name");
  QTreeWidget* content = form->contentList();
  EXPECT_EQ(content->headerItem()->text(0), "Share");
  EXPECT_EQ(content->headerItem()->text(1), "Folder");
  EXPECT_EQ(content->columnWidth(0), 40);
  EXPECT_EQ(content->columnWidth(1), 600);
  ASSERT_EQ(content->topLevelItemCount(), 3);
  EXPECT_EQ(content->topLevelItem(0)->text(1).toStdString(), s.scope[0]);  // the blank read back whole
  EXPECT_EQ(ShareFixture::marks(content), (std::vector<int>{Qt::Checked, Qt::Unchecked, Qt::Checked}));

  // The tree: the drive partly checked by the entry below it; hidden and never-offered names left
  // out; a node opens its subfolders with their own states.
  QTreeWidget* tree = form->folderTree();
  // The tree may fill after showForm returns, so this waits for the single drive node.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  QTreeWidgetItem* drive = tree->topLevelItem(0);
  EXPECT_EQ(drive->text(0).toStdString(), s.root);
  EXPECT_EQ(drive->checkState(0), Qt::PartiallyChecked);
  drive->setExpanded(true);
  EXPECT_EQ(ShareFixture::children(drive), QStringList({"A", "B"}));
  QTreeWidgetItem* a = form->treeItem(s.root + "/A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->checkState(0), Qt::PartiallyChecked);
  // A has subfolders, so it shows an expand indicator before it is opened; x has none and shows
  // none.
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  a->setExpanded(true);
  EXPECT_EQ(form->treeItem(s.root + "/A/x")->checkState(0), Qt::Checked);
  EXPECT_EQ(form->treeItem(s.root + "/A/y")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(form->treeItem(s.root + "/A/x")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST(ShareSettingWindow, SaveStoresTheCheckedRowsAndTheTopmostCheckedFolders) {
  ShareFixture s;
  auto form = s.makeForm();
  QTreeWidget* tree = form->folderTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  tree->topLevelItem(0)->setExpanded(true);
  QTreeWidgetItem* b = form->treeItem(s.root + "/B");
  b->setExpanded(true);
  // Checking B checks its loaded subfolder; only B itself is stored.
  b->setCheckState(0, Qt::Checked);
  EXPECT_EQ(form->treeItem(s.root + "/B/sub")->checkState(0), Qt::Checked);
  form->treeItem(s.root + "/A")->setExpanded(true);

  // The content list: "Old" deleted (it stays in the scope), "Work" checked.
  QTreeWidget* content = form->contentList();
  // Row 1 is Work and row 2 is Old, in scope order.
  content->topLevelItem(1)->setCheckState(0, Qt::Checked);
  content->setCurrentItem(content->topLevelItem(2));
  form->deleteSelectedRow();
  ASSERT_EQ(content->topLevelItemCount(), 2);

  // Tree order is directory order: the stored list follows it, parents before children.
  std::vector<std::string> expectedNames;
  std::string expectedFile;
  // The expected list follows the tree's child order. A contributes its stored A/x, since A itself
  // is only partly checked, while B contributes B alone; each line ends in CR LF.
  for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
    const QString name = tree->topLevelItem(0)->child(i)->text(0);
    expectedNames.push_back(s.root + (name == "A" ? "/A/x" : "/B"));
    expectedFile += expectedNames.back() + "\r\n";
  }
  form->saveButton()->click();
  // A successful Save hides the window.
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(s.engine.lan().shares().ShareTextFolders(), (std::vector<std::string>{s.scope[0], s.scope[1]}));
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), expectedNames);
  // Stored as written: the quoted "|" list and the CR LF name file.
  SettingsFile stored(s.home.path() + "/Setting.ini");
  // The test expects the first entry quoted and the second bare, joined by "|".
  EXPECT_EQ(stored.get("shareFolderList"), "\"" + s.scope[0] + "\"|" + s.scope[1]);
  std::string nameFile;
  ASSERT_TRUE(readWholeFile(s.engine.lan().shares().nameListPath(), nameFile));
  EXPECT_EQ(nameFile, expectedFile);

  // Select All on the tree stores the drive alone.
  form->showForm();
  // Select All checks every folder, so the store collapses to the drive root, which is written
  // without a trailing slash.
  form->treeSelectAllButton()->click();
  EXPECT_EQ(form->treeItem(s.root + "/A/y")->checkState(0), Qt::Checked);
  form->saveButton()->click();
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), (std::vector<std::string>{s.root}));
  form->showForm();
  // With both lists cleared, nothing is shared by name or by content.
  form->treeUnselectAllButton()->click();
  form->contentUnselectAllButton()->click();
  form->saveButton()->click();
  EXPECT_TRUE(s.engine.lan().shares().ShareNameFolders().empty());
  EXPECT_TRUE(s.engine.lan().shares().ShareTextFolders().empty());
  EXPECT_FALSE(s.engine.lan().shares().sharesAnything());
}

TEST(ShareSettingWindow, CancelDropsContentMarksButTheTreeKeepsItsOwn) {
  ShareFixture s;
  auto form = s.makeForm();
  QTreeWidget* tree = form->folderTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  tree->topLevelItem(0)->setExpanded(true);
  form->treeItem(s.root + "/B")->setCheckState(0, Qt::Checked);
  form->contentSelectAllButton()->click();
  EXPECT_EQ(ShareFixture::marks(form->contentList()), (std::vector<int>{Qt::Checked, Qt::Checked, Qt::Checked}));
  // Cancel hides the window without saving, so the stored content shares stay My Docs and Old.
  form->cancelButton()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(s.engine.lan().shares().ShareTextFolders(), (std::vector<std::string>{s.scope[0], s.scope[2]}));
  form->showForm();
  // Reopening reloads the content marks from the store, while the tree's unsaved check on B
  // remains.
  EXPECT_EQ(ShareFixture::marks(form->contentList()), (std::vector<int>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
  EXPECT_EQ(form->treeItem(s.root + "/B")->checkState(0), Qt::Checked);
}

// A folder stored as shared and opened for the first time stays checked, and so do the
// subfolders it shows (they must not take the state of a folder whose first child is new).
TEST(ShareSettingWindow, OpeningACheckedFolderKeepsItAndItsSubfoldersChecked) {
  ShareFixture s;
  // Replaces the fixture's stored A/x with A alone before the window is built.
  s.engine.lan().shares().saveShareNameFolders({s.root + "/A"});
  auto form = s.makeForm();
  QTreeWidget* tree = form->folderTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  tree->topLevelItem(0)->setExpanded(true);
  QTreeWidgetItem* a = form->treeItem(s.root + "/A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->checkState(0), Qt::Checked);
  a->setExpanded(true);
  // Opening A must not lower it to partly checked, and both of its children take its check.
  EXPECT_EQ(a->checkState(0), Qt::Checked);
  EXPECT_EQ(form->treeItem(s.root + "/A/x")->checkState(0), Qt::Checked);
  EXPECT_EQ(form->treeItem(s.root + "/A/y")->checkState(0), Qt::Checked);
  form->saveButton()->click();
  // Save stores A alone, not its children as well.
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), (std::vector<std::string>{s.root + "/A"}));
}

// Save with the tree never opened (or opened part way) keeps the folders stored below it.
TEST(ShareSettingWindow, SaveKeepsStoredFoldersBelowFoldersNeverOpened) {
  ShareFixture s;  // stored: disk/A/x
  auto form = s.makeForm();
  QTreeWidget* tree = form->folderTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  const std::vector<std::string> stored{s.root + "/A/x"};
  // This content-list change gives Save something else to store; the unopened A/x must survive it.
  form->contentList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  form->saveButton()->click();
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), stored) << "tree never opened";
  form->showForm();
  // Opening the drive loads A without opening it, so A/x can still come only from the store.
  tree->topLevelItem(0)->setExpanded(true);
  form->saveButton()->click();
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), stored) << "drive opened, A not";
  form->showForm();
  // Unchecking the drive clears everything below it, including the stored A/x that was never
  // loaded.
  tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  form->saveButton()->click();
  EXPECT_TRUE(s.engine.lan().shares().ShareNameFolders().empty()) << "the user unchecked the drive";
}

// A Save that cannot store the name list says so and keeps the window open.
TEST(ShareSettingWindow, AFailedSaveIsShownAndTheWindowStaysOpen) {
  ShareFixture s;
  auto form = s.makeForm();
  QTreeWidget* tree = form->folderTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, 5000));
  const std::string nameList = s.engine.lan().shares().nameListPath();
  // The name-list file is replaced by a directory that has a child, so writing the file fails
  // regardless of permissions.
  std::filesystem::remove(nameList);
  std::filesystem::create_directories(nameList + "/in-the-way");  // even root cannot replace it
  tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->saveButton()->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->saveStatus()->isVisible());
  // The status label names the failing path, and the engine log records "cannot write" followed by
  // that path.
  EXPECT_TRUE(form->saveStatus()->text().contains(QString::fromStdString(nameList))) << form->saveStatus()->text().toStdString();
  EXPECT_NE(test::readFile(s.engine.log().path()).find("cannot write " + nameList), std::string::npos);
  // Once the way is clear, Save stores and closes.
  std::filesystem::remove_all(nameList);
  form->saveButton()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(s.engine.lan().shares().ShareNameFolders(), (std::vector<std::string>{s.root}));
}

}  // namespace
}  // namespace morvane
