#include "search/SearchText.h"

#include "index/Tokenizer.h"
#include "index/WordIndex.h"
#include "search/ContentQuery.h"
#include "search/ContentRows.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int kMaxBucket = 20;

// The lines of buckets L..20 (only L in whole-word mode) whose word begins with q, in
// bucket-then-line order (emptied lines among them, which list nothing); empty when the run was
// cancelled.
std::vector<const WordLine*> prefixLines(SearchRun& run, const WordIndex& index, const std::string& q) {
  std::vector<const WordLine*> lines;
  const int first = bucketOfWord(q);
  for (int b = first; b <= kMaxBucket; ++b) {
    if (run.cancelled()) return {};
    if (run.AllWholeWordMatch() && b > first) break;
    const WordBucket& bucket = index.bucket(b);
    for (uint32_t i : bucket.prefixLinesWithEmpty(q)) lines.push_back(&bucket.line(i));
  }
  return lines;
}

// Lists the files of the lines whose word begins with q. The first posting of a file decides
// once whether it is listed (live, `eligible` and passing the filters); each later one adds
// ", " and its line's word to the file's row. Returns false when the run was cancelled.
template <class Eligible>
bool listFiles(SearchRun& run, const WordIndex& index, const std::string& q, bool filter, ContentRows& rows,
               Eligible&& eligible) {
  const std::vector<const WordLine*> lines = prefixLines(run, index, q);
  if (run.cancelled()) return false;
  // One slot per file number, so that a query that hits most files costs one array: the
  // file's row (or that it is not met yet or dropped) and its last posting, side by side so
  // that a posting touches one place.
  struct FileSlot {
    uint32_t row;
    uint32_t lastPosting;
  };
  enum : uint32_t { kUnseen = 0, kDropped = 1, kFirstRow = 2 };
  std::vector<FileSlot> files(index.fileCount() + 1, {kUnseen, ContentRows::kNoPosting});
  files[0].row = kDropped;
  // The other rows get their paths and words at the end, also when the pass fails midway (its
  // rows are published). In file-number order the paths are read from the index in the order
  // they lie in memory, rather than one cache miss each in the order the rows were made.
  auto finish = [&] {
    for (FileNumber n = 1; n < files.size(); ++n) {
      if (files[n].row < kFirstRow + SearchRun::kFirstResults) continue;
      const uint32_t row = files[n].row - kFirstRow;
      rows.setPath(row, index.filePath(n));
      rows.setLastPosting(row, files[n].lastPosting);
    }
  };
  const FilterState& filters = run.filters();
  try {
    for (size_t l = 0; l < lines.size(); ++l) {
      if (run.cancelled()) return false;
      // Most lines hold few files and lie apart in memory: ask for the lines a few steps ahead
      // (the line, then its file numbers) so that their misses overlap with this line's work.
      if (l + 16 < lines.size()) __builtin_prefetch(lines[l + 16]);
      if (l + 8 < lines.size()) {
        const FileNumber* numbers = lines[l + 8]->files.data();
        __builtin_prefetch(numbers);
        __builtin_prefetch(numbers + 16);
      }
      const WordLine* line = lines[l];
      constexpr uint32_t kNoWord = UINT32_MAX;
      uint32_t word = kNoWord;  // numbered at its first use
      for (FileNumber n : line->files) {
        if (n >= files.size()) continue;  // outside the list: not a live file
        FileSlot& file = files[n];
        if (file.row == kDropped) continue;
        if (word == kNoWord) word = rows.addWord(line->word);
        if (file.row != kUnseen) {
          file.lastPosting = rows.addPosting(word, file.lastPosting);
          // The first rows are shown while the search goes on: theirs is kept current.
          if (file.row < kFirstRow + SearchRun::kFirstResults)
            rows.setLastPosting(file.row - kFirstRow, file.lastPosting);
          continue;
        }
        const std::string_view path = index.filePath(n);
        const FileIndexInfoRecord info = index.fileInfo(n);
        if (path == kRemovedFile || !eligible(n) ||
            (filter && (!filters.passesSize(info.fileSize) || !filters.passesDosDate(info.fileDate)))) {
          file.row = kDropped;
          continue;
        }
        const uint32_t row = rows.addRow(info.fileSize, info.fileDate);
        file.row = kFirstRow + row;
        file.lastPosting = rows.addPosting(word, ContentRows::kNoPosting);
        if (row < SearchRun::kFirstResults) {
          rows.setPath(row, path);
          rows.setLastPosting(row, file.lastPosting);
        }
        run.append(ResultRef{row, 0, ResultRef::kContent});
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

void singleWord(SearchRun& run, const WordIndex& index, const std::string& q, bool filter, ContentRows& rows) {
  listFiles(run, index, q, filter, rows, [](FileNumber) { return true; });
}

// Every word but the last is looked up whole; a file that holds them all gets the last one as
// in a single-word search, and its word column begins with the leading words (the same for
// every row, as they are one line each).
void multiWord(SearchRun& run, const WordIndex& index, const std::vector<std::string>& q, bool filter,
               ContentRows& rows) {
  const size_t k = q.size();
  // How many leading words each file holds so far: it moves from i - 1 to i on the line of
  // q[i - 1], once however often the line holds its number (old stored files may hold it
  // twice). A file holds them all exactly when it is in every line, as it was when each of
  // its postings in the first line made a candidate that each later line moved on by one.
  std::vector<uint32_t> held(index.fileCount() + 1, 0);
  std::string lead;
  bool allFound = true;
  for (size_t i = 1; i < k; ++i) {
    if (run.cancelled()) return;
    const WordLine* line = index.lineOf(q[i - 1]);
    if (!line) {
      allFound = false;  // no file holds them all
      break;
    }
    if (i > 1) lead += "     ";
    lead += line->word;
    for (FileNumber n : line->files)
      if (n < held.size() && held[n] == i - 1) held[n] = static_cast<uint32_t>(i);
  }
  lead += "    ";
  rows.setLead(std::move(lead));
  const auto all = static_cast<uint32_t>(k - 1);
  const bool completed =
      !allFound || listFiles(run, index, q[k - 1], filter, rows, [&](FileNumber n) { return held[n] == all; });
  if (completed && !run.cancelled()) run.events().setWordColumn(run.count() > 0 ? 1 : 0);
}

}  // namespace

void SearchText(SearchRun& run, const WordIndex& index, const std::atomic<bool>& indexCheckDone) {
  const std::vector<std::string> words = contentQueryWords(run.query());
  if (words.empty() || run.cancelled()) return;
  auto lock = index.readLock();
  if (index.fileCount() == 0) return;
  const bool filter = indexCheckDone.load();
  auto rows = std::make_shared<ContentRows>();
  run.setContentRows(rows);
  if (words.size() == 1) singleWord(run, index, words[0], filter, *rows);
  else multiWord(run, index, words, filter, *rows);
}

}  // namespace morvane
