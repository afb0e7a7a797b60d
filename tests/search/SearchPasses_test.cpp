// The content and name searches against direct, slow transcriptions of the linear algorithms
// they replace, on random indexes and catalogues, plus the cases where the rules are subtle.
#include "base/RunState.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/NameFolding.h"
#include "index/WordIndex.h"
#include "search/ContentQuery.h"
#include "search/MatchWildcard.h"
#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "search/SlicedScan.h"
#include "support/ReferenceWords.h"
#include "support/SearchHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace morvane {
namespace {

using Harness = test::SearchHarness;

// ---- reference transcriptions ----

void referenceContent(const WordIndex& index, const std::string& rawQuery, bool filter,
                      const FilterState& filters, std::vector<FileDataRecord>& rows) {
  // A query with no words gives no rows. A trailing blank on the raw query makes the last word
  // match whole.
  auto words = test::referenceWords(trimQuery(rawQuery));
  const bool whole = endsWithBlank(rawQuery);
  if (words.empty()) return;
  // The filters apply only when filter is set; otherwise every file passes.
  auto passes = [&](FileNumber n) {
    auto info = index.fileInfo(n);
    return !filter || (filters.passesSize(info.fileSize) && filters.passesDosDate(info.fileDate));
  };
  auto rowFor = [&](FileNumber n, std::string w) {
    auto info = index.fileInfo(n);
    return FileDataRecord{std::string(index.filePath(n)), std::move(w), info.fileSize, info.fileDate, kContentRow};
  };
  auto wordOf = [](const WordLine& l) { return l.word; };
  // A single word is sought in buckets L..20, where L is its length capped at 20, because a word
  // that begins with it can be no shorter. A trailing blank keeps the search to bucket L alone.
  if (words.size() == 1) {
    const std::string& q = words[0];
    const int L = static_cast<int>(std::min<size_t>(test::referenceLength(q), 20));
    std::vector<std::pair<FileNumber, size_t>> listed;
    for (int b = L; b <= 20; ++b) {
      if (whole && b > L) break;
      for (const WordLine& line : index.bucket(b).lines()) {
        if (line.files.empty() || !wordOf(line).starts_with(q)) continue;
        for (FileNumber n : line.files) {
          // "@@@" is the path given to removed files by fillRandomIndex.
          if (index.filePath(n) == "@@@") continue;
          auto it = std::find_if(listed.begin(), listed.end(), [&](auto& p) { return p.first == n; });
          // A file already listed gets the further word appended after ", " and is not filtered
          // again. A file that failed the filter is not listed, so a later line tests it again.
          if (it != listed.end()) {
            rows[it->second].WordStr += ", " + line.word;
            continue;
          }
          if (!passes(n)) continue;
          rows.push_back(rowFor(n, line.word));
          listed.push_back({n, rows.size() - 1});
        }
      }
    }
    return;
  }
  // Holds a file, its word column so far, and suit, the number of leading query words matched in
  // order.
  struct Rec {
    FileNumber n;
    std::string w;
    size_t suit;
  };
  std::vector<Rec> recs;
  const size_t k = words.size();
  // Each word before the last must match exactly in the bucket of its length. The first word makes
  // one record per occurrence of a file, and word i advances only the first record of that file
  // whose suit is i - 1. For example, "alpha beta" becomes "alpha" plus five spaces plus "beta"
  // with suit 2.
  for (size_t i = 1; i < k; ++i) {
    const int b = static_cast<int>(std::min<size_t>(test::referenceLength(words[i - 1]), 20));
    for (const WordLine& line : index.bucket(b).lines()) {
      if (line.files.empty() || line.word != words[i - 1]) continue;
      for (FileNumber n : line.files) {
        if (index.filePath(n) == "@@@") continue;
        if (i == 1) {
          recs.push_back({n, line.word, 1});
        } else {
          for (auto& r : recs)
            if (r.suit == i - 1 && r.n == n) {
              r.w += "     " + line.word;
              r.suit = i;
              break;
            }
        }
      }
    }
  }
  // The last word is matched by prefix like a single word, but only for records whose suit is k -
  // 1. It is joined by four spaces, and the filters are applied only at this point.
  const std::string& q = words[k - 1];
  const int L = static_cast<int>(std::min<size_t>(test::referenceLength(q), 20));
  std::vector<std::pair<FileNumber, size_t>> listed;
  for (int b = L; b <= 20; ++b) {
    if (whole && b > L) break;
    for (const WordLine& line : index.bucket(b).lines()) {
      if (line.files.empty() || !line.word.starts_with(q)) continue;
      for (FileNumber n : line.files) {
        if (index.filePath(n) == "@@@") continue;
        auto it = std::find_if(listed.begin(), listed.end(), [&](auto& p) { return p.first == n; });
        if (it != listed.end()) {
          rows[it->second].WordStr += ", " + line.word;
          continue;
        }
        auto r = std::find_if(recs.begin(), recs.end(), [&](auto& r) { return r.suit == k - 1 && r.n == n; });
        if (r == recs.end() || !passes(n)) continue;
        rows.push_back(rowFor(n, r->w + "    " + line.word));
        listed.push_back({n, rows.size() - 1});
      }
    }
  }
}

// A pattern holding "?" or "*" goes to MatchWildcard; any other pattern matches as a substring.
bool nameMatches(std::string_view name, const std::string& q) {
  return q.find_first_of("?*") != std::string::npos ? MatchWildcard(name, q)
                                                     : name.find(q) != std::string_view::npos;
}

// Files come first in table order, then each drive's folders, with the query and names folded
// alike. A file is dropped when its size fails the filter, its name is empty or does not match,
// its date does not convert or fails the filter, or its path is broken.
std::vector<FileDataRecord> referenceNames(const CatalogueTables& t, const std::string& query,
                                           const FilterState& f) {
  std::vector<FileDataRecord> rows;
  const std::string q = foldName(trimQuery(query));
  for (const FileInfo& e : t.FileInfoArr) {
    if (!f.passesSize(e.size())) continue;
    const std::string name = foldName(t.fileName(e));
    if (name.empty() || !nameMatches(name, q)) continue;
    auto d = dateTimeValueOfDos(e.AlteredTime);
    if (!d || !f.passesDateValue(*d)) continue;
    std::string path = BuildFolderPath(t, e.ParentNUm, e.DriverNum) + std::string(t.fileName(e));
    if (isBrokenPath(path)) continue;
    // The stored date is the converted value packed back into DOS form.
    rows.push_back({path, "", e.size(), dosDateTimeOfValue(*d), kFileNameRow});
  }
  for (size_t dr = 0; dr < t.DriveFolders.size(); ++dr) {
    for (const FolderInfo& s : t.DriveFolders[dr].FolderArr) {
      const std::string name = foldName(t.folderName(s));
      if (name.empty() || !nameMatches(name, q)) continue;
      auto d = dateTimeValueOfDos(s.AlteredTime);
      // A folder without a convertible date is tested as -1e9, which passes only the filters that
      // admit any date.
      if (!f.passesDateValue(d ? *d : -1e9)) continue;
      std::string path = BuildFolderPath(t, s.ParentNUm, int32_t(dr)) + std::string(t.folderName(s));
      // A folder is skipped when any part of its path starts with "$". The added leading "/" makes
      // the first part count too. Files are given no such check.
      if (isBrokenPath(path) || ("/" + path).find("/$") != std::string::npos) continue;
      // Folder rows have size 0, and their date is the raw AlteredTime, or -1 when it does not
      // convert.
      rows.push_back({path, "", 0, d ? s.AlteredTime : -1, kFolderNameRow});
    }
  }
  return rows;
}

// ---- random data ----

// Index words as the builder stores them: ASCII letters (where the searches must give what
// they gave before digits and other scripts made words), then words of the wider rule.
const std::vector<const char*> kAsciiVocabulary = {
    "fox", "foxes", "foxglove", "hunt", "hunter", "e", "mail", "mailbox", "alpha", "beta", "gamma",
    "gamut", "ga", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxyz"};
// This mixes scripts, digit words and words longer than 20 letters; "fox" is also in the ASCII
// list.
const std::vector<const char*> kUnicodeVocabulary = {
    "resume", "resumes", "strasse", "2024", "20240312", "x86", "x8664", "привет", "приветствие",
    "全文", "文搜", "搜索", "索引", "引擎", "搜", "καλημερα", "ガラ", "ラス",
    "абвгдежзиклмнопрстуфхцчш", "fox"};

// Builds 1 to 30 files numbered from 1. Size class -1 leaves the size unknown, class 3 is 102401,
// one byte over the 100 KiB of size mode 2, and the others are just under that limit. The years
// run from 2019 to 2023.
void fillRandomIndex(WordIndex& index, std::mt19937& rng, const std::vector<const char*>& vocabulary) {
  std::uniform_int_distribution<int> sizeDist(-1, 3), fileCount(1, 30);
  const int files = fileCount(rng);
  for (int i = 0; i < files; ++i) {
    int s = sizeDist(rng);
    index.appendFileEntry("/d/f" + std::to_string(i + 1),
                          {s < 0 ? -1 : (s == 3 ? 102401 : 102400 - s),
                           packDosDateTime({2020 + s, 1, 1, 0, 0, 0})});
  }
  for (const char* w : vocabulary)
    for (int i = 1; i <= files; ++i)
      if (rng() % 3 == 0) index.addFile(w, static_cast<FileNumber>(i));
  // Removed files and emptied lines.
  for (int i = 1; i <= files; ++i)
    if (rng() % 7 == 0) index.setFilePath(static_cast<FileNumber>(i), "@@@");
  for (int b = 1; b <= 20; ++b) {
    // The entries to drop are gathered under the read lock, which is released before the removals
    // change the lines.
    auto lock = index.readLock();
    std::vector<std::pair<uint32_t, FileNumber>> drop;
    for (uint32_t l = 0; l < index.bucket(b).size(); ++l)
      for (FileNumber n : index.bucket(b).line(l).files)
        if (rng() % 5 == 0) drop.push_back({l, n});
    lock.unlock();
    for (auto [l, n] : drop) index.removeFileFromLine(b, l, n);
  }
}

TEST(SearchText, MatchesTheLinearScanOnRandomIndexes) {
  const std::vector<const char*> asciiQueries = {
      "fox", "fox ", "Fox hunt", "fox hunt ", "e-mail", "2012", "alpha beta ga", "alpha beta ga ", "ga",
      "abcdefghijklmnopqrstuvwxy", "hunt abcdefghijklmnopqrstuvwxy", "gamma alpha", "zzz", "x fox"};
  const std::vector<const char*> unicodeQueries = {
      "Résumé", "RESUME ", "Straße", "2024", "2024-03-12", "x86", "x86 ", "ПРИВЕТ", "Привет fox",
      "搜索", "文搜索引", "全文搜索引擎 ", "搜", "Καλημέρα", "ガラス", "АБВГДЕЖЗИЙКЛМНОПРСТУФХ",
      "fox 全文"};
  std::mt19937 rng(11);
  size_t rowsSeen = 0, unicodeRows = 0;  // guards against a comparison of empty results only
  for (int round = 0; round < 60; ++round) {
    // Two rounds in three use the ASCII words and queries, the third the wider set.
    const bool ascii = round % 3 != 2;
    const auto& queries = ascii ? asciiQueries : unicodeQueries;
    WordIndex index;
    fillRandomIndex(index, rng, ascii ? kAsciiVocabulary : kUnicodeVocabulary);
    for (bool filter : {false, true}) {
      FilterState filters;
      filters.SizeSetMode = filter ? 2 : 0;
      for (const char* q : queries) {
        Harness h;
        auto run = h.run(q, filters);
        // Filtering is on exactly when checkDone is set, matching the reference, which filters
        // only when filter is true.
        std::atomic<bool> checkDone{filter};
        SearchText(run, index, checkDone);
        std::vector<FileDataRecord> expected;
        // The reference reads the index under its read lock.
        auto lock = index.readLock();
        referenceContent(index, q, filter, filters, expected);
        // A last word of more than 20 letters in a multi-word query is looked up in bucket 20,
        // like a single word; the linear reference finds those rows the same way.
        ASSERT_EQ(run.takeRows(), expected) << "round " << round << " query '" << q << "'";
        rowsSeen += expected.size();
        if (!ascii) unicodeRows += expected.size();
      }
    }
  }
  // Both minimums ensure the comparisons covered real rows in both vocabularies.
  EXPECT_GT(rowsSeen, 1000u);
  EXPECT_GT(unicodeRows, 300u);
}

// File 1 holds all four words and file 2 only alpha and beta. Earlier words are joined by five
// spaces, the last by four, and extra prefix matches by ", ".
TEST(SearchText, WordColumnsAndOrder) {
  WordIndex index;
  index.appendFileEntry("/a.txt", {10, 1});
  index.appendFileEntry("/b.txt", {10, 1});
  for (const char* w : {"alpha", "beta", "gamma", "gamut"}) index.addFile(w, 1);
  index.addFile("alpha", 2);
  index.addFile("beta", 2);
  struct Row {
    const char* query;
    std::vector<std::string> words;
  } rows[] = {
      {"alpha beta ga", {"alpha     beta    gamma, gamut"}},
      {"alpha beta gamma ", {"alpha     beta    gamma"}},
      {"gam", {"gamma, gamut"}},
      {"alpha be", {"alpha    beta", "alpha    beta"}},
      {"beta alpha", {"beta    alpha", "beta    alpha"}},
      {"gamma alpha zzz", {}},
  };
  for (const auto& r : rows) {
    Harness h;
    auto run = h.run(r.query);
    std::atomic<bool> done{true};
    SearchText(run, index, done);
    std::vector<std::string> got;
    for (auto& row : run.takeRows()) got.push_back(row.WordStr);
    EXPECT_EQ(got, r.words) << r.query;
  }
}

TEST(SearchNames, MatchTheLinearScanOnRandomCatalogues) {
  // The empty name and the "$" names test skipped and blank entries, while case and accent
  // variants test folding.
  const char* names[] = {"report.txt", "Report.TXT.bak", "my report", "e.doc", "E.DOC", "abc", "ab",
                         "$Recycle.Bin", "Price$List", "Ärger.txt", "x", "photo_2012.jpg", ""};
  const char* queries[] = {"e.doc", "*.txt", "rep?rt", "a?c", "*", "ärger", "2012", "R", "$", "x "};
  std::mt19937 rng(5);
  size_t rowsSeen = 0;
  for (int round = 0; round < 25; ++round) {
    CatalogueTables t;
    const int drives = 1 + round % 3;
    for (int d = 0; d < drives; ++d) {
      t.DriveLetters.push_back("/mnt/d" + std::to_string(d) + "/");
      FolderRecord rec;
      rec.FolderArr.resize(6 + rng() % 40);
      // Slots below 5 stay unused, and slot 5 is the root.
      for (size_t f = 5; f < rec.FolderArr.size(); ++f) {
        FolderInfo& slot = rec.FolderArr[f];
        if (f == 5) continue;  // the root
        if (rng() % 8 == 0) continue;  // an empty slot
        slot.FolderName = t.names.add(names[rng() % std::size(names)]);
        slot.DriverNum = d;
        // Mostly earlier folders; sometimes itself, an empty slot or a number past the table.
        int r = static_cast<int>(rng() % 10);
        // One parent in ten is the folder itself, one is 9999 beyond the table, and the rest point
        // to slot 5..f. Paths that break are dropped, as isBrokenPath does in the reference.
        slot.ParentNUm = r == 0 ? int32_t(f) : r == 1 ? 9999 : int32_t(5 + rng() % (f - 4));
        slot.AlteredTime = rng() % 6 == 0 ? 0 : packDosDateTime({2000 + int(rng() % 30), 6, 1, 0, 0, 0});
      }
      t.DriveFolders.push_back(std::move(rec));
    }
    for (int i = 0; i < 3000; ++i) {
      FileInfo e;
      e.fileName = t.names.add(names[rng() % std::size(names)]);
      e.DriverNum = static_cast<int32_t>(rng() % drives);
      // The parent can point past the drive's table, which gives broken paths for files too.
      e.ParentNUm = static_cast<int32_t>(5 + rng() % t.DriveFolders[e.DriverNum].FolderArr.size());
      e.setSize(rng() % 5 == 0 ? -1 : int64_t(rng() % 3000000));
      e.AlteredTime = rng() % 9 == 0 ? 0 : packDosDateTime({2000 + int(rng() % 30), 1, 2, 3, 4, 6});
      t.FileInfoArr.push_back(e);
    }
    for (const char* q : queries) {
      FilterState f;
      f.SizeSetMode = round % 4 == 1 ? 4 : 0;
      f.TimeSetMode = round % 4 == 2 ? 5 : 0;
      f.YearStart = dateTimeValueOf({2015, 1, 1, 0, 0, 0});
      Harness h;
      auto run = h.run(q, f);
      SearchFileName(run, t);
      SearchFolderName(run, t);
      auto expected = referenceNames(t, q, f);
      ASSERT_EQ(run.takeRows(), expected) << "round " << round << " query '" << q << "'";
      rowsSeen += expected.size();
    }
  }
  EXPECT_GT(rowsSeen, 10000u);
}

// Moving the stamp to 2 before the search leaves the run of request 1 out of date, so nothing is
// appended.
TEST(SearchNames, CancelledRunStopsAppending) {
  CatalogueTables t;
  t.DriveLetters.push_back("/");
  t.DriveFolders.emplace_back();
  t.DriveFolders[0].FolderArr.resize(6);
  for (int i = 0; i < 10000; ++i) {
    FileInfo e;
    e.fileName = t.names.add("a" + std::to_string(i));
    e.AlteredTime = packDosDateTime({2020, 1, 1, 0, 0, 0});
    t.FileInfoArr.push_back(e);
  }
  Harness h;
  auto run = h.run("a");
  h.stamp = 2;  // a newer request
  SearchFileName(run, t);
  EXPECT_EQ(run.count(), 0u);
}

// A slice runs on a thread of its own: its failure must reach the caller (not end the
// program), after the rows a scan in order would have found before it.
TEST(SlicedScan, ASliceThatThrowsFailsTheScanAfterTheRowsBeforeIt) {
  // 8000 items in four slices of 2000. failAt is 2000 × failing + 10, for example 4010 when
  // failing is 2.
  constexpr size_t kCount = 8000, kSlices = 4;
  for (size_t failing = 0; failing < kSlices; ++failing) {
    Harness h;
    auto run = h.run("q");
    const size_t failAt = kCount * failing / kSlices + 10;  // ten rows into the failing slice
    try {
      // The scan gives each slice a begin, an end and its own output, and the output of the
      // failing slice is kept up to the throw.
      runSliced(run, kCount, kSlices, [&](size_t begin, size_t end, std::vector<FileDataRecord>& out) {
        for (size_t i = begin; i < end; ++i) {
          if (i == failAt) throw std::runtime_error("slice " + std::to_string(failing));
          out.push_back({std::to_string(i), "", 0, 0, kFileNameRow});
        }
      });
      ADD_FAILURE() << "the failure of slice " << failing << " was lost";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "slice " + std::to_string(failing));
    }
    const auto rows = run.takeRows();
    // Exactly the failAt rows before the throw arrive, in index order, and nothing from later
    // slices.
    ASSERT_EQ(rows.size(), failAt) << "slice " << failing;
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].filePath, std::to_string(i));
  }
}

}  // namespace
}  // namespace morvane
