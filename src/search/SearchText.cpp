#include "search/SearchText.h"

#include "index/Tokenizer.h"
#include "index/WordIndex.h"
#include "search/ContentQuery.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace morvane {
namespace {

constexpr int kMaxBucket = 20;

// Appends a row for file n when it passes the filters; returns its row index or -1.
int64_t appendContentRow(SearchRun& run, const WordIndex& index, FileNumber n, std::string words,
                         bool filter) {
  const FileIndexInfoRecord info = index.fileInfo(n);
  if (filter && (!run.filters().passesSize(info.fileSize) || !run.filters().passesDosDate(info.fileDate)))
    return -1;
  return static_cast<int64_t>(run.append({std::string(index.filePath(n)), std::move(words),
                                          info.fileSize, info.fileDate, kContentRow}));
}

// Appends ", " and an index word to the word column of a row already listed.
void appendWord(SearchRun& run, size_t row, const std::string& word) {
  auto& words = run.row(row).WordStr;
  words += ", ";
  words += word;
}

// The row of each file listed so far, by file number: one slot per indexed file, so a query
// that hits most files costs an array, not a hash table.
class RowOfFile {
public:
  explicit RowOfFile(const WordIndex& index) : rows_(index.fileCount() + 1, 0) {}
  // Only for live file numbers (1 .. fileCount).
  std::optional<size_t> find(FileNumber n) const {
    return rows_[n] ? std::optional<size_t>(rows_[n] - 1) : std::nullopt;
  }
  void set(FileNumber n, size_t row) { rows_[n] = row + 1; }

private:
  std::vector<size_t> rows_;
};

// Calls fn(word, files) for each live line of buckets L..20 (only L in whole-word mode) whose
// word begins with q, in bucket-then-line order. Returns false when the run was cancelled.
template <class Fn>
bool forEachPrefixLine(SearchRun& run, const WordIndex& index, const std::string& q, Fn&& fn) {
  const int first = bucketOfWord(q);
  for (int b = first; b <= kMaxBucket; ++b) {
    if (run.cancelled()) return false;
    if (run.AllWholeWordMatch() && b > first) break;
    const WordBucket& bucket = index.bucket(b);
    for (uint32_t i : bucket.prefixLines(q)) {
      if (run.cancelled()) return false;
      const WordLine& line = bucket.line(i);
      if (!fn(line)) return false;
    }
  }
  return true;
}

void singleWord(SearchRun& run, const WordIndex& index, const std::string& q, bool filter) {
  RowOfFile rowOfFile(index);
  forEachPrefixLine(run, index, q, [&](const WordLine& line) {
    for (FileNumber n : line.files) {
      if (!index.isLiveFile(n)) continue;
      if (auto listed = rowOfFile.find(n)) {
        appendWord(run, *listed, line.word);
        continue;
      }
      const int64_t row = appendContentRow(run, index, n, line.word, filter);
      if (row >= 0) rowOfFile.set(n, static_cast<size_t>(row));
    }
    return !run.cancelled();
  });
}

void multiWord(SearchRun& run, const WordIndex& index, const std::vector<std::string>& q, bool filter) {
  // Files holding the leading words q1..qi, with the index words met so far.
  struct Candidate {
    std::string words;
    size_t suitWordCount = 0;
  };
  std::vector<Candidate> candidates;
  std::unordered_map<FileNumber, std::vector<size_t>> candidatesOfFile;  // in creation order
  auto firstWithCount = [&](FileNumber n, size_t count) -> Candidate* {
    auto it = candidatesOfFile.find(n);
    if (it == candidatesOfFile.end()) return nullptr;
    for (size_t c : it->second)
      if (candidates[c].suitWordCount == count) return &candidates[c];
    return nullptr;
  };

  const size_t k = q.size();
  for (size_t i = 1; i < k; ++i) {
    if (run.cancelled()) return;
    const WordLine* line = index.lineOf(q[i - 1]);
    if (!line) continue;
    for (FileNumber n : line->files) {
      if (run.cancelled()) return;
      if (!index.isLiveFile(n)) continue;
      if (i == 1) {
        candidatesOfFile[n].push_back(candidates.size());
        candidates.push_back({line->word, 1});
      } else if (Candidate* c = firstWithCount(n, i - 1)) {
        c->words += "     ";
        c->words += line->word;
        c->suitWordCount = i;
      }
    }
  }

  RowOfFile rowOfFile(index);
  const bool completed = forEachPrefixLine(run, index, q[k - 1], [&](const WordLine& line) {
    for (FileNumber n : line.files) {
      if (run.cancelled()) return false;
      if (!index.isLiveFile(n)) continue;
      if (auto listed = rowOfFile.find(n)) {
        appendWord(run, *listed, line.word);
        continue;
      }
      const Candidate* c = firstWithCount(n, k - 1);
      if (!c) continue;
      const int64_t row = appendContentRow(run, index, n, c->words + "    " + line.word, filter);
      if (row >= 0) rowOfFile.set(n, static_cast<size_t>(row));
    }
    return true;
  });
  if (completed && !run.cancelled()) run.events().setWordColumn(run.count() > 0 ? 1 : 0);
}

}  // namespace

void SearchText(SearchRun& run, const WordIndex& index, const std::atomic<bool>& indexCheckDone) {
  const std::vector<std::string> words = contentQueryWords(run.query());
  if (words.empty() || run.cancelled()) return;
  auto lock = index.readLock();
  if (index.fileCount() == 0) return;
  const bool filter = indexCheckDone.load();
  if (words.size() == 1) singleWord(run, index, words[0], filter);
  else multiWord(run, index, words, filter);
}

}  // namespace morvane
