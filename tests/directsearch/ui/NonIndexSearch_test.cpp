// The "Non-indexed Search" and "Searching" windows on the real program: the engine, the main
// window, the folder scan and the extractor child of this build, over a fixture drive.

#include "directsearch/ui/TNonIndexSearchRunForm.h"
#include "directsearch/ui/TNonIndexSearchSetForm.h"
#include "app/TPleaseCreateIndexForm.h"
#include "index/IndexSettings.h"
#include "search/ui/ResultListModel.h"
#include "search/ui/TFilterForm.h"
#include "support/RealProgram.h"
#include "support/TempDir.h"
#include "support/WhenShown.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::TempDir;
using test::whenShown;


// What an answered message box showed. Its text stays empty when no box was answered, which the
// type rows compare against.
struct Told {
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with `button`, keeping what it showed.
void answer(Told* told, QMessageBox::StandardButton button = QMessageBox::Ok) {
  // The handler copies the box's text, title and icon before it clicks; when told is null it only
  // clicks.
  whenShown<QMessageBox>([told, button](QMessageBox* box) {
    if (told) *told = {box->text(), box->windowTitle(), box->icon()};
    box->button(button)->click();
  });
}

// Returns the first push button anywhere under `in` whose text matches exactly, or nullptr;
// callers assert non-null before clicking.
QPushButton* buttonNamed(QWidget* in, const QString& text) {
  for (QPushButton* b : in->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Lists the type list's items in their shown order; with tickedOnly set, only the checked ones.
QStringList shownTypes(const TNonIndexSearchSetForm& f, bool tickedOnly = false) {
  QStringList out;
  for (int i = 0; i < f.typeList()->count(); ++i)
    if (!tickedOnly || f.typeList()->item(i)->checkState() == Qt::Checked) out << f.typeList()->item(i)->text();
  return out;
}

// Ticks every item whose text matches exactly, so ".txt" never ticks ".TXT".
void tick(TNonIndexSearchSetForm& f, const QString& type) {
  for (int i = 0; i < f.typeList()->count(); ++i)
    if (f.typeList()->item(i)->text() == type) f.typeList()->item(i)->setCheckState(Qt::Checked);
}

// RealProgram with the extractor child built beside the tests, which the scan test needs for its
// .doc and .pdf lines.
struct ScanProgram : test::RealProgram {
  ScanProgram(const std::string& home, const std::string& drive) : RealProgram(home, drive) {
    engine.extractor().setExtractorProgram(std::string(MORVANE_BIN_DIR) + "/morvane-extract");
  }
  TNonIndexSearchSetForm& scan() { return *form->nonIndexSearchForm(); }
  // The display text of column c for each result row, from the top down.
  QStringList column(int c) {
    QStringList out;
    auto* model = form->resultModel();
    for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, c), Qt::DisplayRole).toString();
    return out;
  }
};

TEST(NonIndexSearch, BothButtonsOpenTheWindowWithItsTypesUnticked) {
  TempDir home, drive;
  drive.write("a.txt", "x");
  ScanProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TNonIndexSearchSetForm& f = p.scan();
  QPushButton* filterButton = buttonNamed(p.form->filterForm(), "Non-indexed Search");
  ASSERT_NE(filterButton, nullptr);
  filterButton->click();
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), "Non-indexed Search");
  EXPECT_EQ(f.textBox()->text(), "Please Enter the Text to Search  ");
  // The whole placeholder is selected, so the first keystroke replaces it.
  EXPECT_EQ(f.textBox()->selectedText(), f.textBox()->text());
  QStringList global;
  for (const auto& t : p.engine.indexSettings().GlobalFileTypeList()) global << QString::fromStdString(t);
  // The list offered is the program-wide type list in the same order.
  EXPECT_EQ(shownTypes(f), global);
  EXPECT_TRUE(shownTypes(f, true).isEmpty());
  EXPECT_EQ(f.scopeList()->headerItem()->text(0), "Folders");

  // Ticks are not kept from one showing to the next; the create-index prompt opens it too.
  tick(f, ".txt");
  // Closing and reopening through the create-index prompt must drop the .txt tick set just above.
  f.close();
  p.form->pleaseCreateIndexForm()->showPrompt();
  QPushButton* promptButton = buttonNamed(p.form->pleaseCreateIndexForm(), "Non-index Search");
  ASSERT_NE(promptButton, nullptr);
  promptButton->click();
  // The prompt's button hides the prompt as it opens the scan window.
  EXPECT_FALSE(p.form->pleaseCreateIndexForm()->isVisible());
  ASSERT_TRUE(f.isVisible());
  EXPECT_TRUE(shownTypes(f, true).isEmpty());
}

// The three refusals come in this order: no text, then no scope, then no ticked type; and adding a
// folder that is there, around or inside entries is told or asked about.
TEST(NonIndexSearch, RefusalsAndTheScopeConfirmations) {
  TempDir home, drive;
  for (const char* folder : {"data/A", "data/B", "data/Sub", "other"}) drive.write(std::string(folder) + "/f.txt", "x");
  const std::string root = drive.path() + "/";
  ScanProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TNonIndexSearchSetForm& f = p.scan();
  f.showForm();

  Told told;
  // Blank text counts as no text: an Information box with an empty caption.
  f.textBox()->setText("   ");
  answer(&told);
  f.searchButton()->click();
  EXPECT_EQ(told.text, "Enter the text to search.");
  EXPECT_EQ(told.caption, "");
  EXPECT_EQ(told.icon, QMessageBox::Information);
  // With text given, the empty scope is refused next.
  f.textBox()->setText("report");
  answer(&told);
  f.searchButton()->click();
  EXPECT_EQ(told.text, "Please select search scope to search.");

  // The folder picker, as a user answers it.
  auto pick = [&](const std::string& folder) {
    whenShown<QFileDialog>([folder](QFileDialog* d) {
      EXPECT_EQ(d->windowTitle(), "Please select folders to Search.");
      d->setDirectory(QString::fromStdString(folder));
      d->selectFile(QString::fromStdString(folder));
      static_cast<QDialog*>(d)->accept();  // "Choose", through the public slot
    });
    f.addScopeButton()->click();
  };
  pick(root + "data/A");
  pick(root + "data/B");
  // Picked folders are stored with a trailing slash, in the order picked.
  EXPECT_EQ(f.scope(), (std::vector<std::string>{root + "data/A/", root + "data/B/"}));
  EXPECT_EQ(f.scopeList()->topLevelItem(1)->text(0).toStdString(), root + "data/B/");

  // Already there: a word in the status bar, nothing asked.
  pick(root + "data/B");
  // A duplicate is reported only in the main window's status bar, and no box is awaited.
  EXPECT_EQ(p.mainStatus(), "This folder is already selected!");
  EXPECT_EQ(f.scope().size(), 2u);

  // A folder holding both: asked once, naming both; No leaves the scope, Yes replaces them.
  const QString q = "\"";
  const QString data = QString::fromStdString(root + "data/");
  const QString both = QString::fromStdString(root + "data/A/, " + root + "data/B/");
  // The question names both contained entries joined by ", " and the outer folder.
  const QString question = "Folder " + q + both + q + " exists  in " + q + data + q +
                           "\n ,Are you sure to select Folder " + q + data + q + " instead of the  " + q + both + q + " ?";
  answer(&told, QMessageBox::No);
  pick(root + "data");
  EXPECT_EQ(told.text, question);
  // No leaves both entries in place.
  EXPECT_EQ(f.scope().size(), 2u);
  answer(&told, QMessageBox::Yes);
  pick(root + "data");
  // Yes replaces both with the one folder.
  EXPECT_EQ(f.scope(), (std::vector<std::string>{root + "data/"}));

  // A folder inside it asks whether to replace it; No leaves it.
  answer(&told, QMessageBox::No);
  pick(root + "data/Sub");
  const QString sub = QString::fromStdString(root + "data/Sub/");
  // For a folder inside an entry the question says "the entire" entry.
  EXPECT_EQ(told.text, "Folder " + q + sub + q + " exists  in " + q + data + q + "\n ,Are you sure to select Folder " +
                           q + sub + q + " instead of the entire " + q + data + q + " ?");
  EXPECT_EQ(f.scope(), (std::vector<std::string>{root + "data/"}));

  // "Delete" and "Clear All".
  pick(root + "other");
  // Row 0 is data/ because other/ was appended after it, so deleting the current row leaves only
  // other/.
  f.scopeList()->setCurrentItem(f.scopeList()->topLevelItem(0));
  f.deleteScopeButton()->click();
  EXPECT_EQ(f.scope(), (std::vector<std::string>{root + "other/"}));
  // Clear All empties the scope and the tree.
  f.clearScopeButton()->click();
  EXPECT_TRUE(f.scope().empty());
  EXPECT_EQ(f.scopeList()->topLevelItemCount(), 0);

  // Added directly, without the picker, so that only the type refusal is left.
  f.AddScopeFolder(QString::fromStdString(root + "other"));
  answer(&told);
  f.searchButton()->click();
  EXPECT_EQ(told.text, "Please select file types to search.");
  // A refusal leaves the window open.
  EXPECT_TRUE(f.isVisible());
}

TEST(NonIndexSearch, TypesThroughAddAndDelete) {
  TempDir home, drive;
  drive.write("a.txt", "x");
  ScanProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TNonIndexSearchSetForm& f = p.scan();
  f.showForm();
  // The raw stored program-wide list, kept to compare after the adds and after the delete.
  const std::string before = *p.engine.settings().get("GlobalFileTypeList");
  QStringList expected = shownTypes(f);
  struct Row {
    const char* typed;
    const char* listed;   // the new item, or nothing
    const char* message;  // the message shown, or nothing
  } rows[] = {
      {"txt", ".txt", nullptr},  // listed again; the program-wide list has it already
      {".TXT", ".TXT", nullptr},
      {"  ", nullptr, nullptr},
      {"report.Rtf", ".Rtf", nullptr},
      {"my type", nullptr, "my type is not the right file type."},
  };
  for (const Row& row : rows) {
    Told told;
    // When a row expects a refusal, the message box handler is armed before accept so it is
    // waiting when the box appears.
    whenShown<QInputDialog>([&](QInputDialog* d) {
      EXPECT_EQ(d->labelText(), "Please input file type");
      EXPECT_EQ(d->windowTitle(), "");
      if (row.message) answer(&told);
      d->setTextValue(row.typed);
      d->accept();
    });
    f.addTypeButton()->click();
    if (row.listed) expected << row.listed;
    EXPECT_EQ(shownTypes(f), expected) << row.typed;
    EXPECT_EQ(told.text, row.message ? row.message : "") << row.typed;
  }
  // Of the three new items only the one from "report.Rtf" reaches the stored list, in lower case.
  EXPECT_EQ(*p.engine.settings().get("GlobalFileTypeList"), before + "|.rtf");
  // Each added type appears ticked; earlier items stay unticked.
  EXPECT_EQ(shownTypes(f, true), (QStringList{".txt", ".TXT", ".Rtf"}));

  // Delete takes it out of the program-wide list and the index's types too.
  p.engine.indexSettings().setIndexFileTypes({".rtf", ".txt"});
  // The expected list mirrors the shown order, so its index selects the .Rtf row.
  f.typeList()->setCurrentRow(static_cast<int>(expected.indexOf(".Rtf")));
  f.deleteTypeButton()->click();
  expected.removeAll(".Rtf");
  EXPECT_EQ(shownTypes(f), expected);
  EXPECT_EQ(*p.engine.settings().get("GlobalFileTypeList"), before);
  // The delete also takes .rtf out of the index's type list, leaving fileTypeList as ".txt".
  EXPECT_EQ(p.engine.settings().get("fileTypeList"), ".txt");
}

TEST(NonIndexSearch, ScanFillsTheResultListWhileTheSearchBoxStaysQuiet) {
  TempDir home, drive;
  const std::string root = drive.path() + "/";
  drive.write("docs/annual.txt", "intro\nannual REPORT 2011\nreport again\n");
  drive.write("docs/report-named.md", "a file name an ordinary search would find\n");
  drive.write("docs/Temp/skipped.txt", "report\n");
  drive.write("docs/z.txt", "nothing\n");
  std::filesystem::copy_file(std::string(MORVANE_FIXTURES) + "/docs/sample.doc", root + "docs/y.doc");
  std::filesystem::copy_file(std::string(MORVANE_FIXTURES) + "/docs/sample.pdf", root + "docs/y.pdf");
  ScanProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  // File-name mode would search on any edit of the search box; the scan copies its text there and
  // must start no search.
  p.form->SetSearchMode(TMainForm::kFileNameMode);
  TNonIndexSearchSetForm& f = p.scan();
  f.showForm();
  f.textBox()->setText(" Report ");
  // The .md file is not ticked, so a name holding "report" does not put it in the scan; the Temp
  // folder is skipped as well.
  f.AddScopeFolder(QString::fromStdString(root + "docs"));
  tick(f, ".txt");
  tick(f, ".doc");
  tick(f, ".pdf");

  QSignalSpy published(p.form.get(), &TMainForm::resultsPublished);
  QSignalSpy finished(&f, &TNonIndexSearchSetForm::scanFinished);
  f.searchButton()->click();
  // Search hides the setting window and shows the run window at once, before any file is read.
  EXPECT_FALSE(f.isVisible());
  TNonIndexSearchRunForm& run = *f.runForm();
  EXPECT_TRUE(run.isVisible());
  EXPECT_EQ(run.windowTitle(), "Searching");
  EXPECT_EQ(run.countLabel()->text(), "0 file scanned   0 file Found");
  EXPECT_EQ(p.form->searchBox()->text(), " Report ");
  // The scan runs behind the windows; scanFinished carries the counts examined and found.
  ASSERT_TRUE(finished.wait(30000));
  EXPECT_FALSE(run.isVisible());
  EXPECT_FALSE(p.engine.state().DirectSearchRunning);
  // Four examined: annual.txt, z.txt, y.doc and y.pdf. Three found, since z.txt holds no "report".
  EXPECT_EQ(finished.first().at(0).toLongLong(), 4);  // examined: the .txt files outside Temp, .doc, .pdf
  EXPECT_EQ(finished.first().at(1).toLongLong(), 3);
  EXPECT_EQ(p.column(ResultListModel::kPathColumn),
            (QStringList{QString::fromStdString(root + "docs/annual.txt"), QString::fromStdString(root + "docs/y.doc"),
                         QString::fromStdString(root + "docs/y.pdf")}));
  // The word column holds the first matching line of each file, so "report again" never shows.
  EXPECT_EQ(p.column(ResultListModel::kWordColumn),
            (QStringList{"annual REPORT 2011", "Quarterly report for Zürich", "Quarterly report for Zürich"}));
  EXPECT_EQ(p.form->resultModel()->rowAt(0)->RecordType, 3);
  // The tab shows the found count in parentheses.
  EXPECT_EQ(p.form->resultTabs()->tabText(0), "testpc(3)");
  EXPECT_TRUE(published.isEmpty()) << "the text copied to the search box started no ordinary search";

  // Once the walk is over the search box searches again.
  QTest::keyClicks(p.form->searchBox(), "-named");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !published.isEmpty(); }, 10000));
}

TEST(NonIndexSearch, StopEndsTheScanAndNothingIsListedAfterIt) {
  TempDir home, drive;
  const std::string root = drive.path() + "/";
  // Three thousand matching files, so that Stop lands well before the walk ends.
  for (int i = 0; i < 3000; ++i) drive.write("many/f" + std::to_string(10000 + i) + ".txt", "a needle here\n");
  ScanProgram p(home.path(), drive.path());
  ASSERT_TRUE(p.start());
  TNonIndexSearchSetForm& f = p.scan();
  f.showForm();
  f.textBox()->setText("needle");
  f.AddScopeFolder(QString::fromStdString(root + "many"));
  tick(f, ".txt");
  QSignalSpy finished(&f, &TNonIndexSearchSetForm::scanFinished);
  f.searchButton()->click();
  // Stop hides the run window at once; the walk ends later and still sends scanFinished.
  f.runForm()->stopButton()->click();
  EXPECT_FALSE(f.runForm()->isVisible());
  ASSERT_TRUE(finished.wait(30000));
  EXPECT_FALSE(p.engine.state().DirectSearchRunning);
  // The found count from that first scanFinished must fall short of every file.
  const qint64 found = finished.first().at(1).toLongLong();
  EXPECT_LT(found, 3000);
  // The pause lets any late result arrive, and the listed rows must still equal the count
  // reported.
  QTest::qWait(200);
  EXPECT_EQ(p.form->resultModel()->rowCount(), found);

  // The next search starts afresh and runs to the end.
  f.showForm();
  tick(f, ".txt");
  f.searchButton()->click();
  ASSERT_TRUE(finished.wait(60000));
  // last() is the second scan's signal, which must count every file.
  EXPECT_EQ(finished.last().at(1).toLongLong(), 3000);
  EXPECT_EQ(p.form->resultModel()->rowCount(), 3000);
}

}  // namespace
}  // namespace morvane
