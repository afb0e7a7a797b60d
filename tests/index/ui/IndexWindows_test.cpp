// The index windows on a real program (engine, catalogue, builder, word index) over a fixture
// drive on a temporary home.

#include "app/MainFormHooks.h"
#include "base/SettingsFile.h"
#include "index/IndexSettings.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "search/ui/ResultListModel.h"
#include "support/RealProgram.h"
#include "support/TempDir.h"
#include "support/WhenShown.h"

#include <QDropEvent>
#include <QInputDialog>
#include <QMimeData>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace morvane {
namespace {

using test::TempDir;
using test::whenShown;

using IndexProgram = test::RealProgram;

// The item of the scope tree for `names` below the first drive, opening each level as a user does.
QTreeWidgetItem* openTo(TSettingForm& f, const std::vector<std::string>& names) {
  QTreeWidgetItem* item = f.scopeTree()->topLevelItem(0);
  for (const auto& name : names) {
    if (!item) return nullptr;
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int c = 0; c < item->childCount(); ++c)
      if (item->child(c)->text(0).toStdString() == name) next = item->child(c);
    item = next;
  }
  return item;
}

void chooseTypes(TSettingForm& f, const QStringList& types) {
  for (int i = 0; i < f.typeList()->count(); ++i) {
    QListWidgetItem* item = f.typeList()->item(i);
    item->setCheckState(types.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
  }
}


// Answers the next message box with `button`, keeping its text.
void answer(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
  whenShown<QMessageBox>([text, button](QMessageBox* box) {
    if (text) *text = box->text();
    box->button(button)->click();
  });
}

TEST(IndexWindows, FirstRunSettingsBuildThenContentSearchAndDroppedFiles) {
  TempDir home, drive;
  drive.write("docs/a.txt", "the quick brown fox");
  drive.write("docs/sub/b.txt", "a fox den in the wood");
  drive.write("docs/c.md", "fox in markdown");
  drive.write("other/d.txt", "fox far away");
  drive.write("other/e.md", "fox typed wrong");
  IndexProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TSettingForm& s = p.settings();
  // The first run opens the settings window by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.isVisible(); }, 10000));
  EXPECT_EQ(s.windowTitle(), "Create Text Search Index");
  EXPECT_EQ(s.information()->text(), "Please create search index to perform quick content search. ");
  QTreeWidgetItem* top = s.scopeTree()->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->checkState(0), Qt::Unchecked);  // a single drive starts unchecked

  // Nothing chosen: each refusal in turn.
  QString told;
  chooseTypes(s, {});
  answer(&told);
  s.createButton()->click();
  EXPECT_EQ(told, "Index file type can not be empty.");
  chooseTypes(s, {".txt"});
  answer(&told);
  s.createButton()->click();
  EXPECT_EQ(told, "Index scope can not be empty.");

  // Checking a folder makes the drive partly checked; its folders follow it when opened.
  QTreeWidgetItem* docs = openTo(s, {"docs"});
  ASSERT_NE(docs, nullptr);
  docs->setCheckState(0, Qt::Checked);
  EXPECT_EQ(top->checkState(0), Qt::PartiallyChecked);
  QTreeWidgetItem* sub = openTo(s, {"docs", "sub"});
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->checkState(0), Qt::Checked);
  EXPECT_EQ(openTo(s, {"other"})->checkState(0), Qt::Unchecked);

  s.createButton()->click();
  EXPECT_FALSE(s.isVisible());
  // "Index OK" and the closing of the progress window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.mainStatus() == "Index OK" && !p.progress().isVisible(); }, 30000))
      << p.mainStatus().toStdString();
  EXPECT_EQ(p.engine.settings().get("fileTypeList"), ".txt");
  EXPECT_EQ(test::readFile(home.file("IndexPath.txt")).find("\t2|0|0|docs\r\n") != std::string::npos, true)
      << test::readFile(home.file("IndexPath.txt"));
  const std::string root = drive.path() + "/";
  EXPECT_EQ(p.contentSearch("fox"), (std::vector<std::string>{root + "docs/a.txt", root + "docs/sub/b.txt"}));

  // The Indexer button now opens the settings with the index described; a new build asks first.
  p.form->indexerButton()->click();
  ASSERT_TRUE(s.isVisible());
  EXPECT_EQ(s.information()->text(), QString::fromStdString("Your current search index:\nScope- " + root +
                                                            "docs/\nFile Types- .txt"));
  answer(&told, QMessageBox::Cancel);
  s.createButton()->click();
  EXPECT_EQ(told, "You have created a search index before. Are you sure to create a new index ?");
  EXPECT_TRUE(s.isVisible());
  s.cancelButton()->click();

  // Dropped files: a readable type is asked for and added; again it is already indexed; a type
  // the index cannot read is passed over without a question.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.engine.state().IndexLoaded.load(); }, 10000));
  QString asked;
  answer(&asked);
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(root + "other/e.md")),
                   QUrl::fromLocalFile(QString::fromStdString(root + "other/d.txt"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(p.form.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(p.form.get(), &drop);
  EXPECT_EQ(asked, "Add file to index?");
  EXPECT_EQ(p.contentSearch("fox").size(), 3u);
  answer(&asked);
  answer(&told);
  emit p.form->filesDropped({QString::fromStdString(root + "other/d.txt")});
  EXPECT_EQ(told, "File already indexed");
}

// A stored tree is shown as stored, partly checked open folders and pictures included: read
// back from the window it is the same line for line.
TEST(IndexWindows, StoredTreeIsShownAsStored) {
  TempDir home, drive;
  drive.write("docs/sub/a.txt", "x");
  drive.write("docs/other/a.txt", "x");
  drive.write("more/a.txt", "x");
  test::uiApp();
  Engine engine(test::RealProgram::optionsFor(test::networkOff(home.path()), drive.path()));
  const IndexScopeTree stored({{0, IndexScopeTree::kPartly, 1, 1, drive.path()},
                               {1, IndexScopeTree::kPartly, 0, 0, "docs"},  // open
                               {2, IndexScopeTree::kUnchecked, 2, 2, "other"},
                               {2, IndexScopeTree::kChecked, 2, 0, "sub"},  // its own selected picture
                               {1, IndexScopeTree::kUnchecked, 2, 2, "more"}});
  engine.indexSettings().setTree(stored);
  TSettingForm form([&]() -> IndexSettings& { return engine.indexSettings(); });
  form.showForm();
  EXPECT_EQ(form.shownTree().toText(), stored.toText());
  EXPECT_TRUE(form.scopeTree()->topLevelItem(0)->child(0)->isExpanded());
}

// Opening or closing a folder changes its picture, never what is checked below it.
TEST(IndexWindows, OpeningOrClosingAPartlyCheckedFolderKeepsTheChecksBelowIt) {
  TempDir home, drive;
  drive.write("docs/sub/a.txt", "x");
  drive.write("docs/other/a.txt", "x");
  test::uiApp();
  Engine engine(test::RealProgram::optionsFor(test::networkOff(home.path()), drive.path()));
  engine.indexSettings().setTree(IndexScopeTree({{0, IndexScopeTree::kPartly, 1, 1, drive.path()},
                                                 {1, IndexScopeTree::kPartly, 0, 0, "docs"},
                                                 {2, IndexScopeTree::kUnchecked, 2, 2, "other"},
                                                 {2, IndexScopeTree::kChecked, 2, 2, "sub"}}));
  TSettingForm form([&]() -> IndexSettings& { return engine.indexSettings(); });
  form.showForm();
  QTreeWidgetItem* docs = form.scopeTree()->topLevelItem(0)->child(0);
  for (bool open : {false, true, false}) {
    docs->setExpanded(open);
    const IndexScopeTree shown = form.shownTree();
    std::vector<int> states;
    for (const ScopeNode& n : shown.nodes()) states.push_back(n.state);
    EXPECT_EQ(states, (std::vector<int>{IndexScopeTree::kPartly, IndexScopeTree::kPartly, IndexScopeTree::kUnchecked,
                                        IndexScopeTree::kChecked}))
        << (open ? "opened" : "closed");
    EXPECT_EQ(shown.nodes()[1].image, open ? 0 : 2);
  }
}

TEST(IndexWindows, FileTypesThroughAddAndDelete) {
  TempDir home, drive;
  drive.write("a.txt", "x");
  IndexProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TSettingForm& s = p.settings();
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.isVisible(); }, 10000));
  auto shownTypes = [&] {
    QStringList out;
    for (int i = 0; i < s.typeList()->count(); ++i) out << s.typeList()->item(i)->text();
    return out;
  };
  const QStringList before = shownTypes();
  struct Row {
    const char* typed;
    const char* added;    // the new item, or nothing
    const char* message;  // the message shown, or nothing
  } rows[] = {
      {"PDF", nullptr, "File type already exists"},  // .pdf is offered from the start
      {"rtf", ".rtf", nullptr},
      {"report.Tar.GZ", ".tar.gz", nullptr},
      {".", nullptr, nullptr},
      {"my type", nullptr, "my type is not the right file type."},
  };
  QStringList expected = before;
  for (const Row& row : rows) {
    QString told;
    whenShown<QInputDialog>([&](QInputDialog* d) {
      EXPECT_EQ(d->labelText(), "Please input file type");
      if (row.message) answer(&told);
      d->setTextValue(row.typed);
      d->accept();
    });
    s.addButton()->click();
    if (row.added) expected << row.added;
    EXPECT_EQ(shownTypes(), expected) << row.typed;
    EXPECT_EQ(told, row.message ? row.message : "") << row.typed;
  }
  EXPECT_EQ(s.typeList()->item(s.typeList()->count() - 1)->checkState(), Qt::Checked);
  EXPECT_EQ(p.engine.settings().get("GlobalFileTypeList"), expected.join("|").toStdString());

  // Deleting a checked type takes it out of the index types at once.
  chooseTypes(s, {".rtf", ".txt"});
  p.engine.indexSettings().setIndexFileTypes({".rtf", ".txt"});
  s.typeList()->setCurrentRow(static_cast<int>(expected.indexOf(".rtf")));
  s.deleteButton()->click();
  expected.removeAll(".rtf");
  EXPECT_EQ(shownTypes(), expected);
  EXPECT_EQ(p.engine.settings().get("fileTypeList"), ".txt");
  EXPECT_EQ(p.engine.settings().get("GlobalFileTypeList"), expected.join("|").toStdString());
}

TEST(IndexWindows, MatchesArriveWhileBuildingAndAPauseSurvivesARestart) {
  TempDir home, drive;
  // Large enough files that the slow speed leaves time to pause after the first one.
  std::string filler;
  for (int i = 0; i < 2000; ++i) filler += "lorem ipsum ";
  for (int i = 0; i < 30; ++i) drive.write("docs/f" + std::to_string(100 + i) + ".txt", "fox " + filler);
  const std::string root = drive.path() + "/";
  std::string recorded;
  {
    IndexProgram p(home.path(), drive.path());
    ASSERT_TRUE(p.start());
    TSettingForm& s = p.settings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isVisible(); }, 10000));
    openTo(s, {"docs"})->setCheckState(0, Qt::Checked);
    chooseTypes(s, {".txt"});
    TCreatIndexForm& w = p.progress();
    w.speedSlider()->setValue(0);
    EXPECT_EQ(p.engine.indexBuilder().IndexSpeed.load(), 0);
    p.form->SetSearchMode(TMainForm::kContentMode);
    QTest::keyClicks(p.form->searchBox(), "fo");
    s.createButton()->click();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Indexing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowStatus()->text().endsWith(" files indexed"); }, 20000));
    EXPECT_TRUE(p.mainStatus().startsWith("      Indexing     ")) << p.mainStatus().toStdString();
    QSignalSpy paused(&w, &TCreatIndexForm::buildPaused);
    w.pauseButton()->click();
    EXPECT_EQ(w.pauseButton()->text(), "Proceed");
    ASSERT_TRUE(paused.wait(20000));
    EXPECT_TRUE(w.pauseButton()->isEnabled());
    EXPECT_EQ(p.mainStatus(), "       Index Pause");
    EXPECT_TRUE(w.statusLine()->text().startsWith("Index Pause at "));
    // The files read so far that hold the typed word were put in the list as they were read.
    ResultListModel& list = *p.form->resultModel();
    ASSERT_GE(list.rowCount(), 1);
    EXPECT_EQ(list.rowAt(0)->RecordType, kContentRow);
    EXPECT_EQ(list.rowAt(0)->WordStr, "fox");
    EXPECT_EQ(p.form->resultTabs()->tabText(0), QStringLiteral("testpc(%1)").arg(list.rowCount()));
    recorded = p.engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles").value_or("");
    ASSERT_TRUE(recorded.starts_with(root + "docs/f1")) << recorded;
    // Hide keeps the pause; the Indexer button brings the progress window back.
    w.hideButton()->click();
    EXPECT_FALSE(w.isVisible());
    p.form->indexerButton()->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(s.isVisible());
  }
  IndexProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TCreatIndexForm& w = p.progress();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.proceedShown(); }, 10000));
  EXPECT_TRUE(w.statusLine()->text().endsWith(QString::fromStdString("The last index file : " + recorded)))
      << w.statusLine()->text().toStdString();
  p.form->indexerButton()->click();
  ASSERT_TRUE(w.isVisible());
  EXPECT_FALSE(p.settings().isVisible());
  w.speedSlider()->setValue(2);
  QSignalSpy done(&w, &TCreatIndexForm::buildComplete);
  w.pauseButton()->click();
  EXPECT_EQ(w.pauseButton()->text(), "Pause");
  ASSERT_TRUE(done.wait(30000));
  EXPECT_EQ(p.mainStatus(), "Index OK");
  EXPECT_EQ(w.gauge()->value(), 100);
  EXPECT_EQ(p.engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles").value_or(""), "");
  EXPECT_EQ(p.contentSearch("fox").size(), 30u);
}

TEST(IndexWindows, StopEndsTheBuildAndKeepsNoResumeRecord) {
  TempDir home, drive;
  std::string filler;
  for (int i = 0; i < 2000; ++i) filler += "lorem ipsum ";
  for (int i = 0; i < 20; ++i) drive.write("docs/f" + std::to_string(i) + ".txt", "fox " + filler);
  IndexProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TSettingForm& s = p.settings();
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.isVisible(); }, 10000));
  openTo(s, {"docs"})->setCheckState(0, Qt::Checked);
  chooseTypes(s, {".txt"});
  TCreatIndexForm& w = p.progress();
  w.speedSlider()->setValue(0);
  s.createButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowStatus()->text().endsWith(" files indexed"); }, 20000));
  // A pause asked for and then a stop: the stop wins.
  w.pauseButton()->click();
  w.stopButton()->click();
  EXPECT_FALSE(w.isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.mainStatus() == "Index OK"; }, 20000)) << p.mainStatus().toStdString();
  EXPECT_FALSE(p.engine.indexBuilder().IndexPaused.load());
  EXPECT_EQ(p.engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles").value_or(""), "");
  // Nothing is paused, so the Indexer button opens the settings.
  p.form->indexerButton()->click();
  EXPECT_TRUE(s.isVisible());
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace morvane
