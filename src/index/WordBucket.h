#pragma once

#include "index/WordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// File number as stored in a line: 1 for the first file of the file list.
using FileNumber = uint32_t;

// One line of a bucket: a word and the files that hold it, in the order they were entered.
// A line without files is an empty line: it keeps its position, and keeps its word only as a
// sort key (it no longer belongs to that word; a word that comes back gets a new line).
struct WordLine {
  std::string word;
  std::vector<FileNumber> files;
  // No number of the line is above it, so a number above it can be appended without a scan
  // for a copy (a build enters rising numbers). Kept by WordBucket.
  FileNumber maxFile = 0;
  bool empty() const { return files.empty(); }
};

// The lines of one bucket with two lasting lookups beside them: a hash from word to its live
// line, and the line numbers sorted by word, so that "the line of w" and "the lines whose word
// begins with q" cost a hash probe and a binary search instead of a scan. Lines are only
// appended or changed in place; a line number never changes meaning.
//
// Not thread-safe: the owner (WordIndex) guards it with IndexLock.
class WordBucket {
public:
  size_t size() const { return lines_.size(); }
  const WordLine& line(size_t i) const { return lines_[i]; }
  const std::vector<WordLine>& lines() const { return lines_; }

  // The live line of `word`, if any. `hash` is wordHash(word), where the caller has it.
  std::optional<uint32_t> find(std::string_view word) const { return find(word, wordHash(word)); }
  std::optional<uint32_t> find(std::string_view word, uint32_t hash) const;

  // Appends `file` to the line of `word`, or appends a new line for it. A number the line
  // already holds is not entered again (a file entered by the change path while a build runs
  // and then by the build). Returns the line number.
  uint32_t addFile(std::string_view word, FileNumber file) { return addFile(word, wordHash(word), file); }
  uint32_t addFile(std::string_view word, uint32_t hash, FileNumber file);

  // Hints for a caller that enters many words: each loads what the next step of that word's
  // entry will touch into the cache, so that the misses of several words overlap. Only the
  // cache changes. The hash slot of a word:
  void prefetchSlot(uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  // The line the slot points to (once prefetchSlot has had time to act); returns its number,
  // or UINT32_MAX when the word has no line.
  uint32_t prefetchLine(uint32_t hash) const;
  // The end of that line's file numbers, where the next number goes.
  void prefetchFiles(uint32_t lineNumber) const {
    if (lineNumber < lines_.size()) {
      const auto& files = lines_[lineNumber].files;
      __builtin_prefetch(files.data() + files.size(), 1);
    }
  }
  // Removes `file` from line `i`; a line left without files becomes an empty line.
  // Returns true when the number was there.
  bool removeFile(uint32_t i, FileNumber file);

  // Appends a stored line as the loader read it. An empty line (no files) is kept as one; a
  // word that already has a live line is refused (the first line of a word wins). Loaded lines
  // are sorted for prefix queries in one go by finishLoading().
  bool appendLoaded(WordLine line);
  void finishLoading();

  // Calls fn(lineNumber, line) for every live line whose word begins with `prefix`, in line
  // order; fn returns false to stop. Returns false when stopped.
  template <class Fn>
  bool forEachPrefix(std::string_view prefix, Fn&& fn) const;
  // The line numbers of those lines, ascending.
  std::vector<uint32_t> prefixLines(std::string_view prefix) const;
  // The same with the emptied lines among them, for a caller that reads every line anyway:
  // only the lines a binary search compares are read here.
  std::vector<uint32_t> prefixLinesWithEmpty(std::string_view prefix) const;
  // Live lines whose word contains `part`, ascending.
  std::vector<uint32_t> containingLines(std::string_view part) const;

  // Bytes held, for statistics.
  size_t memoryBytes() const;

private:
  uint32_t appendLine(WordLine line, uint32_t hash);
  void hashInsert(uint32_t lineNumber, uint32_t hash);
  void hashErase(uint32_t lineNumber);
  void growHash();
  bool byWord(uint32_t a, uint32_t b) const;
  void mergeRuns();

  std::vector<WordLine> lines_;
  // Open addressing with linear probing; a slot holds 32 bits of the word's hash above the
  // line number + 1, so that probes and growth rarely touch the lines; 0 is free.
  std::vector<uint64_t> slots_;
  size_t liveWords_ = 0;
  // Line numbers [0, sortedUpTo_) ordered by word (ties by line number). Lines from
  // sortedUpTo_ on (appended since the last merge, or a load in progress) are unsorted.
  std::vector<uint32_t> sorted_;
  uint32_t sortedUpTo_ = 0;
};

template <class Fn>
bool WordBucket::forEachPrefix(std::string_view prefix, Fn&& fn) const {
  for (uint32_t i : prefixLines(prefix))
    if (!fn(i, lines_[i])) return false;
  return true;
}

}  // namespace morvane
