// Rows that refer to catalogue entries give what the rows built as texts gave: the same rows,
// paths and sort orders (with name ranks, without them and after changes), and the folded-name
// buffers follow the catalogue's changes at once.
#include "base/RunState.h"
#include "catalogue/Catalogue.h"
#include "catalogue/NameRanks.h"
#include "catalogue/NameScanIndex.h"
#include "search/CatalogueRows.h"
#include "search/ContentQuery.h"
#include "search/ResultSorts.h"
#include "search/SearchNames.h"
#include "support/ReferenceRows.h"
#include "support/SearchHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace morvane {
namespace {

using Harness = test::SearchHarness;

ResultSet search(const CatalogueTables& t, const NameScanIndex* index, const std::shared_ptr<const CatalogueRows>& rows,
                 const std::string& query, FilterState filters = {}) {
  Harness h;
  auto run = h.run(query, filters);
  SearchFileName(run, t, index, rows);
  SearchFolderName(run, t, index, rows);
  return run.takeSet();
}

using OldSort = void (*)(std::vector<FileDataRecord>&);
struct SortCase {
  SortKey key;
  bool ascending;
  OldSort old;
};
const SortCase kSorts[] = {{SortKey::kName, true, NameSortAsc},  {SortKey::kName, false, nameSortDes},
                           {SortKey::kSize, true, SizeSortAsc},  {SortKey::kSize, false, SizeSortDes},
                           {SortKey::kDate, true, DateSortAsc},  {SortKey::kDate, false, DateSortDes}};

// The lazy set against today's rows: rows, paths, names and every sort.
void expectSameAsBuilt(const ResultSet& set, const std::vector<FileDataRecord>& built, const std::string& what) {
  ASSERT_EQ(set.rows(), built) << what;
  for (size_t i = 0; i < built.size(); ++i) {
    ASSERT_EQ(set.path(i), built[i].filePath) << what;
    ASSERT_EQ(set.name(i), fileNamePart(built[i].filePath)) << what;
  }
  for (const SortCase& s : kSorts) {
    ResultSet sorted = set;
    sorted.reorder(sortOrder(set, s.key, s.ascending));
    std::vector<FileDataRecord> expected = built;
    s.old(expected);
    ASSERT_EQ(sorted.rows(), expected) << what << " sort " << int(s.key) << (s.ascending ? " up" : " down");
  }
}

TEST(LazyRows, RowsPathsAndSortsAreTodaysRows) {
  const char* queries[] = {"report", "e.doc", "*.txt", "rep?rt", "a", "ärger", "résumé", "strasse", "1", "$", "x "};
  std::mt19937 rng(21);
  size_t rowsSeen = 0;
  for (int round = 0; round < 8; ++round) {
    CatalogueTables t = test::randomCatalogue(rng, 1 + round % 3, 6000);  // above one slice
    NameScanIndex index;
    index.rebuild(t);
    std::shared_ptr<NameRanks> ranks = NameRanks::build(NameRanks::Names::of(t));
    ASSERT_TRUE(ranks) << "the root collation decomposes";
    // Ranks of some entries go stale, as after changes: those names are placed by their keys.
    if (round % 2 == 1)
      for (uint32_t i = 0; i < t.FileInfoArr.size(); i += 7) ranks->noteFile(i);
    std::shared_mutex lock;
    auto withRanks = std::make_shared<CatalogueRows>(t, &lock, &ranks);
    auto withoutRanks = std::make_shared<CatalogueRows>(t, nullptr);
    for (const char* q : queries) {
      FilterState f;
      f.SizeSetMode = round % 4 == 1 ? 4 : 0;
      f.TimeSetMode = round % 4 == 2 ? 5 : 0;
      f.YearStart = dateTimeValueOf({2015, 1, 1, 0, 0, 0});
      const auto built = test::builtNameRows(t, std::string(trimQuery(q)), f);
      const std::string what = "round " + std::to_string(round) + " query '" + q + "'";
      expectSameAsBuilt(search(t, &index, withRanks, q, f), built, what + " ranked");
      if (round < 3) expectSameAsBuilt(search(t, nullptr, withoutRanks, q, f), built, what + " unranked");
      rowsSeen += built.size();
    }
  }
  EXPECT_GT(rowsSeen, 5000u);
}

TEST(LazyRows, TheFirstRowsAndMixedSetsReadThroughTheSameAccessor) {
  std::mt19937 rng(3);
  CatalogueTables t = test::randomCatalogue(rng, 1, 4000);
  struct First : SearchEvents {
    ResultSetPtr first;
    void showFirstResults(const ResultSetPtr& set) override { first = set; }
  } events;
  RunState state;
  state.ProgramRunning = true;
  std::atomic<uint64_t> stamp{1};
  SearchRun run(stamp, 1, state, events, "a", false, {});
  run.append(FileDataRecord{"/content/a.txt", "alpha", 5, 0, kContentRow});
  SearchFileName(run, t);
  SearchFolderName(run, t);
  ResultSet set = run.takeSet();
  const auto built = test::builtNameRows(t, "a", {});
  ASSERT_GT(built.size(), 60u);
  ASSERT_TRUE(events.first);
  ASSERT_EQ(events.first->size(), SearchRun::kFirstResults);
  EXPECT_EQ(events.first->row(0).WordStr, "alpha");
  for (size_t i = 1; i < SearchRun::kFirstResults; ++i) EXPECT_EQ(events.first->row(i), built[i - 1]);
  EXPECT_EQ(set.row(0).filePath, "/content/a.txt");
  ASSERT_EQ(set.size(), built.size() + 1);
  for (size_t i = 0; i < built.size(); ++i) EXPECT_EQ(set.row(i + 1), built[i]);
}

// Mutations as the catalogue makes them (renames append a new name, deletions blank it, new
// entries are appended), each reported to the buffers, many enough to force rebuilds.
TEST(NameScanIndex, FollowsReportedChangesThroughRebuilds) {
  std::mt19937 rng(8);
  CatalogueTables t = test::randomCatalogue(rng, 2, 3000);
  NameScanIndex index;
  index.rebuild(t);
  const auto& names = test::randomCatalogueNames();
  const char* queries[] = {"report", "a", "*.txt", "new", "ärger"};
  for (int step = 0; step < 12; ++step) {
    for (int c = 0; c < 900; ++c) {
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {  // a file renamed
        const uint32_t i = rng() % t.FileInfoArr.size();
        t.FileInfoArr[i].fileName = t.names.add(rng() % 2 ? "new " + names[rng() % names.size()] : names[rng() % names.size()]);
        index.noteFile(t, i);
      } else if (kind == 1) {  // a file deleted: blanked, not reported
        t.FileInfoArr[rng() % t.FileInfoArr.size()].fileName = NameRef{};
      } else if (kind == 2) {  // a file appended
        FileInfo f = t.FileInfoArr[rng() % t.FileInfoArr.size()];
        f.fileName = t.names.add("new" + std::to_string(c));
        t.FileInfoArr.push_back(f);
        index.noteFile(t, uint32_t(t.FileInfoArr.size() - 1));
      } else {  // a folder renamed
        const int32_t d = static_cast<int32_t>(rng() % t.DriveFolders.size());
        auto& arr = t.DriveFolders[size_t(d)].FolderArr;
        const int32_t n = static_cast<int32_t>(6 + rng() % (arr.size() - 6));
        arr[size_t(n)].FolderName = t.names.add("New Folder " + names[rng() % names.size()]);
        index.noteFolder(t, d, n);
      }
    }
    for (const char* q : queries) {
      auto rows = std::make_shared<CatalogueRows>(t, nullptr);
      ASSERT_EQ(search(t, &index, rows, q).rows(), test::builtNameRows(t, q, {})) << "step " << step << " '" << q << "'";
    }
  }
}

// The real catalogue: a change is found by the very next search.
TEST(NameScanIndex, TheCatalogueFindsAChangeRightAfterIt) {
  test::TempDir dir;
  dir.write("docs/plan.txt", "x");
  dir.write("docs/old.txt", "x");
  RunState state;
  state.ProgramRunning = true;
  Catalogue catalogue(state);
  catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, nullptr);
  ASSERT_TRUE(catalogue.waitForRanks(std::chrono::seconds(60)));
  auto rows = std::make_shared<CatalogueRows>(catalogue.tables(), &catalogue.CatalogueLock(), &catalogue.ranks());
  auto paths = [&](const std::string& q) {
    std::vector<std::string> out;
    ResultSet set;
    {
      std::shared_lock lock(catalogue.CatalogueLock());
      set = search(catalogue.tables(), &catalogue.scanIndex(), rows, q);
    }
    for (size_t i = 0; i < set.size(); ++i) out.push_back(set.path(i));
    return out;
  };
  const std::string base = dir.path() + "/";
  using V = std::vector<std::string>;
  EXPECT_EQ(paths("plan"), V{base + "docs/plan.txt"});
  dir.write("docs/Quarterly.txt", "x");
  ASSERT_TRUE(catalogue.CatalogueAddFile(base + "docs/Quarterly.txt"));
  EXPECT_EQ(paths("quarterly"), V{base + "docs/Quarterly.txt"});
  std::rename((base + "docs/old.txt").c_str(), (base + "docs/renamed.txt").c_str());
  ASSERT_TRUE(catalogue.CatalogueRenameFile(base + "docs/old.txt", base + "docs/renamed.txt"));
  EXPECT_EQ(paths("old"), V{});
  EXPECT_EQ(paths("renamed"), V{base + "docs/renamed.txt"});
  ASSERT_TRUE(catalogue.CatalogueDeleteFile(base + "docs/plan.txt"));
  EXPECT_EQ(paths("plan"), V{});
  std::rename((base + "docs").c_str(), (base + "papers").c_str());
  ASSERT_TRUE(catalogue.CatalogueRenameFolder(base + "docs", base + "papers"));
  EXPECT_EQ(paths("papers"), V{base + "papers"});
  EXPECT_EQ(paths(".txt"), (V{base + "papers/renamed.txt", base + "papers/Quarterly.txt"}));
  // A name sort after the changes places the changed names by their keys.
  ResultSet set;
  {
    std::shared_lock lock(catalogue.CatalogueLock());
    set = search(catalogue.tables(), &catalogue.scanIndex(), rows, "t");
  }
  std::vector<FileDataRecord> built = set.rows();
  set.reorder(sortOrder(set, SortKey::kName, true));
  NameSortAsc(built);
  EXPECT_EQ(set.rows(), built);
}

}  // namespace
}  // namespace morvane
