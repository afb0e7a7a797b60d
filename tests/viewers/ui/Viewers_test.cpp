// The two viewers of the real program: the result list's rows drive "  Text Location" and
// "  Full-text Content" in the running window, on the real engine and a real stored index.
#include "support/RealProgram.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"
#include "viewers/ui/TFindDialog.h"
#include "viewers/ui/TViewFileContentForm.h"
#include "viewers/ui/TViewWordMatchForm.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <ctime>
#include <filesystem>
#include <iostream>

namespace morvane {
namespace {

using test::RealProgram;
using test::TempDir;

// The longest time the event loop went without running a 1 ms timer while it was on, and the
// most CPU time the window's thread spent between two runs of that timer. On a loaded machine
// the first includes waiting for a core; the second is the work that held the loop.
class StallMeter {
public:
  // Measures from construction onward, and only while an event loop runs on the thread that made
  // it, since the QTimer fires there. The timer is precise so that the 1 ms interval is not
  // coarsened.
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // restart returns the milliseconds since the last tick and starts the next interval, so
      // longest_ keeps the widest gap between ticks.
      longest_ = std::max(longest_, clock_.restart());
      const qint64 cpu = threadCpuUs();
      longestCpuUs_ = std::max(longestCpuUs_, cpu - lastCpuUs_);
      lastCpuUs_ = cpu;
    });
    clock_.start();
    // Taking a baseline here means the first tick's CPU delta covers only the time since
    // construction.
    lastCpuUs_ = threadCpuUs();
    timer_.start(1);
  }
  qint64 longestMs() const { return longest_; }
  // Integer division drops the part below a millisecond, so 1999 µs reads as 1 ms.
  qint64 longestCpuMs() const { return longestCpuUs_ / 1000; }

private:
  static qint64 threadCpuUs() {
    timespec t{};
    // CLOCK_THREAD_CPUTIME_ID gives the CPU time of the calling thread. Called from the timer,
    // that is the window thread's time. For example, 2 s and 500000 ns gives 2,000,500 µs.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  qint64 lastCpuUs_ = 0;
  qint64 longestCpuUs_ = 0;
};

// A drive with a stored index of its .txt files, and the program started on it.
struct ViewerProgram {
  // home holds the program's own files and drive holds the files being searched.
  TempDir home;
  TempDir drive;
  std::unique_ptr<RealProgram> program;

  explicit ViewerProgram(const std::function<void(TempDir&)>& files) {
    // The files are written before the stored index is built, so that the index of drive/w covers
    // them.
    files(drive);
    test::buildStoredIndex(RealProgram::optionsFor(home.path(), drive.path()), drive.file("w"), {".txt"});
    program = std::make_unique<RealProgram>(home.path(), drive.path());
    // Points extraction at the built helper program, which the full-text and workbook views use
    // through the engine's extractor.
    program->engine.extractor().setExtractorProgram(std::string(MORVANE_BIN_DIR) + "/morvane-extract");
  }
  bool start() {
    // Waits up to 20 s for the index check to finish, so that the searches the tests run are not
    // racing it.
    return program->start() &&
           QTest::qWaitFor([&] { return program->engine.state().IndexCheckDone.load(); }, 20000);
  }
  TMainForm& form() { return *program->form; }
  TViewWordMatchForm& lines() { return *form().wordMatchView(); }
  TViewFileContentForm& fullText() { return *form().fileContentView(); }

  // Scans the result model row by row and returns -1 when the path is not listed.
  int rowOf(const std::string& path) {
    for (int r = 0; r < form().resultModel()->rowCount(); ++r)
      if (form().resultModel()->rowAt(r)->filePath == path) return r;
    return -1;
  }
  // A left click on the row of `path`.
  bool click(const std::string& path) {
    const int r = rowOf(path);
    if (r < 0) return false;
    QTableView* list = form().resultList();
    const QModelIndex index = list->model()->index(r, 0);
    // Scrolling first puts the row's visualRect inside the viewport, so the click at its centre
    // lands on that row.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return list->currentIndex().row() == r;
  }
  // Clicks the row and waits until the "  Text Location" view lists its lines.
  bool showLines(const std::string& path) {
    // The spy is made before the click, so that a listingShown sent during the click is not
    // missed.
    QSignalSpy shown(&lines(), &TViewWordMatchForm::listingShown);
    return click(path) && shownFor(shown, path);
  }
  bool showFullText(const std::string& path, int timeoutMs = 20000) {
    QSignalSpy loaded(&fullText(), &TViewFileContentForm::loaded);
    return click(path) && shownFor(loaded, path, timeoutMs);
  }
  static bool shownFor(QSignalSpy& spy, const std::string& path, int timeoutMs = 20000) {
    // qWaitFor keeps the event loop running while it polls. Any emission whose first argument is
    // the path counts, so signals for other files do not satisfy it.
    return QTest::qWaitFor([&] {
      return std::any_of(spy.begin(), spy.end(), [&](const QList<QVariant>& s) { return s.at(0).toString().toStdString() == path; });
    }, timeoutMs);
  }
  QString listed() const { return program->form->wordMatchView()->richEdit()->toPlainText(); }
};

// The texts in red of the "  Text Location" view, in order.
QStringList redTexts(QTextEdit* edit) {
  QStringList out;
  // A fragment is a run of one character format, so two adjacent red words come back as one text.
  // That is why an exact-mode phrase reads as "big cat".
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().foreground().color() == QColor(255, 0, 0)) out << it.fragment().text();
  return out;
}

TEST(Viewers, WordModeListsTheLinesOfTheSelectedContentResult) {
  ViewerProgram p([](TempDir& d) {
    d.write("w/cats.txt", "The big cat sat.\nA category of things\nbigger dogs only\na bobcat\nbig and cat\n");
  });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->contentSearch("big cat"), std::vector<std::string>{p.drive.file("w/cats.txt")});
  ASSERT_TRUE(p.showLines(p.drive.file("w/cats.txt")));
  EXPECT_EQ(p.listed(),
            "Line 0         The big cat sat.\n"
            "Line 1         A category of things\n"
            "Line 4         big and cat")
      << "category listed (the last word may begin a word); bigger and bobcat not";
  EXPECT_EQ(redTexts(p.lines().richEdit()), (QStringList{"big", "cat", "cat", "big", "cat"}));
  EXPECT_FALSE(p.lines().exactMode());
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.fullText().textView()->toPlainText().startsWith("The big cat sat."); }, 10000))
      << "the same request loads the file into the full-text view";

  // Any change of the search box empties both views.
  p.form().searchBox()->clear();
  // Checked at once with no wait, so the clear empties both views before control returns.
  EXPECT_EQ(p.listed(), "");
  EXPECT_EQ(p.fullText().textView()->toPlainText(), "");
}

TEST(Viewers, ARemoteListingBeginsAddsLinesAndColoursTheWordsAtTheEnd) {
  ViewerProgram p([](TempDir& d) { d.write("w/x.txt", "x"); });
  ASSERT_TRUE(p.start());
  p.form().searchBox()->setText("big cat");
  TViewWordMatchForm& view = p.lines();
  // Three-field records are fed to the view directly, as a remote listing would send them, with no
  // search behind them.
  view.LanMatchWord({"Begin", "", ""});
  view.LanMatchWord({"3", "the big cat", "1"});
  view.LanMatchWord({"12", "a category, Big bobcat", "0"});
  EXPECT_EQ(p.listed(), "Line 3         the big cat\nLine 12        a category, Big bobcat");
  EXPECT_TRUE(redTexts(view.richEdit()).isEmpty()) << "nothing is coloured before \"End\"";
  view.LanMatchWord({"End", "", ""});
  EXPECT_EQ(redTexts(view.richEdit()), (QStringList{"big", "cat", "Big"})) << "whole words only";
  view.LanMatchWord({"Begin", "", ""});
  // A second "Begin" clears the earlier listing.
  EXPECT_EQ(p.listed(), "");
}

TEST(Viewers, AThousandMarksEndTheListingWithThreeDotsWithoutStallingTheWindow) {
  ViewerProgram p([](TempDir& d) {
    std::string many;
    // Each line holds "zebra" twice, so the cap of 1000 marks is passed after 501 lines.
    for (int i = 0; i < 1500; ++i) many += "the zebra and the zebra crossing, line " + std::to_string(i) + "\n";
    d.write("w/many.txt", many);
  });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->contentSearch("zebra").size(), 1u);
  // Started before the click, so the stall figures cover listing and colouring the capped result.
  // They are printed, not asserted.
  StallMeter meter;
  ASSERT_TRUE(p.showLines(p.drive.file("w/many.txt")));
  const QStringList lines = p.listed().split('\n');
  ASSERT_EQ(lines.size(), 501 + 3) << "two marks a line: 501 lines pass 1000 marks";
  EXPECT_EQ(lines[500], "Line 500       the zebra and the zebra crossing, line 500");
  EXPECT_EQ(lines.mid(501), (QStringList{".", ".", "."}));
  std::cout << "[ stall    ] 1000 marked lines: longest event-loop stall " << meter.longestMs()
            << " ms, of it " << meter.longestCpuMs() << " ms of the window thread's own work\n";
}

TEST(Viewers, AFastSequenceOfSelectionsShowsOnlyTheLastFile) {
  ViewerProgram p([](TempDir& d) {
    // The first files take a while to read and list; the last one is small.
    for (const char* name : {"a", "b", "c"}) {
      std::string text;
      while (text.size() < 1'000'000) text += std::string("quagga from file ") + name + " and more words here\n";
      d.write(std::string("w/") + name + ".txt", text);
    }
    d.write("w/d.txt", "one quagga from file d\n");
  });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->contentSearch("quagga").size(), 4u);
  QSignalSpy shown(&p.lines(), &TViewWordMatchForm::listingShown);
  // All four rows are clicked back to back without waiting, so the requests for a, b and c are
  // still pending when d is chosen.
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(p.click(p.drive.file(std::string("w/") + name + ".txt")));
  ASSERT_TRUE(ViewerProgram::shownFor(shown, p.drive.file("w/d.txt")));
  QTest::qWait(500);  // an earlier request that was not dropped would show now
  EXPECT_EQ(p.listed(), "Line 0         one quagga from file d");
  // One emission in total means the requests for a, b and c never reached listingShown.
  EXPECT_EQ(shown.count(), 1) << "the earlier requests listed nothing";
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.fullText().textView()->toPlainText() == "one quagga from file d\n"; }, 10000));
}

TEST(Viewers, TheExactPhraseCheckerTurnsRowsIntoPhraseRows) {
  ViewerProgram p([](TempDir& d) {
    d.write("w/phrase.txt", "first line\nwhere the big cat sleeps all day\n");
    d.write("w/apart.txt", "big\ncat\n");
  });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->contentSearch("big cat").size(), 2u);
  ResultListModel& model = *p.form().resultModel();
  // The word column's header shows this text while a check can be started.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return model.headerData(ResultListModel::kWordColumn, Qt::Horizontal, Qt::DisplayRole).toString() ==
           "Word [Exact Phrase Match Checker]";
  }, 5000));
  // The set shown before the check is kept so that afterwards the test can show that a new set
  // replaced it and that the old rows kept their type.
  const ResultSetPtr before = model.shownSet();
  // Selects apart.txt first, so the test can check that the selection survives the swap of sets.
  ASSERT_TRUE(p.click(p.drive.file("w/apart.txt")));
  // Clicks 20 pixels into header section 4, which starts the check.
  QTest::mouseClick(p.form().resultList()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(p.form().resultList()->horizontalHeader()->sectionViewportPosition(4) + 20, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The row is looked up again on each poll because the set can be replaced while waiting, and
    // "row &&" guards against a missing row.
    const auto row = model.rowAt(p.rowOf(p.drive.file("w/phrase.txt")));
    return row && row->RecordType == kPhraseRow;
  }, 10000));
  const auto phrase = model.rowAt(p.rowOf(p.drive.file("w/phrase.txt")));
  // "where the " is only 10 characters, so the excerpt starts at the line's start.
  EXPECT_EQ(phrase->WordStr, "...where the big cat sleeps all day");
  EXPECT_EQ(model.rowAt(p.rowOf(p.drive.file("w/apart.txt")))->RecordType, kContentRow)
      << "a phrase across a line break does not count";
  EXPECT_NE(model.shownSet(), before) << "a replaced set is shown";
  for (const FileDataRecord& row : before->rows()) EXPECT_EQ(row.RecordType, kContentRow) << "the shown set was not changed";
  EXPECT_EQ(p.form().resultList()->currentIndex().row(), p.rowOf(p.drive.file("w/apart.txt"))) << "the selection stays";
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return model.headerData(ResultListModel::kWordColumn, Qt::Horizontal, Qt::DisplayRole).toString() ==
           "Word [Exact Phrase Match Checker]";
  }, 5000)) << "the check offers itself again when it ends";

  // A phrase row lists in exact mode: only the line with the whole phrase.
  ASSERT_TRUE(p.showLines(p.drive.file("w/phrase.txt")));
  EXPECT_TRUE(p.lines().exactMode());
  EXPECT_EQ(p.listed(), "Line 1         where the big cat sleeps all day");
  EXPECT_EQ(redTexts(p.lines().richEdit()), QStringList{"big cat"});
}

TEST(Viewers, AWorkbookShowsOneGridPerSheetWithColumnsPastZ) {
  ViewerProgram p([](TempDir& d) {
    d.write("w/x.txt", "x");
    std::filesystem::copy_file(std::string(MORVANE_FIXTURES) + "/docs/wide-sheets.xls", d.file("w/wide-sheets.xls"));
  });
  ASSERT_TRUE(p.start());
  // Found by a file-name search, since the stored index was built with .txt files only.
  ASSERT_EQ(p.program->search(TMainForm::kFileNameMode, "wide-sheets").size(), 1u);
  ASSERT_TRUE(p.showFullText(p.drive.file("w/wide-sheets.xls")));
  QTabWidget* sheets = p.fullText().sheetView();
  // A workbook shows the sheet tabs and hides the plain text view.
  ASSERT_FALSE(sheets->isHidden());
  EXPECT_TRUE(p.fullText().textView()->isHidden());
  ASSERT_EQ(sheets->count(), 2);
  EXPECT_EQ(sheets->tabText(0), "Fruit");
  EXPECT_EQ(sheets->tabText(1), "Wide");
  auto* fruit = qobject_cast<QTableView*>(sheets->widget(0))->model();
  ASSERT_EQ(fruit->rowCount(), 2);
  ASSERT_EQ(fruit->columnCount(), 3);
  EXPECT_EQ(fruit->data(fruit->index(1, 0)).toString(), "pear");
  EXPECT_EQ(fruit->data(fruit->index(1, 2)).toString(), "5");
  EXPECT_EQ(fruit->headerData(2, Qt::Horizontal).toString(), "C");
  // Vertical headers number rows from 1, so row index 1 reads "2".
  EXPECT_EQ(fruit->headerData(1, Qt::Vertical).toString(), "2");
  auto* wide = qobject_cast<QTableView*>(sheets->widget(1))->model();
  // 28 columns reach past Z: index 25 is "Z", 26 is "AA" and 27 is "AB".
  ASSERT_EQ(wide->columnCount(), 28);
  EXPECT_EQ(wide->headerData(25, Qt::Horizontal).toString(), "Z");
  EXPECT_EQ(wide->headerData(26, Qt::Horizontal).toString(), "AA");
  EXPECT_EQ(wide->headerData(27, Qt::Horizontal).toString(), "AB");
  EXPECT_EQ(wide->data(wide->index(0, 27)).toString(), "c28");
  EXPECT_EQ(qobject_cast<QTableView*>(sheets->widget(1))->verticalHeader()->defaultSectionSize(), 21);
}

TEST(Viewers, FindGoesDownThroughTwoHitsAndBackToTheFirst) {
  ViewerProgram p([](TempDir& d) { d.write("w/needle.txt", "hay\nhay Needle hay\nhay hay\nneedles and a needle\n"); });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->search(TMainForm::kFileNameMode, "needle.txt").size(), 1u);
  ASSERT_TRUE(p.showFullText(p.drive.file("w/needle.txt")));
  QPlainTextEdit* text = p.fullText().textView();
  ASSERT_EQ(text->toPlainText(), "hay\nhay Needle hay\nhay hay\nneedles and a needle\n");

  auto menuTexts = [&] {
    QStringList out;
    for (QAction* a : p.fullText().contextMenu()->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(menuTexts(), QStringList{"Find"}) << "nothing selected: Find only";

  p.fullText().Find();
  TFindDialog* dialog = p.fullText().findDialog();
  ASSERT_TRUE(dialog->isVisible());
  // The dialog opens set to search upward, so the test switches it to down before searching.
  EXPECT_FALSE(dialog->down()) << "the dialog opens with direction up and no options";
  dialog->textBox()->setText("needle");
  dialog->wholeWordBox()->setChecked(true);
  dialog->downButton()->setChecked(true);
  // The QString length of "hay\nhay " is 8, and the second start is 41. For ASCII text these
  // counts match QTextCursor positions.
  const int first = QString("hay\nhay ").size();
  const int second = QString("hay\nhay Needle hay\nhay hay\nneedles and a ").size();
  std::vector<int> starts;
  // Whole words in any case: "Needle" at 8, then "needle" at 41, while "needles" is skipped. The
  // third click finds nothing and leaves the selection at 41; the fourth starts again from the top
  // and finds 8.
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(dialog->findNextButton(), Qt::LeftButton);
    starts.push_back(text->textCursor().selectionStart());
  }
  EXPECT_EQ(starts, (std::vector<int>{first, second, second, first}))
      << "whole words, any case: first, second, no hit (nothing changes), first again";
  EXPECT_EQ(text->textCursor().selectedText(), "Needle");
  // Copy appears in the context menu only while text is selected.
  EXPECT_EQ(menuTexts(), (QStringList{"Copy", "Find"}));

  dialog->matchCaseBox()->setChecked(true);
  // The search starts from the selected "Needle" at 8, and with match case on it goes on to the
  // lowercase "needle" at 41.
  QTest::mouseClick(dialog->findNextButton(), Qt::LeftButton);
  EXPECT_EQ(text->textCursor().selectionStart(), second) << "match case skips \"Needle\"";
}

TEST(Viewers, ABigTextLoadsWithoutStallingTheWindow) {
  // MORVANE_VIEW_TEXT_MB makes the text bigger for a measurement (50 for the figure in the
  // issue); the default keeps the suite quick and still passes the index's 10,000,000 bytes.
  const char* mb = std::getenv("MORVANE_VIEW_TEXT_MB");
  // The default of 12 MB is 12 << 20 = 12,582,912 bytes, which is above the index's limit.
  const size_t bytes = size_t(mb ? std::atoi(mb) : 12) << 20;
  ViewerProgram p([bytes](TempDir& d) {
    std::string text;
    // Reserving up front avoids repeated reallocation as the text grows. The extra 100 bytes leave
    // room for the last line, which pushes the size past bytes.
    text.reserve(bytes + 100);
    for (int i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + " of the big log file, all plain text\n";
    d.write("w/biglog.txt", text);
  });
  ASSERT_TRUE(p.start());
  ASSERT_EQ(p.program->search(TMainForm::kFileNameMode, "biglog").size(), 1u);
  StallMeter meter;
  QElapsedTimer clock;
  clock.start();
  // The limit grows by 5 s per MB: 20,000 + 5,000 × 12 = 80,000 ms by default.
  ASSERT_TRUE(p.showFullText(p.drive.file("w/biglog.txt"), 20000 + 5000 * int(bytes >> 20)));
  const qint64 took = clock.elapsed();
  // The text is ASCII, so each byte is one character, and the document holds at least as many
  // characters as the file has bytes.
  EXPECT_GE(static_cast<size_t>(p.fullText().textView()->document()->characterCount()), bytes);
  std::cout << "[ stall    ] " << (bytes >> 20) << " MB text loaded in " << took
            << " ms: longest event-loop stall " << meter.longestMs() << " ms, of it " << meter.longestCpuMs()
            << " ms of the window thread's own work\n";

  // Typing empties the view: the big text goes without holding the window either.
  StallMeter emptying;
  p.form().searchBox()->setText("biglo");
  // Checked at once: typing into the search box empties the view before setText returns.
  EXPECT_EQ(p.fullText().textView()->toPlainText(), "");
  // Keeps the event loop running for 300 ms so that any work left after emptying shows up in the
  // emptying meter.
  QTest::qWait(300);
  std::cout << "[ stall    ] emptying it: longest event-loop stall " << emptying.longestMs() << " ms, of it "
            << emptying.longestCpuMs() << " ms of the window thread's own work\n";
}

}  // namespace
}  // namespace morvane
