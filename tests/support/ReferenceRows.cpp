/*
 * Computes the rows that a name search and a content search should yield, straight from the
 * catalogue tables and the word index, by plain loops over every entry. It also builds random
 * catalogues with awkward names, empty slots and bad parent numbers. Folder paths are built once
 * per folder and drive through a small cache.
 */
#include "support/ReferenceRows.h"

#include "catalogue/NameFolding.h"
#include "index/Tokenizer.h"
#include "search/ContentQuery.h"
#include "search/MatchWildcard.h"
#include "search/TSearchClass.h"

#include <optional>
#include <unordered_map>

namespace morvane::test {
namespace {

bool inDollarFolder(std::string_view path) {
  // True when a path component starts with '$': "/mnt/d0/$Recycle.Bin" does, "/mnt/d0/Price$List"
  // does not.
  for (size_t at = path.find('$'); at != std::string_view::npos; at = path.find('$', at + 1))
    if (at == 0 || path[at - 1] == '/') return true;
  return false;
}

class FolderPathCache {
public:
  explicit FolderPathCache(const CatalogueTables& t) : t_(t) {}
  const std::string& path(int32_t folder, int32_t drive) {
    const uint64_t key = (uint64_t(uint32_t(drive)) << 32) | uint32_t(folder);
    auto [it, inserted] = cache_.try_emplace(key);
    if (inserted) {
      std::string p = BuildFolderPath(t_, folder, drive);
      // A broken path is cached as the empty string, which callers take to mean skip; it is not
      // rebuilt on the next call.
      if (!isBrokenPath(p)) it->second = std::move(p);
    }
    // The reference stays valid as the map grows, since rehashing does not move elements.
    return it->second;
  }

private:
  const CatalogueTables& t_;
  std::unordered_map<uint64_t, std::string> cache_;
};

}  // namespace

std::vector<FileDataRecord> builtNameRows(const CatalogueTables& t, const std::string& query,
                                          const FilterState& filters) {
  const std::string q = foldName(query);
  // A '?' or '*' makes the folded query a wildcard pattern; otherwise it is a substring test.
  const bool wildcard = q.find_first_of("?*") != std::string::npos;
  auto matches = [&](std::string_view name) {
    return wildcard ? MatchWildcard(name, q) : name.find(q) != std::string_view::npos;
  };
  std::vector<FileDataRecord> out;
  FolderPathCache folders(t);
  for (const FileInfo& f : t.FileInfoArr) {
    const int64_t size = f.size();
    if (!filters.passesSize(size)) continue;
    if (f.fileName.length == 0 || !matches(t.names.folded(f.fileName))) continue;
    const auto date = dateTimeValueOfDos(f.AlteredTime);
    if (!date || !filters.passesDateValue(*date)) continue;
    const std::string& folder = folders.path(f.ParentNUm, f.DriverNum);
    if (folder.empty()) continue;
    out.push_back({folder + std::string(t.fileName(f)), {}, size, f.AlteredTime, kFileNameRow});
  }
  for (size_t d = 0; d < t.DriveFolders.size(); ++d) {
    for (const FolderInfo& f : t.DriveFolders[d].FolderArr) {
      if (f.FolderName.length == 0 || !matches(t.names.folded(f.FolderName))) continue;
      const auto date = dateTimeValueOfDos(f.AlteredTime);
      // A folder without a valid date is kept if the date filter accepts the value -1e9, and its
      // row then carries time -1.
      if (date ? !filters.passesDateValue(*date) : !filters.passesDateValue(-1e9)) continue;
      const std::string& parent = folders.path(f.ParentNUm, int32_t(d));
      if (parent.empty()) continue;
      std::string path = parent + std::string(t.folderName(f));
      if (inDollarFolder(path)) continue;
      out.push_back({std::move(path), {}, 0, date ? f.AlteredTime : -1, kFolderNameRow});
    }
  }
  return out;
}

std::vector<FileDataRecord> builtContentRows(const WordIndex& index, const std::string& rawQuery, bool filter,
                                             const FilterState& filters, std::vector<FileDataRecord>* firstRows) {
  std::vector<FileDataRecord> rows;
  const std::vector<std::string> q = contentQueryWords(trimQuery(rawQuery));
  // A trailing blank in the raw query limits the scan for the last word to its own bucket.
  const bool whole = endsWithBlank(rawQuery);
  auto lock = index.readLock();
  if (q.empty() || index.fileCount() == 0) return rows;
  std::unordered_map<FileNumber, size_t> rowOfFile;
  auto append = [&](FileNumber n, std::string words) {
    const FileIndexInfoRecord info = index.fileInfo(n);
    if (filter && (!filters.passesSize(info.fileSize) || !filters.passesDosDate(info.fileDate))) return;
    rows.push_back({std::string(index.filePath(n)), std::move(words), info.fileSize, info.fileDate, kContentRow});
    rowOfFile[n] = rows.size() - 1;
    // When the row count first reaches kFirstResults, a copy of the rows so far becomes the first
    // batch.
    if (firstRows && rows.size() == SearchRun::kFirstResults) *firstRows = rows;
  };
  // fn(file, word) for each posting of a live file in the lines the last word begins.
  auto forEachPosting = [&](const std::string& last, auto&& fn) {
    const int first = bucketOfWord(last);
    for (int b = first; b <= 20 && !(whole && b > first); ++b)
      for (uint32_t i : index.bucket(b).prefixLines(last))
        for (FileNumber n : index.bucket(b).line(i).files)
          if (index.isLiveFile(n)) fn(n, index.bucket(b).line(i).word);
  };
  auto listedAppend = [&](FileNumber n, const std::string& word) {
    auto it = rowOfFile.find(n);
    if (it == rowOfFile.end()) return false;
    // A file met again under another word keeps one row: "car" and then "cart" for the same file
    // give "car, cart".
    rows[it->second].WordStr += ", " + word;
    return true;
  };
  if (q.size() == 1) {
    forEachPosting(q[0], [&](FileNumber n, const std::string& word) {
      if (!listedAppend(n, word)) append(n, word);
    });
    return rows;
  }
  struct Candidate {
    std::string words;
    size_t count;
  };
  std::vector<Candidate> candidates;
  std::unordered_map<FileNumber, std::vector<size_t>> candidatesOfFile;
  auto firstWithCount = [&](FileNumber n, size_t count) -> Candidate* {
    for (size_t c : candidatesOfFile[n])
      if (candidates[c].count == count) return &candidates[c];
    return nullptr;
  };
  for (size_t i = 1; i < q.size(); ++i) {
    // Every word but the last needs an exact line; a word with no line adds nothing, so its files'
    // chains stop at that count.
    const WordLine* line = index.lineOf(q[i - 1]);
    if (!line) continue;
    for (FileNumber n : line->files) {
      if (!index.isLiveFile(n)) continue;
      if (i == 1) {
        candidatesOfFile[n].push_back(candidates.size());
        candidates.push_back({line->word, 1});
      } else if (Candidate* c = firstWithCount(n, i - 1)) {
        // Words matched in order are joined by five spaces, e.g. "red     big" with count 2 for
        // the query "red big car".
        c->words += "     " + line->word;
        c->count = i;
      }
    }
  }
  forEachPosting(q.back(), [&](FileNumber n, const std::string& word) {
    if (listedAppend(n, word)) return;
    // Only files whose chain matched every earlier word get a row, with the last word after four
    // spaces: "red     big    cars".
    if (const Candidate* c = firstWithCount(n, q.size() - 1)) append(n, c->words + "    " + word);
  });
  return rows;
}

const std::vector<std::string>& randomCatalogueNames() {
  // Names that differ only in case, accents or ß, names holding '$' or '|', names made of digits,
  // and an empty name.
  static const std::vector<std::string> names = {
      "report.txt", "Report.TXT", "REPORT.txt", "my report", "e.doc", "E.DOC", "abc", "ab", "a b", "a-b",
      "$Recycle.Bin", "Price$List", "Ärger.txt", "ärger.txt", "Arger.txt", "x", "photo_2012.jpg",
      "a|b", "a|1", "résumé", "resume", "Straße", "strasse", "日本語.txt", "10", "9", ""};
  return names;
}

CatalogueTables randomCatalogue(std::mt19937& rng, int drives, int files) {
  const auto& names = randomCatalogueNames();
  CatalogueTables t;
  for (int d = 0; d < drives; ++d) {
    t.DriveLetters.push_back("/mnt/d" + std::to_string(d) + "/");
    FolderRecord rec;
    // Slots 0 to 5 stay default, and a drive has 6 to 65 slots.
    rec.FolderArr.resize(6 + rng() % 60);
    for (size_t f = 6; f < rec.FolderArr.size(); ++f) {
      FolderInfo& slot = rec.FolderArr[f];
      if (rng() % 8 == 0) continue;  // an empty slot
      slot.FolderName = t.names.add(names[rng() % names.size()]);
      slot.DriverNum = d;
      // Mostly earlier folders; sometimes itself, an empty slot or a number past the table.
      int r = static_cast<int>(rng() % 10);
      // r == 0 makes the slot its own parent and r == 1 points past the table. Otherwise the
      // parent lies in 5..f, which can still be f itself or an empty slot.
      slot.ParentNUm = r == 0 ? int32_t(f) : r == 1 ? 9999 : int32_t(5 + rng() % (f - 4));
      slot.AlteredTime = rng() % 6 == 0 ? 0 : packDosDateTime({2000 + int(rng() % 30), 6, 1, 0, 0, 0});
    }
    t.DriveFolders.push_back(std::move(rec));
  }
  for (int i = 0; i < files; ++i) {
    FileInfo e;
    e.fileName = t.names.add(names[rng() % names.size()]);
    e.DriverNum = static_cast<int32_t>(rng() % drives);
    // Parents run from 5 to 4 + the slot count, so up to five values lie past the last slot.
    e.ParentNUm = static_cast<int32_t>(5 + rng() % t.DriveFolders[e.DriverNum].FolderArr.size());
    // One file in five has size -1, and one in nine has a zero date.
    e.setSize(rng() % 5 == 0 ? -1 : int64_t(rng() % 3000000));
    e.AlteredTime = rng() % 9 == 0 ? 0 : packDosDateTime({2000 + int(rng() % 30), 1, 2, 3, 4, 6});
    t.FileInfoArr.push_back(e);
  }
  return t;
}

}  // namespace morvane::test
