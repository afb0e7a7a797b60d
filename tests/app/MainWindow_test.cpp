/*
 * Drives the main window end to end, mostly through UiProgram (a window over the fixture tree with
 * test hooks and a recorded list of start-up steps) and, in three tests, through RealProgram or
 * the built morvane binaries on a temporary drive. The tests cover layout and captions, the
 * start-up sequence, name and content searches, emptying the list, settings kept across runs,
 * column sorting, the phrase-check offer, the single-instance lock and the screenshot option. Most
 * tests make their own TempDir home, so settings written by one run reach a later run only when
 * the same home is reused on purpose. Waits use QTest::qWaitFor or signal spies so the Qt event
 * loop keeps delivering results from worker threads.
 */
#include "app/SingleInstance.h"
#include "app/TPleaseCreateIndexForm.h"
#include "index/IndexScope.h"
#include "index/ui/TCreatIndexForm.h"
#include "search/ui/ResultListModel.h"
#include "search/ui/TFilterForm.h"
#include "support/RealProgram.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"
#include "support/UiProgram.h"

#include <QImage>
#include <QLabel>
#include <QLocalSocket>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace morvane {
namespace {

using test::FixtureTree;
using test::TempDir;
using test::UiProgram;

TEST(MainWindow, LayoutCaptionsAndHiddenLanTabs) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  TMainForm& f = *program.form;
  ASSERT_TRUE(program.start());
  EXPECT_EQ(f.windowTitle(), "Morvane  V1.2.5");
  EXPECT_GE(f.width(), 790);
  EXPECT_GE(f.height(), 516);
  EXPECT_EQ(f.fileNameButton()->text(), "          File Name        ");
  EXPECT_EQ(f.fileNameButton()->toolTip(), "File Name Search");
  EXPECT_EQ(f.contentButton()->toolTip(), "Indexed Content Search");
  EXPECT_EQ(f.fileNameButton()->iconSize(), QSize(40, 40));
  QTabWidget* tabs = f.resultTabs();
  // Tab 0 is this computer's and carries the host name "testpc"; the seven other tabs exist but
  // start hidden.
  ASSERT_EQ(tabs->count(), 8);
  EXPECT_TRUE(tabs->isTabVisible(0));
  // The streamed index names the tab that failed.
  for (int i = 1; i < 8; ++i) EXPECT_FALSE(tabs->isTabVisible(i)) << i;
  EXPECT_EQ(tabs->tabText(0), "testpc");
  QTreeWidgetItem* me = f.userListView()->topLevelItem(0);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->text(0), "testpc(My PC)");
  EXPECT_EQ(me->checkState(0), Qt::Checked);
  // Gathers the tray menu captions in order, so the whole menu is compared at once.
  const QStringList tray = [&] {
    QStringList texts;
    for (QAction* a : f.trayMenu()->actions()) texts << a->text();
    return texts;
  }();
  EXPECT_EQ(tray, QStringList({"Restore    WIN+S", "Exit"}));
  // The splitters refuse panel sizes outside their limits.
  EXPECT_EQ(f.lanPanel()->minimumWidth(), 90);
  EXPECT_EQ(f.lanPanel()->maximumWidth(), 200);
  EXPECT_EQ(f.viewerPanel()->minimumHeight(), 90);
  EXPECT_EQ(f.viewerPanel()->maximumHeight(), 250);
  EXPECT_EQ(f.statusPanel(0)->text(), "Ready");
  EXPECT_EQ(f.statusPanel(0)->width(), 220);
}

TEST(MainWindow, StartUpRunsTheEnginesSequenceAndOpensIndexSettingsOnTheFirstRunOnly) {
  TempDir home;
  FixtureTree tree;
  const std::vector<std::string> firstRun = {"worker", "network", "indexSettings"};
  // Both runs share one home: the first run stores theFirstTimeRunProgram, so the second run
  // records no trailing "indexSettings" step.
  for (int run = 0; run < 2; ++run) {
    UiProgram program(home.path(), tree.root());
    program.form->show();
    const RunState& state = program.engine.state();
    // firstRun.size() - run is 3 steps on the first run and 2 on the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.steps.size() >= firstRun.size() - run; }, 10000));
    // No index is stored, so the stored index counts as loaded at once and there is no check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.IndexLoaded && state.CatalogueLoaded; }, 10000)) << "run " << run;
    // The short pause lets a late extra step be recorded, so it would show up in the comparison
    // below.
    QTest::qWait(100);
    std::vector<std::string> expected = firstRun;
    if (run == 1) expected.pop_back();
    EXPECT_EQ(program.steps, expected) << "run " << run;
    EXPECT_TRUE(program.engine.settings().get("theFirstTimeRunProgram").has_value());
    EXPECT_TRUE(state.CatalogueLoaded && state.IndexLoaded && state.ChangeMonitoringOn) << "run " << run;
    EXPECT_STRNE(program.engine.changeMechanism(), "") << "the window follows file changes";
  }
}

// The real program: once started, the window follows what happens on the disk.
TEST(MainWindow, TheRunningWindowFindsNewFilesByNameAndByContent) {
  TempDir home;
  TempDir drive;
  drive.write("w/a.txt", "alpha");
  // Stores an index of folder w, which holds only a.txt, with .txt as the only indexed extension,
  // before the program starts.
  test::buildStoredIndex(test::RealProgram::optionsFor(home.path(), drive.path()), drive.file("w"), {".txt"});
  test::RealProgram program(home.path(), drive.path());
  ASSERT_TRUE(program.start());
  // The new file is written only after the start-up check, so only change following can find it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.engine.state().IndexCheckDone.load(); }, 20000));
  const std::string fresh = drive.write("w/freshzebra.txt", "zebra crossing");
  const std::vector<std::string> found{fresh};
  // Polled because the change reaches the catalogue some time after the write; the result must be
  // exactly the one new path.
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.search(TMainForm::kFileNameMode, "freshzebra") == found; }, 10000))
      << "a name search in the running window finds the new file";
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.contentSearch("zebra") == found; }, 10000))
      << "a content search in the running window finds the saved words";
}

// The real window on its second start: searchable from the stored catalogue written when the
// first one ended, corrected by the walk behind it, and answering the real command line on its
// query socket (the GUI thread keeps running while the command waits).
TEST(MainWindow, TheWindowStartsFromItsStoredCatalogueAndAnswersTheCommandLine) {
  TempDir home;
  TempDir drive;
  drive.write("w/early.txt", "x");
  const std::string socket = home.file("query.socket");
  // The third argument 1 overwrites any value already set.
  ASSERT_EQ(::setenv("MORVANE_QUERY_SOCKET", socket.c_str(), 1), 0);
  // The destructor unsets the variable however the test leaves, including through a failed ASSERT.
  struct Unset {
    ~Unset() { ::unsetenv("MORVANE_QUERY_SOCKET"); }
  } unset;
  {
    // Destroyed at the end of this block, which ends the first window.
    test::RealProgram first(home.path(), drive.path());
    ASSERT_TRUE(first.start());
  }
  ASSERT_TRUE(std::filesystem::exists(home.file("data/Morvane/Catalogue.dat"))) << "the window's exit stores it";
  const std::string late = drive.write("w/latezebra.txt", "y");  // made while no window ran

  test::RealProgram second(home.path(), drive.path());
  ASSERT_TRUE(second.start());
  // Runs morvane-cli through std::async while qWaitFor keeps serving this thread's events, so the
  // window can answer on its socket; "2>&1" puts the command's error messages into the returned
  // text.
  auto cli = [&](const std::string& args, int* status) {
    auto run = std::async(std::launch::async, [&] {
      return test::runCommand("env MORVANE_QUERY_SOCKET=" + socket + " " + MORVANE_BIN_DIR "/morvane-cli --home " +
                                  home.path() + " --data " + home.file("data") + " --drive " + drive.path() + " " + args +
                                  " 2>&1",
                              status);
    });
    // On a timeout the EXPECT fails, and run.get() below still blocks until the command ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                30000));
    return run.get();
  };
  int status = -1;
  std::string text;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Status is asked again on each poll until the catalogue reports the stored file and its
        // verification.
        text = cli("status", &status);
        return text.find("catalogue: from the stored catalogue, verified") != std::string::npos;
      },
      20000))
      << text;
  EXPECT_NE(text.find("program: window"), std::string::npos) << text;
  // Each answer is counted once sent, so a status shows the requests before it.
  auto answered = [](const std::string& statusText) {
    const size_t at = statusText.find(" answered, ");
    const size_t from = statusText.rfind('(', at);
    return at == std::string::npos || from == std::string::npos ? -1 : std::stoi(statusText.substr(from + 1));
  };
  const int before = answered(text);
  ASSERT_GE(before, 0) << text;
  const std::string found = cli("search latezebra", &status);
  EXPECT_EQ(status, 0) << found;
  EXPECT_NE(found.find(late), std::string::npos) << "the walk behind the stored catalogue found it: " << found;
  // That phrase would mean the command searched on its own instead of through the window.
  EXPECT_EQ(found.find("searching without the running program"), std::string::npos) << found;
  // The two answers counted since `before` are the status request that produced `text` and the
  // search.
  EXPECT_EQ(answered(cli("status", &status)), before + 2) << "the window answered the search";
  EXPECT_EQ(second.search(TMainForm::kFileNameMode, "latezebra"), std::vector<std::string>{late});
}

TEST(MainWindow, TypingListsThePublishedRowsAndEmptyingTheBoxClearsThem) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  QSignalSpy sets(&f, &TMainForm::resultsPublished);
  // Three keystrokes of "fox" match five rows in the fixture tree.
  ASSERT_EQ(program.type("fox"), 5);
  EXPECT_EQ(sets.count(), 1) << "three keystrokes, one published set: the earlier ones were dropped";
  EXPECT_EQ(program.column(ResultListModel::kNameColumn),
            (std::vector<std::string>{"FoxDen", "Foxglove.md", "fox-large.bin", "fox.txt", "foxes.txt"}));
  // The tab caption gains the row count in brackets, and loses it when the list empties.
  EXPECT_EQ(f.resultTabs()->tabText(0), "testpc (5)");
  for (int r = 0; r < 5; ++r) {
    const QString name = program.cell(r, ResultListModel::kNameColumn);
    EXPECT_EQ(program.cell(r, ResultListModel::kPathColumn).endsWith("/" + name), true) << r;
    EXPECT_FALSE(program.cell(r, ResultListModel::kModifiedColumn).isEmpty()) << r;
    if (name == "FoxDen") {
      EXPECT_EQ(program.cell(r, ResultListModel::kSizeColumn), "") << "folders show no size";
    }
    if (name == "fox-large.bin") {
      // Sizes carry two decimals and a trailing space.
      EXPECT_EQ(program.cell(r, ResultListModel::kSizeColumn), "200.00 KB ");
    }
  }

  // A size filter is applied by the next search, not to the shown list.
  QSignalSpy published(&f, &TMainForm::resultsPublished);
  // Choice 2 is the "Less than 100KB" size; the new search leaves 4 of the 5 rows.
  f.filterForm()->chooseSize(2);
  ASSERT_TRUE(published.wait(10000));
  EXPECT_EQ(published.last().at(0).toInt(), 4);
  EXPECT_EQ(f.filterForm()->sizeButton()->text(), "Less than 100KB");

  // Clearing empties the list at once, before any event is handled.
  f.searchBox()->clear();
  EXPECT_EQ(f.resultList()->model()->rowCount(), 0);
  EXPECT_EQ(f.resultTabs()->tabText(0), "testpc");
  // Gives any search still running time to report, so a stale report would refill the list.
  QTest::qWait(100);
  EXPECT_EQ(f.resultList()->model()->rowCount(), 0) << "an earlier search must not refill the list";
}

// Passes the worker's reports on to the window and counts the sets posted to it.
struct PostedSets : SearchEvents {
  // Filled in by the makeWorker hook before the worker can report anything.
  SearchEvents* window = nullptr;
  // Atomic because the worker's thread bumps it while the test thread polls it without an event
  // loop.
  std::atomic<int> posted{0};
  void setWordColumn(int lParam) override { window->setWordColumn(lParam); }
  void showFirstResults(const ResultSetPtr& set) override { window->showFirstResults(set); }
  void publishResults(const ResultSetPtr& set) override {
    window->publishResults(set);
    // Counted after the hand-over, so a raised count means the set already waits in the window's
    // queue.
    ++posted;
  }
};

// A set already posted to the window when the list is emptied (it slipped past the stamp check)
// must not refill the list, whichever way the list was emptied.
TEST(MainWindow, AnEmptiedListIsNotRefilledByASetAlreadyOnItsWay) {
  // Three ways of emptying the list, each run on a fresh program.
  const std::pair<const char*, std::function<void(TMainForm&)>> ways[] = {
      {"search box emptied", [](TMainForm& f) { f.searchBox()->clear(); }},
      {"this computer unchecked",
       [](TMainForm& f) {
         // Unchecking this computer and searching again leaves no local source, which empties the
         // list.
         f.userListView()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
         f.GoSearch();
       }},
      {"a new index build", [](TMainForm& f) { f.creatIndexForm()->startCreatIndex(IndexScope{}); }},
  };
  for (const auto& [way, empty] : ways) {
    TempDir home;
    FixtureTree tree;
    PostedSets sets;
    // The hook builds the real TSearchClass but reports through PostedSets, with name passes
    // limited to the fixture tree: false for files, true for folders.
    UiProgram program(home.path(), tree.root(), [&](MainFormHooks& hooks) {
      hooks.makeWorker = [&](RunState& state, SearchEvents& events) {
        sets.window = &events;
        auto worker = std::make_unique<TSearchClass>(state, sets);
        worker->setFileNamePass(test::fixtureNamePass({tree.root()}, false));
        worker->setFolderNamePass(test::fixtureNamePass({tree.root()}, true));
        return worker;
      };
    });
    ASSERT_TRUE(program.start()) << way;
    TMainForm& f = *program.form;
    ASSERT_EQ(program.type("fox"), 5) << way;
    const int before = sets.posted;
    // One more letter starts a new request, whose set is then counted when posted.
    f.searchBox()->setText("foxe");
    // The set is posted but not yet shown: this thread handles no event while it waits.
    for (int i = 0; i < 2000 && sets.posted == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(sets.posted, before) << way;
    // The list is emptied while that set is still waiting in the queue.
    empty(f);
    EXPECT_EQ(f.resultList()->model()->rowCount(), 0) << way;
    // Now the queued set is delivered; the list must stay empty.
    QTest::qWait(100);
    EXPECT_EQ(f.resultList()->model()->rowCount(), 0) << way << ": the set on its way refilled the list";
    EXPECT_EQ(f.resultTabs()->tabText(0), "testpc") << way;
  }
}

TEST(MainWindow, ThisComputerUncheckedEmptiesTheListAtEachRequest) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  ASSERT_EQ(program.type("fox"), 5);
  // After unchecking, the next keystroke makes the text "foxe".
  f.userListView()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  QSignalSpy lan(&f, &TMainForm::lanSearchRequested);
  QTest::keyClicks(f.searchBox(), "e");
  // Checked right after the keystroke, with no wait: the list is emptied at once.
  EXPECT_EQ(f.resultList()->model()->rowCount(), 0);
  ASSERT_FALSE(lan.isEmpty());
  EXPECT_EQ(lan.last().at(0).toString(), "foxe") << "the LAN search still gets the text";
}

TEST(MainWindow, ContentSearchListsFilesWithTheirMatchedWords) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  // The two mode buttons exclude each other: checking content unchecks file name.
  QTest::mouseClick(f.contentButton(), Qt::LeftButton);
  ASSERT_TRUE(f.contentButton()->isChecked());
  EXPECT_FALSE(f.fileNameButton()->isChecked());
  // Typing waits for the index, since content search reads it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.engine.state().IndexLoaded.load(); }, 10000));
  ASSERT_EQ(program.type("fox"), 3);
  // Keyed by name, so the order of the three rows does not matter.
  std::map<std::string, std::string> words;
  for (int r = 0; r < 3; ++r)
    words[program.cell(r, ResultListModel::kNameColumn).toStdString()] =
        program.cell(r, ResultListModel::kWordColumn).toStdString();
  EXPECT_EQ(words, (std::map<std::string, std::string>{
                       {"fox.txt", "fox"}, {"foxes.txt", "fox, foxes"}, {"other.txt", "foxtrot"}}));
  // With an index that holds words, the create-index prompt stays hidden.
  EXPECT_FALSE(f.pleaseCreateIndexForm()->isVisible());
}

TEST(MainWindow, ContentModeWithAnEmptyIndexShowsThePromptAtEachKeystroke) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  // Set before start, so the program starts with an empty index.
  program.indexEmpty = true;
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  f.SetSearchMode(TMainForm::kContentMode);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.engine.state().IndexLoaded.load(); }, 10000));
  TPleaseCreateIndexForm* prompt = f.pleaseCreateIndexForm();
  // One keystroke in content mode with an empty index raises the prompt.
  QTest::keyClicks(f.searchBox(), "f");
  ASSERT_TRUE(prompt->isVisible());
  EXPECT_EQ(prompt->findChild<QLabel*>("PromptText")->text(),
            "Please create index before file content search.\n"
            "Click \"Create Index\" to perform quick file  search.\n"
            "Click \"Non-indexed Search\" to perform file content search without index.");
  QPushButton* cancel = nullptr;
  QPushButton* create = nullptr;
  // The buttons are found by caption, since their object names are not used.
  for (QPushButton* b : prompt->findChildren<QPushButton*>()) {
    if (b->text() == "Cancel") cancel = b;
    if (b->text() == "Create Index") create = b;
  }
  ASSERT_TRUE(cancel && create);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(prompt->isVisible());
  QTest::keyClicks(f.searchBox(), "o");
  ASSERT_TRUE(prompt->isVisible()) << "shown again while the index stays empty";
  QTest::mouseClick(create, Qt::LeftButton);
  EXPECT_FALSE(prompt->isVisible());
  // Create Index hides the prompt and opens the index settings, recorded as the last step.
  EXPECT_EQ(program.steps.back(), "indexSettings");
}

TEST(MainWindow, StoredSearchModeIsRestoredOnTheNextStart) {
  struct Case {
    const char* stored;  // nullptr: key absent
    bool content;
  };
  // Only the exact text "FileContent" selects content mode; other case, another word or an absent
  // key gives file-name mode.
  const Case cases[] = {{nullptr, false}, {"FileContent", true}, {"FileName", false}, {"filecontent", false},
                        {"Content", false}};
  FixtureTree tree;
  for (const Case& c : cases) {
    TempDir home;
    if (c.stored) {
      // Written into the home's Setting.ini before the program reads it.
      SettingsFile settings(home.path() + "/Setting.ini");
      settings.set("SearchMode", c.stored);
    }
    UiProgram program(home.path(), tree.root());
    ASSERT_TRUE(program.start());
    // Content mode searches the index only; file-name mode searches file and folder names.
    const SearchSources s = program.form->searchSources();
    const std::string label = c.stored ? c.stored : "(absent)";
    EXPECT_EQ(program.form->contentButton()->isChecked(), c.content) << label;
    EXPECT_EQ(program.form->fileNameButton()->isChecked(), !c.content) << label;
    EXPECT_EQ(s.content, c.content) << label;
    EXPECT_EQ(s.fileNames, !c.content) << label;
    EXPECT_EQ(s.folderNames, !c.content) << label;
  }

  // A choice made in one run holds in the next.
  TempDir home;
  {
    UiProgram program(home.path(), tree.root());
    ASSERT_TRUE(program.start());
    QTest::mouseClick(program.form->contentButton(), Qt::LeftButton);
    // Exiting stores the mode clicked above, for the next program on the same home.
    program.form->exitProgram();
  }
  UiProgram again(home.path(), tree.root());
  ASSERT_TRUE(again.start());
  EXPECT_TRUE(again.form->contentButton()->isChecked());
  EXPECT_TRUE(again.form->searchSources().content);
}

TEST(MainWindow, ExitSavesSizesAndTheNextStartRestoresThem) {
  TempDir home;
  FixtureTree tree;
  {
    UiProgram program(home.path(), tree.root());
    ASSERT_TRUE(program.start());
    // The short wait lets the resize take effect before exit reads the size.
    program.form->resize(1000, 700);
    QTest::qWait(20);
    QSignalSpy exit(program.form.get(), &TMainForm::exitRequested);
    program.form->exitProgram();
    EXPECT_EQ(exit.count(), 1);
    EXPECT_FALSE(program.form->isVisible());
    // Unlike a title-bar close, exitProgram ends the run and clears ProgramRunning.
    EXPECT_FALSE(program.engine.state().ProgramRunning.load());
    const SettingsFile& s = program.engine.settings();
    EXPECT_EQ(s.get("MainFormWidth"), "1000");
    EXPECT_EQ(s.get("MainFormHeight"), "700");
    EXPECT_EQ(s.get("Panel1Height"), std::to_string(program.form->viewerPanel()->height()));
    const auto exitTime = s.get("ExitTime");
    ASSERT_TRUE(exitTime.has_value());
    // ExitTime is stored as an integer that must unpack as a DOS date and time.
    EXPECT_TRUE(unpackDosDateTime(std::stoi(*exitTime)).has_value());
  }
  {
    SettingsFile settings(home.path() + "/Setting.ini");
    // Edited between runs, so the restored height must come from the file, not from the last
    // window.
    settings.set("Panel1Height", "120");
  }
  UiProgram again(home.path(), tree.root());
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.form->size(), QSize(1000, 700));
  EXPECT_EQ(again.form->viewerPanel()->height(), 120);
}

TEST(MainWindow, StoredSizeThatIsNotANumberIsIgnored) {
  FixtureTree tree;
  // Letters, a suffix, a negative value, zero, a number beyond int and exponent notation are all
  // refused.
  for (const char* bad : {"abc", "12px", "-5", "0", "99999999999999", "8e2"}) {
    TempDir home;
    {
      SettingsFile settings(home.path() + "/Setting.ini");
      settings.set("MainFormWidth", bad);
      settings.set("MainFormHeight", "600");
    }
    UiProgram program(home.path(), tree.root());
    ASSERT_TRUE(program.start()) << bad;
    // A refused width falls back to 900 while the valid height 600 is still used.
    EXPECT_EQ(program.form->width(), 900) << bad;
    EXPECT_EQ(program.form->height(), 600) << bad;
  }
}

TEST(MainWindow, TitleBarCloseHidesAndRestoreSelectsTheSearchText) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  f.searchBox()->setText("fox");
  // close() returns false: the close is refused and the window is only hidden.
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(program.engine.state().ProgramRunning.load()) << "the program runs on in the tray";
  f.Restore1();
  EXPECT_TRUE(f.isVisible());
  // Restoring selects the whole search text, so the next typing replaces it.
  EXPECT_EQ(f.searchBox()->selectedText(), "fox");
}

TEST(MainWindow, ColumnClicksAlternateAndEachSearchStartsThemAgain) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  ASSERT_EQ(program.type("fox"), 5);
  auto firstName = [&] { return program.cell(0, ResultListModel::kNameColumn); };
  auto sizes = [&] {
    std::vector<int64_t> out;
    // Size1 holds the size in bytes of each row in shown order.
    for (int r = 0; r < 5; ++r) out.push_back(f.resultModel()->rowAt(r)->Size1);
    return out;
  };
  auto largestFirst = [&] {
    const auto s = sizes();
    // Sorted when read backwards means largest first.
    return std::is_sorted(s.rbegin(), s.rend());
  };
  auto smallestFirst = [&] {
    const auto s = sizes();
    return std::is_sorted(s.begin(), s.end());
  };
  // Sorts run on a thread of their own; the sorted set is shown when they end.
  auto click = [&](int column) {
    // The spy is made before the click, so a sort that ends quickly is not missed.
    QSignalSpy sorted(f.resultModel(), &ResultListModel::sorted);
    f.resultColumnClicked(column);
    return sorted.wait(30000);
  };
  // The first click on the size column sorts largest first, and the next click reverses it.
  ASSERT_TRUE(click(ResultListModel::kSizeColumn));
  EXPECT_TRUE(largestFirst()) << "largest first";
  ASSERT_TRUE(click(ResultListModel::kSizeColumn));
  EXPECT_TRUE(smallestFirst()) << "then smallest first";
  ASSERT_TRUE(click(ResultListModel::kNameColumn));
  // Name sorting ignores case: ascending puts fox-large.bin first, since '-' comes before '.',
  // 'd', 'e' and 'g'.
  EXPECT_EQ(firstName(), "fox-large.bin");
  ASSERT_TRUE(click(ResultListModel::kNameColumn));
  // Descending then puts Foxglove.md first.
  EXPECT_EQ(firstName(), "Foxglove.md");

  QSignalSpy published(&f, &TMainForm::resultsPublished);
  QTest::keyClick(f.searchBox(), Qt::Key_Return);  // the same text again: a new request
  ASSERT_TRUE(published.wait(10000));
  // After a new request a size click starts with largest first again, not where the last click
  // left off.
  ASSERT_TRUE(click(ResultListModel::kSizeColumn));
  EXPECT_TRUE(largestFirst()) << "largest first again";
  ASSERT_TRUE(click(ResultListModel::kNameColumn));
  EXPECT_EQ(firstName(), "fox-large.bin") << "ascending first again";
}

TEST(MainWindow, WordColumnClickStartsThePhraseCheckOnlyWhenOffered) {
  TempDir home;
  FixtureTree tree;
  UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  TMainForm& f = *program.form;
  ASSERT_EQ(program.type("fox"), 5);
  QSignalSpy check(&f, &TMainForm::exactPhraseCheckRequested);
  auto caption = [&] {
    return f.resultList()->model()->headerData(ResultListModel::kWordColumn, Qt::Horizontal).toString();
  };
  EXPECT_EQ(caption(), "Word");
  // The column is not offered yet, so the click asks for nothing.
  f.resultColumnClicked(ResultListModel::kWordColumn);
  EXPECT_EQ(check.count(), 0);
  // 1 offers the checker: the header caption changes and the exact-phrase button shows.
  f.setWordColumn(1);
  EXPECT_EQ(caption(), "Word [Exact Phrase Match Checker]");
  EXPECT_FALSE(f.filterForm()->exactPhraseButton()->isHidden());
  // One click asks for the check once and withdraws the offer.
  f.resultColumnClicked(ResultListModel::kWordColumn);
  EXPECT_EQ(check.count(), 1);
  EXPECT_EQ(caption(), "Word");
  EXPECT_TRUE(f.filterForm()->exactPhraseButton()->isHidden());
  f.setWordColumn(7);
  EXPECT_EQ(caption(), "Word") << "other values change nothing";
}

TEST(MainWindow, ASecondStartShowsTheFirstAndGivesUp) {
  TempDir home, runtime;
  FixtureTree tree;
  // The process id keeps this lock apart from other test processes running at the same time.
  const QString key = QStringLiteral("morvane-test-%1").arg(QCoreApplication::applicationPid());
  UiProgram program(home.path(), tree.root());
  SingleInstance first(key, QString::fromStdString(runtime.path()));
  ASSERT_TRUE(first.claim());
  QObject::connect(&first, &SingleInstance::showRequested, program.form.get(), &TMainForm::showMainForm);
  ASSERT_TRUE(program.start());
  // Closing only hides the window, which the second start must show again.
  program.form->close();  // in the tray
  ASSERT_FALSE(program.form->isVisible());

  SingleInstance second(key, QString::fromStdString(runtime.path()));
  // The second claim fails and asks the first instance to show itself.
  EXPECT_FALSE(second.claim());
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.form->isVisible(); }, 10000));

  // A stranger on the socket that does not send the request is ignored, and once the first
  // instance ends, the next start is the first again.
  program.form->close();
  QLocalSocket stranger;
  // The lock's socket is the key plus ".socket" in the runtime folder.
  stranger.connectToServer(QString::fromStdString(runtime.path()) + "/" + key + ".socket");
  ASSERT_TRUE(stranger.waitForConnected(2000));
  // Not the request the second start sends, so the window must stay hidden.
  stranger.write("hello\n");
  stranger.waitForBytesWritten(2000);
  // Enough time for a wrongly accepted message to show the window.
  QTest::qWait(200);
  EXPECT_FALSE(program.form->isVisible());
}

TEST(MainWindow, TheLockIsFreeAgainOnceTheFirstInstanceEnds) {
  TempDir runtime;
  const QString key = QStringLiteral("morvane-test-free-%1").arg(QCoreApplication::applicationPid());
  test::uiApp();
  {
    SingleInstance first(key, QString::fromStdString(runtime.path()));
    // first is destroyed at the end of this block, which frees the key.
    ASSERT_TRUE(first.claim());
  }
  SingleInstance next(key, QString::fromStdString(runtime.path()));
  EXPECT_TRUE(next.claim());
}

TEST(MainWindow, ScreenshotOptionSavesAPictureOfTheWindow) {
  TempDir home;
  FixtureTree tree;
  const std::string png = home.file("window.png");
  // The program would join the LAN at start: this test runs outside any test network.
  home.write("Setting.ini", "[NetworkStatus]\r\nNetworkStatus=Off\r\n");
  // The child program draws offscreen and does not report leaks, so it can run without a display.
  const std::string program = "QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 " MORVANE_BIN_DIR
                              "/morvane --home " + home.path() + " --data " + home.path() + "/data ";
  int status = -1;
  // A drive that is no folder is refused before anything starts.
  for (const char* drive : {"''", "/nonexistent-morvane-drive"}) {
    const std::string out = test::runCommand(program + "--drive " + drive + " --screenshot " + png + " 2>&1", &status);
    // Both refusals end with status 2, and the message names the drive.
    EXPECT_EQ(status, 2) << drive;
    EXPECT_NE(out.find("drive"), std::string::npos) << out;
  }
  // No picture is saved by the refused runs.
  EXPECT_FALSE(std::filesystem::exists(png));
  // With a real drive and a query, the program starts, searches "fox" and saves the picture.
  test::runCommand(program + "--drive " + tree.root() + " --screenshot " + png + " --query fox", &status);
  EXPECT_EQ(status, 0);
  test::uiApp();
  const QImage picture(QString::fromStdString(png));
  ASSERT_FALSE(picture.isNull());
  EXPECT_GE(picture.width(), 790);
  EXPECT_GE(picture.height(), 516);
  EXPECT_TRUE(SettingsFile(home.path() + "/Setting.ini").get("SearchMode").has_value())
      << "the program started normally before the picture was taken";
  EXPECT_EQ(SettingsFile(home.path() + "/Setting.ini").get("NetworkStatus"), "Off");
}

}  // namespace
}  // namespace morvane
