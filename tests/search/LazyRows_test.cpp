// Rows that refer to catalogue entries or to a content search's postings give what the rows
// built as texts gave: the same rows, paths, sizes, dates and sort orders (with name ranks,
// without them and after changes), the same first rows and phrase rows, and the folded-name
// buffers follow the catalogue's changes at once.
#include "base/RunState.h"
#include "catalogue/Catalogue.h"
#include "catalogue/NameRanks.h"
#include "catalogue/NameScanIndex.h"
#include "index/Tokenizer.h"
#include "index/WordIndex.h"
#include "search/CatalogueRows.h"
#include "search/ContentQuery.h"
#include "search/ResultSorts.h"
#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "support/ReferenceRows.h"
#include "support/SearchHarness.h"
#include "support/TempDir.h"
#include "viewers/ExactPhraseChecker.h"
#include "viewers/PhraseCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace morvane {
namespace {

using Harness = test::SearchHarness;

// Runs the file-name search and then the folder-name search into one run from a fresh harness, so
// file rows come before folder rows. The index may be null, and the filters are taken by value.
// Returns the collected set.
ResultSet search(const CatalogueTables& t, const NameScanIndex* index, const std::shared_ptr<const CatalogueRows>& rows,
                 const std::string& query, FilterState filters = {}) {
  Harness h;
  auto run = h.run(query, filters);
  SearchFileName(run, t, index, rows);
  SearchFolderName(run, t, index, rows);
  return run.takeSet();
}

using OldSort = void (*)(std::vector<FileDataRecord>&);
// Pairs a key and direction of the lazy sortOrder with the in-place sort over built records whose
// order it must reproduce exactly.
struct SortCase {
  SortKey key;
  bool ascending;
  OldSort old;
};
// Six cases: name, size and date, each ascending and descending.
const SortCase kSorts[] = {{SortKey::kName, true, NameSortAsc},  {SortKey::kName, false, nameSortDes},
                           {SortKey::kSize, true, SizeSortAsc},  {SortKey::kSize, false, SizeSortDes},
                           {SortKey::kDate, true, DateSortAsc},  {SortKey::kDate, false, DateSortDes}};

// The lazy set against today's rows: rows, paths, names, sizes, dates and every sort.
void expectSameAsBuilt(const ResultSet& set, const std::vector<FileDataRecord>& built, const std::string& what) {
  // Whole rows are compared first, then each accessor on its own, so a mismatch in one accessor's
  // derivation is reported by name.
  ASSERT_EQ(set.rows(), built) << what;
  for (size_t i = 0; i < built.size(); ++i) {
    ASSERT_EQ(set.path(i), built[i].filePath) << what;
    ASSERT_EQ(set.name(i), fileNamePart(built[i].filePath)) << what;
    ASSERT_EQ(set.size(i), built[i].Size1) << what;
    ASSERT_EQ(set.date(i), built[i].FileDate1) << what;
    ASSERT_EQ(set.recordType(i), built[i].RecordType) << what;
  }
  for (const SortCase& s : kSorts) {
    // The reorder is made on a copy; sortOrder is computed from the unsorted set and applied to
    // that copy.
    ResultSet sorted = set;
    sorted.reorder(sortOrder(set, s.key, s.ascending));
    std::vector<FileDataRecord> expected = built;
    s.old(expected);
    ASSERT_EQ(sorted.rows(), expected) << what << " sort " << int(s.key) << (s.ascending ? " up" : " down");
  }
}

TEST(LazyRows, RowsPathsAndSortsAreTodaysRows) {
  // The queries cover plain text, wildcards, accented and folded letters, a single letter or
  // digit, the "$" character and a trailing blank.
  const char* queries[] = {"report", "e.doc", "*.txt", "rep?rt", "a", "ärger", "résumé", "strasse", "1", "$", "x "};
  std::mt19937 rng(21);
  size_t rowsSeen = 0;
  for (int round = 0; round < 8; ++round) {
    // Rounds cycle through 1, 2 and 3 drives, with 6000 files each.
    CatalogueTables t = test::randomCatalogue(rng, 1 + round % 3, 6000);  // above one slice
    // Block filters over a few names, so that the selective queries scan only some blocks.
    NameScanIndex index(NameBlockFilter::Shape{round % 2 ? 7u : 64u, 0});
    index.rebuild(t);
    std::shared_ptr<NameRanks> ranks = NameRanks::build(NameRanks::Names::of(t));
    ASSERT_TRUE(ranks) << "the root collation decomposes";
    // Ranks of some entries go stale, as after changes: those names are placed by their keys.
    if (round % 2 == 1)
      for (uint32_t i = 0; i < t.FileInfoArr.size(); i += 7) ranks->noteFile(i);
    std::shared_mutex lock;
    // The ranked rows share the lock and a pointer to the ranks pointer, while the unranked rows
    // get neither.
    auto withRanks = std::make_shared<CatalogueRows>(t, &lock, &ranks);
    auto withoutRanks = std::make_shared<CatalogueRows>(t, nullptr);
    for (const char* q : queries) {
      FilterState f;
      // A size filter is used in rounds 1 and 5, a date filter in rounds 2 and 6, and none in the
      // others. YearStart is fixed so a date mode reading it gives the same rows on any day.
      f.SizeSetMode = round % 4 == 1 ? 4 : 0;
      f.TimeSetMode = round % 4 == 2 ? 5 : 0;
      f.YearStart = dateTimeValueOf({2015, 1, 1, 0, 0, 0});
      // The reference rows are built from the trimmed query, as the run also trims it.
      const auto built = test::builtNameRows(t, std::string(trimQuery(q)), f);
      const std::string what = "round " + std::to_string(round) + " query '" + q + "'";
      expectSameAsBuilt(search(t, &index, withRanks, q, f), built, what + " ranked");
      // The unranked search without a scan index runs only in the first three rounds, which
      // together cover one, two and three drives.
      if (round < 3) expectSameAsBuilt(search(t, nullptr, withoutRanks, q, f), built, what + " unranked");
      rowsSeen += built.size();
    }
  }
  // This guards against a pass made only of empty results.
  EXPECT_GT(rowsSeen, 5000u);
}

// A content row appended before the name searches must come first both in the first-results set
// and in the final set, with the name rows following it in order.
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
  // The stamp and the request number are both 1, so the run stays current. The cancellation test
  // shows that a stamp moved past the number stops appending.
  SearchRun run(stamp, 1, state, events, "a", false, {});
  run.append(FileDataRecord{"/content/a.txt", "alpha", 5, 0, kContentRow});
  SearchFileName(run, t);
  SearchFolderName(run, t);
  ResultSet set = run.takeSet();
  const auto built = test::builtNameRows(t, "a", {});
  ASSERT_GT(built.size(), 60u);
  ASSERT_TRUE(events.first);
  // The first-results set is cut at kFirstResults rows: the content row and then the first
  // kFirstResults - 1 name rows.
  ASSERT_EQ(events.first->size(), SearchRun::kFirstResults);
  EXPECT_EQ(events.first->row(0).WordStr, "alpha");
  for (size_t i = 1; i < SearchRun::kFirstResults; ++i) EXPECT_EQ(events.first->row(i), built[i - 1]);
  EXPECT_EQ(set.row(0).filePath, "/content/a.txt");
  // The final set holds every built name row after the one content row.
  ASSERT_EQ(set.size(), built.size() + 1);
  for (size_t i = 0; i < built.size(); ++i) EXPECT_EQ(set.row(i + 1), built[i]);
}

// A word index as a stored one may be: files in random order per line, a number a line holds
// twice, numbers outside the list (0 and past the end), removed files, emptied lines; sizes
// and dates on both sides of the filters, unfilled ones (-1), names that sort alike.
void fillStoredIndex(WordIndex& index, std::mt19937& rng, int files) {
  // Words cover short prefixes of longer ones, a digit word and one of 26 and 27 letters. Names
  // differ only in case, and "10" and "9" sort differently as text and as numbers.
  const char* vocabulary[] = {"a",     "al",   "alpha", "alps",  "alphabet", "be",    "beta", "bet",
                              "gamma", "gam",  "fox",   "foxes", "hunt",     "hunter", "x86",  "2024",
                              "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzz"};
  const char* names[] = {"notes.txt", "Notes.TXT", "a.c", "B.h", "résumé.txt", "10", "9"};
  WordIndexContent content;
  for (int i = 0; i < files; ++i) {
    // File numbers run from 1, so entry i is file i + 1. The paths repeat across files, giving
    // equal names in several rows.
    std::string path = "/idx/d" + std::to_string(rng() % 7) + "/" + names[rng() % std::size(names)];
    // One path in nine becomes the removed-file marker.
    if (rng() % 9 == 0) path = std::string(kRemovedFile);
    const int s = static_cast<int>(rng() % 5);
    content.files.push_back(path);
    // Size class 0 leaves both size and date unfilled (-1). Class 1 is 102401, one byte over the
    // 100 KiB limit of size mode 2, and the rest fall below it. The years 2010..2024 straddle the
    // YearStart of 2018 used below.
    content.infos.push_back({s == 0 ? -1 : s == 1 ? 102401 : int64_t(rng() % 102400),
                             s == 0 ? -1 : packDosDateTime({2010 + int(rng() % 15), 1 + int(rng() % 12), 1, 0, 0, 0})});
  }
  for (const char* w : vocabulary) {
    WordLine line{w, {}};
    for (int n = 1; n <= files; ++n)
      if (rng() % 3 != 0) line.files.push_back(FileNumber(n));
    std::shuffle(line.files.begin(), line.files.end(), rng);
    // Four repeats of numbers already on the line, then 0 and files + 3, both outside the numbers
    // 1..files.
    for (int twice = 0; twice < 4; ++twice) line.files.push_back(line.files[rng() % line.files.size()]);
    line.files.push_back(0);
    line.files.push_back(FileNumber(files + 3));
    // bucketOfWord counts buckets from 1, while the content stores them from index 0.
    content.buckets[size_t(bucketOfWord(w) - 1)].appendLoaded(std::move(line));
  }
  content.buckets[0].appendLoaded(WordLine{"b", {}});  // an emptied line
  // Each bucket is finished before the content replaces what the index held.
  for (auto& b : content.buckets) b.finishLoading();
  index.replaceContent(std::move(content));
}

// Keeps the last set passed to showFirstResults, or stays null if none is shown.
struct FirstRows : SearchEvents {
  ResultSetPtr first;
  void showFirstResults(const ResultSetPtr& set) override { first = set; }
};

// The queries mix single words and prefixes, a trailing blank for a whole last word, repeated
// words, a word of 26 letters and the absent word "zzz" in every position.
TEST(LazyRows, ContentRowsAreTodaysRows) {
  struct Case {
    const char* query;
    int sizeMode, timeMode;
    bool checkDone;  // false: sizes and dates not filled yet, nothing filtered
  };
  const Case cases[] = {
      {"a", 0, 0, true},           {"al", 2, 0, true},          {"a", 0, 5, true},
      {"alpha ", 0, 0, true},      {"be", 4, 0, false},         {"abcdefghijklmnopqrstuvwxyz", 0, 0, true},
      {"alpha be", 0, 0, true},    {"alpha beta ga", 2, 5, true}, {"Alpha fox hunt ", 0, 0, true},
      {"beta alpha a", 0, 0, true}, {"fox fox fo", 0, 0, true},  {"alpha zzz", 0, 0, true},
      {"zzz alpha", 0, 0, true},   {"zzz", 0, 0, true},
  };
  std::mt19937 rng(22);
  size_t rowsSeen = 0, firstSeen = 0;
  for (int round = 0; round < 3; ++round) {
    WordIndex index;
    // Round 0 uses 40 files and the later rounds 400.
    fillStoredIndex(index, rng, round == 0 ? 40 : 400);
    for (const Case& c : cases) {
      FilterState f;
      f.SizeSetMode = c.sizeMode;
      f.TimeSetMode = c.timeMode;
      f.YearStart = dateTimeValueOf({2018, 1, 1, 0, 0, 0});
      const std::string what = "round " + std::to_string(round) + " query '" + c.query + "'";
      std::vector<FileDataRecord> firstBuilt;
      // The reference also fills firstBuilt with the first rows as they stood when they were
      // shown.
      const auto built = test::builtContentRows(index, c.query, c.checkDone, f, &firstBuilt);
      test::SearchHarness h;
      FirstRows events;
      // The run gets the trimmed query and, separately, whether the raw query ended with a blank,
      // which makes the last word match whole.
      SearchRun run(h.stamp, 1, h.state, events, std::string(trimQuery(c.query)), endsWithBlank(c.query), f);
      const std::atomic<bool> checkDone{c.checkDone};
      SearchText(run, index, checkDone);
      const ResultSet set = run.takeSet();
      expectSameAsBuilt(set, built, what);
      // The first rows as they were when shown, before later lines added words to them.
      if (built.size() >= SearchRun::kFirstResults) {
        ASSERT_TRUE(events.first) << what;
        EXPECT_EQ(events.first->rows(), firstBuilt) << what;
        firstSeen += firstBuilt != std::vector(built.begin(), built.begin() + SearchRun::kFirstResults);
      } else {
        EXPECT_FALSE(events.first) << what;
      }
      // Phrase rows replace the content rows of the files named, as they did built rows.
      std::vector<PhraseHit> hits;
      // Every third built row gets a hit with a numbered excerpt, so some rows are replaced and
      // some are kept.
      for (size_t i = 0; i < built.size(); i += 3) hits.push_back({built[i].filePath, "...excerpt " + std::to_string(i)});
      const auto phrased = withPhraseRows(std::make_shared<const ResultSet>(set), hits);
      // The hits are applied to the lazy set and to a set made from the built records, and both
      // must give the same rows.
      EXPECT_EQ(phrased->rows(), withPhraseRows(std::make_shared<const ResultSet>(built), hits)->rows()) << what;
      rowsSeen += built.size();
    }
  }
  EXPECT_GT(rowsSeen, 2000u);
  EXPECT_GT(firstSeen, 3u) << "first rows that later lines changed";
}

// The phrase check reads the files of lazy content rows, and its hits become phrase rows.
TEST(LazyRows, ThePhraseCheckReadsTheFilesOfContentRows) {
  test::TempDir dir;
  // Only hit.txt holds "Big cat" on one line; apart.txt has the two words on separate lines. Both
  // are indexed under both words.
  const std::string hit = dir.write("hit.txt", "intro\nthe Big cat sat\n");
  const std::string apart = dir.write("apart.txt", "big\ncat\n");
  WordIndex index;
  index.appendFileEntry(hit, {22, 1});
  index.appendFileEntry(apart, {8, 1});
  for (FileNumber n : {1u, 2u}) {
    index.addFile("big", n);
    index.addFile("cat", n);
  }
  test::SearchHarness h;
  // "ca" is a prefix of "cat", so both files match as content rows.
  SearchRun run = h.run("big ca");
  const std::atomic<bool> checkDone{true};
  SearchText(run, index, checkDone);
  auto set = std::make_shared<const ResultSet>(run.takeSet());
  ASSERT_EQ(set->size(), 2u);
  ASSERT_EQ(set->ref(0).kind, ResultRef::kContent);
  RunState state;
  state.ProgramRunning = true;
  struct Hits : PhraseCheckEvents {
    std::vector<PhraseHit> hits;
    std::atomic<bool> ended{false};
    void phrasesFound(uint64_t, std::vector<PhraseHit> found) override { hits.insert(hits.end(), found.begin(), found.end()); }
    void checkEnded() override { ended = true; }
  } events;
  {
    // The checker reads each file through the lambda and reports hits and its end through the
    // events.
    ExactPhraseChecker checker(state, [](const std::string& p) { return test::readFile(p); }, events);
    checker.CheckExactPhrases(set, "big cat");
    // This polls for up to 1000 × 10 ms, and the block closes so the checker is destroyed before
    // the results are read.
    for (int i = 0; i < 1000 && !events.ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(events.ended);
  ASSERT_EQ(events.hits.size(), 1u);
  EXPECT_EQ(events.hits[0].filePath, hit);
  const auto phrased = withPhraseRows(set, events.hits);
  // The hit becomes a phrase row carrying the excerpt, matched regardless of case. The other file
  // keeps its content row, with its word column joined by four spaces.
  EXPECT_EQ(phrased->row(0), (FileDataRecord{hit, "...the Big cat sat", 22, 1, kPhraseRow}));
  EXPECT_EQ(phrased->row(1), (FileDataRecord{apart, "big    cat", 8, 1, kContentRow}));
  // withPhraseRows returns a new set and leaves the one passed in as it was.
  EXPECT_EQ(set->row(0).RecordType, kContentRow) << "the shown set stays as it is";
}

// Mutations as the catalogue makes them (renames append a new name, deletions blank it, new
// entries are appended), each reported to the buffers, many enough to force rebuilds.
TEST(NameScanIndex, FollowsReportedChangesThroughRebuilds) {
  std::mt19937 rng(8);
  CatalogueTables t = test::randomCatalogue(rng, 2, 3000);
  // A block shape of 16 with many changes per step drives the index through rebuilds.
  NameScanIndex index(NameBlockFilter::Shape{16, 0});
  index.rebuild(t);
  const auto& names = test::randomCatalogueNames();
  const char* queries[] = {"report", "a", "*.txt", "new", "ärger"};
  for (int step = 0; step < 12; ++step) {
    // Each step makes 900 random changes of four kinds, and then each query must match the
    // reference built over the changed tables.
    for (int c = 0; c < 900; ++c) {
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {  // a file renamed
        const uint32_t i = rng() % t.FileInfoArr.size();
        // A rename adds a new name to the table, half the time starting with "new", and repoints
        // the entry before reporting it.
        t.FileInfoArr[i].fileName = t.names.add(rng() % 2 ? "new " + names[rng() % names.size()] : names[rng() % names.size()]);
        index.noteFile(t, i);
      } else if (kind == 1) {  // a file deleted: blanked, not reported
        // The deletion is not reported, yet the following searches must still equal the reference.
        t.FileInfoArr[rng() % t.FileInfoArr.size()].fileName = NameRef{};
      } else if (kind == 2) {  // a file appended
        FileInfo f = t.FileInfoArr[rng() % t.FileInfoArr.size()];
        f.fileName = t.names.add("new" + std::to_string(c));
        t.FileInfoArr.push_back(f);
        index.noteFile(t, uint32_t(t.FileInfoArr.size() - 1));
      } else {  // a folder renamed
        const int32_t d = static_cast<int32_t>(rng() % t.DriveFolders.size());
        auto& arr = t.DriveFolders[size_t(d)].FolderArr;
        // Folder numbers start at 6, above the root slot 5 and the unused slots below it. The
        // drive's table needs more than six slots for this.
        const int32_t n = static_cast<int32_t>(6 + rng() % (arr.size() - 6));
        arr[size_t(n)].FolderName = t.names.add("New Folder " + names[rng() % names.size()]);
        index.noteFolder(t, d, n);
      }
    }
    for (const char* q : queries) {
      // Fresh unranked rows are made over the changed tables for each query.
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
  // The search reads the ranks, so the test waits up to 60 s for them to be built.
  ASSERT_TRUE(catalogue.waitForRanks(std::chrono::seconds(60)));
  auto rows = std::make_shared<CatalogueRows>(catalogue.tables(), &catalogue.CatalogueLock(), &catalogue.ranks());
  auto paths = [&](const std::string& q) {
    std::vector<std::string> out;
    ResultSet set;
    {
      // The search reads the catalogue's tables, so it runs under the catalogue's shared lock.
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
  // The file is written to disk first and then reported; the next search finds it, regardless of
  // case.
  ASSERT_TRUE(catalogue.CatalogueAddFile(base + "docs/Quarterly.txt"));
  EXPECT_EQ(paths("quarterly"), V{base + "docs/Quarterly.txt"});
  std::rename((base + "docs/old.txt").c_str(), (base + "docs/renamed.txt").c_str());
  // After the rename on disk and in the catalogue, the old name finds nothing and the new name
  // finds the moved file.
  ASSERT_TRUE(catalogue.CatalogueRenameFile(base + "docs/old.txt", base + "docs/renamed.txt"));
  EXPECT_EQ(paths("old"), V{});
  EXPECT_EQ(paths("renamed"), V{base + "docs/renamed.txt"});
  // The delete is reported only, and the file stays on disk; the next search no longer lists it.
  ASSERT_TRUE(catalogue.CatalogueDeleteFile(base + "docs/plan.txt"));
  EXPECT_EQ(paths("plan"), V{});
  std::rename((base + "docs").c_str(), (base + "papers").c_str());
  ASSERT_TRUE(catalogue.CatalogueRenameFolder(base + "docs", base + "papers"));
  // "papers" finds the renamed folder itself, and ".txt" finds both remaining files under the new
  // folder path.
  EXPECT_EQ(paths("papers"), V{base + "papers"});
  EXPECT_EQ(paths(".txt"), (V{base + "papers/renamed.txt", base + "papers/Quarterly.txt"}));
  // A name sort after the changes places the changed names by their keys.
  ResultSet set;
  {
    std::shared_lock lock(catalogue.CatalogueLock());
    set = search(catalogue.tables(), &catalogue.scanIndex(), rows, "t");
  }
  // The unsorted rows are copied and sorted by the old name sort, which the ranked reorder must
  // equal.
  std::vector<FileDataRecord> built = set.rows();
  set.reorder(sortOrder(set, SortKey::kName, true));
  NameSortAsc(built);
  EXPECT_EQ(set.rows(), built);
}

}  // namespace
}  // namespace morvane
