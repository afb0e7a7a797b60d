/*
 * Tests ResultListModel, the table model that shows a ResultSet in columns for name, path, size,
 * modified date, word and an empty end column. setOf wraps rows in a complete set with stamp 1
 * that showSet accepts. Icon lookups are cached per file type and skipped while a search runs or
 * the list scrolls. Column sorts run on another thread and emit `sorted` when they finish. Rows
 * that refer to catalogue entries must read, sort and export like rows built whole.
 */
#include "base/RunState.h"
#include "search/ContentQuery.h"
#include "search/SearchNames.h"
#include "search/ui/ResultListModel.h"
#include "support/ReferenceRows.h"
#include "support/UiProgram.h"

#include <QIcon>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <random>

namespace morvane {
namespace {

// Marks the set complete with a fixed stamp, so the model takes it as a finished search.
ResultSetPtr setOf(std::vector<FileDataRecord> rows) {
  auto set = std::make_shared<ResultSet>();
  set->stamp = 1;
  set->complete = true;
  set->appendRows(std::move(rows));
  return set;
}

TEST(ResultList, CellTextsOfEachKindOfRow) {
  test::uiApp();
  const DosDateTime midnight = packDosDateTime({2024, 3, 5, 0, 0, 0});
  const DosDateTime afternoon = packDosDateTime({2024, 3, 5, 14, 30, 8});
  struct Case {
    FileDataRecord row;
    const char* name;
    bool dateHasTime;
    const char* size;
  };
  // A folder row and a row of size -1 show no size. 1536 bytes shows as 1536 / 1024 = "1.50 KB ",
  // while 1023 stays in bytes. A date of -1 shows as empty text.
  const Case cases[] = {
      {{"/data/FoxDen", "", 0, midnight, kFolderNameRow}, "FoxDen", false, ""},
      {{"/data/a.txt", "fox, foxes", -1, afternoon, kContentRow}, "a.txt", true, ""},
      {{"/data/b.bin", "", 1536, afternoon, kFileNameRow}, "b.bin", true, "1.50 KB "},
      {{"/data/c", "", 1023, -1, kFileNameRow}, "c", false, "1023 Byte "},
  };
  RunState state;
  ResultListModel model(state);
  std::vector<FileDataRecord> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  model.showSet(setOf(rows));
  ASSERT_EQ(model.rowCount(), 4);
  for (int r = 0; r < 4; ++r) {
    const Case& c = cases[r];
    auto text = [&](int column) { return model.data(model.index(r, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(text(ResultListModel::kNameColumn), c.name) << r;
    EXPECT_EQ(text(ResultListModel::kPathColumn).toStdString(), c.row.filePath) << r;
    EXPECT_EQ(text(ResultListModel::kSizeColumn), c.size) << r;
    EXPECT_EQ(text(ResultListModel::kWordColumn).toStdString(), c.row.WordStr) << r;
    EXPECT_EQ(text(ResultListModel::kEndColumn), "") << r;
    const QString date = text(ResultListModel::kModifiedColumn);
    if (c.row.FileDate1 == -1) {
      EXPECT_EQ(date, "") << r;
    } else {
      // Either "14:30" or "2:30" is accepted, so the check holds under both 24-hour and 12-hour
      // locales.
      EXPECT_EQ(date.contains("14:30") || date.contains("2:30"), c.dateHasTime) << date.toStdString();
    }
    if (c.row.FileDate1 == midnight) {
      EXPECT_FALSE(date.contains(':')) << "midnight shows the date alone";
    }
  }
  EXPECT_EQ(ResultListModel::dateText(0x7fffffff), "") << "no valid date: empty text";
  EXPECT_EQ(model.headerData(ResultListModel::kWordColumn, Qt::Horizontal, Qt::DisplayRole).toString(), "Word  ");
}

TEST(ResultList, IconsAreLookedUpOncePerTypeAndNeverWhileSearchingOrScrolling) {
  test::uiApp();
  RunState state;
  ResultListModel model(state);
  model.showSet(setOf({{"/d/a.txt", "", 1, 0, kFileNameRow},
                       {"/d/b.TXT", "", 1, 0, kFileNameRow},
                       {"/d/c.pdf", "", 1, 0, kFileNameRow},
                       {"/d/folder.txt", "", 0, 0, kFolderNameRow},
                       {"/d/p.txt", "fox", 1, 0, kPhraseRow}}));
  auto paint = [&] {
    for (int r = 0; r < model.rowCount(); ++r)
      for (int c = 0; c < ResultListModel::kColumnCount; ++c) model.data(model.index(r, c), Qt::DecorationRole);
  };
  // While a search runs, decoration requests look up no type icons.
  state.SearchRunning = true;
  paint();
  EXPECT_EQ(model.icons().typeLookups(), 0);
  state.SearchRunning = false;
  model.setScrolling(true);
  paint();
  EXPECT_EQ(model.icons().typeLookups(), 0);
  model.setScrolling(false);
  // Painting twice still leaves two lookups, which shows that the icons are cached. ".txt" and
  // ".TXT" share one entry.
  paint();
  paint();
  EXPECT_EQ(model.icons().typeLookups(), 2) << ".txt (any case) and .pdf, each once";
  EXPECT_FALSE(model.data(model.index(4, ResultListModel::kWordColumn), Qt::DecorationRole).value<QIcon>().isNull())
      << "phrase rows carry the mark in the Word column";
  EXPECT_TRUE(model.data(model.index(2, ResultListModel::kWordColumn), Qt::DecorationRole).isNull());
}

// Sorts run on a thread of their own; the sorted set is shown when they end.
bool sortAndWait(ResultListModel& model, int column) {
  // The spy is attached before the sort starts, so a quick `sorted` emission is not missed. The
  // call returns false if the sort is refused or no signal arrives within 30 seconds.
  QSignalSpy sorted(&model, &ResultListModel::sorted);
  return model.sortByColumn(column) && sorted.wait(30000);
}

TEST(ResultList, ColumnSortsNeedTwoRows) {
  test::uiApp();
  RunState state;
  ResultListModel model(state);
  model.showSet(setOf({{"/d/only.txt", "", 5, 0, kFileNameRow}}));
  // A single row is not sorted.
  EXPECT_FALSE(model.sortByColumn(ResultListModel::kSizeColumn));
  model.showSet(setOf({{"/d/c.txt", "", 5, 0, kFileNameRow},
                       {"/d/a.txt", "", -1, 0, kFileNameRow},
                       {"/d/B.txt", "", 3LL << 30, 0, kFileNameRow}}));
  EXPECT_FALSE(model.sortByColumn(ResultListModel::kPathColumn)) << "the path column does not sort";
  ASSERT_TRUE(sortAndWait(model, ResultListModel::kNameColumn));
  // Names sort without regard to case (a, B, c), and a second sort of the same column reverses the
  // order.
  EXPECT_EQ(model.paths(), (std::vector<std::string>{"/d/a.txt", "/d/B.txt", "/d/c.txt"}));
  ASSERT_TRUE(sortAndWait(model, ResultListModel::kNameColumn));
  EXPECT_EQ(model.paths(), (std::vector<std::string>{"/d/c.txt", "/d/B.txt", "/d/a.txt"}));
  ASSERT_TRUE(sortAndWait(model, ResultListModel::kSizeColumn));
  // The test expects the row of size -1 in first place.
  EXPECT_EQ(model.rowAt(0)->Size1, -1) << "no size sorts as the largest";
}

// Every cell, the export and every column sort of a list of rows that refer to catalogue
// entries give the same texts as the same rows built whole.
TEST(ResultList, LazyRowsShowSortAndExportAsBuiltRows) {
  test::uiApp();
  // A fixed seed keeps the random catalogue, and so every failure, repeatable.
  std::mt19937 rng(4);
  const CatalogueTables t = test::randomCatalogue(rng, 2, 5000);
  RunState state;
  state.ProgramRunning = true;
  for (const char* q : {"report", "a", "*.txt"}) {
    SearchEvents events;
    std::atomic<uint64_t> stamp{1};
    SearchRun run(stamp, 1, state, events, q, false, {});
    SearchFileName(run, t);
    SearchFolderName(run, t);
    // The set taken from the run holds rows that refer to catalogue entries. builtNameRows makes
    // the same rows whole for comparison.
    auto lazy = std::make_shared<ResultSet>(run.takeSet());
    lazy->stamp = 1;
    lazy->complete = true;
    ResultListModel lazyModel(state), builtModel(state);
    lazyModel.showSet(lazy);
    builtModel.showSet(setOf(test::builtNameRows(t, q, {})));
    ASSERT_GT(lazyModel.rowCount(), 100) << q;
    auto expectSameTexts = [&](const std::string& when) {
      ASSERT_EQ(lazyModel.rowCount(), builtModel.rowCount()) << when;
      for (int r = 0; r < lazyModel.rowCount(); ++r)
        for (int c = 0; c < ResultListModel::kColumnCount; ++c)
          ASSERT_EQ(lazyModel.data(lazyModel.index(r, c), Qt::DisplayRole),
                    builtModel.data(builtModel.index(r, c), Qt::DisplayRole))
              << when << " row " << r << " column " << c;
      ASSERT_EQ(lazyModel.paths(), builtModel.paths()) << when;
    };
    expectSameTexts(std::string(q) + " as found");
    // Each column is sorted twice, so both directions are compared.
    for (int column : {ResultListModel::kNameColumn, ResultListModel::kNameColumn, ResultListModel::kModifiedColumn,
                       ResultListModel::kModifiedColumn, ResultListModel::kSizeColumn, ResultListModel::kSizeColumn}) {
      ASSERT_TRUE(sortAndWait(lazyModel, column));
      ASSERT_TRUE(sortAndWait(builtModel, column));
      expectSameTexts(std::string(q) + " sorted by column " + std::to_string(column));
    }
  }
}

}  // namespace
}  // namespace morvane
