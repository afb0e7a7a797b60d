#pragma once

#include "index/WordBucket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

inline constexpr int kBucketCount = 20;
// The file-list entry of a file that was removed from the index; its number stays taken.
inline constexpr std::string_view kRemovedFile = "@@@";

// Size and last-write time of an indexed file, memory only. -1 in both until the start-up
// check has filled them (IndexCheckDone).
struct FileIndexInfoRecord {
  int64_t fileSize = -1;
  int32_t fileDate = -1;
};

// Everything the index holds, as built off to the side (loader, tests) and swapped in.
struct WordIndexContent {
  std::array<WordBucket, kBucketCount> buckets;  // buckets[b - 1] is bucket b
  std::vector<std::string> files;                // IndexFileList: files[n - 1] is file n
  std::vector<FileIndexInfoRecord> infos;        // IndexFileInfoArr, one per file
};

// The word index in memory: the 20 buckets, IndexFileList and IndexFileInfoArr, guarded by
// IndexLock, plus SaveLock for writing them out.
//
// Locking contract:
// - Query functions (`bucket`, `lineOf`, `prefixLines`, `filePath`, ...) do not lock: the caller
//   holds readLock() (or writeLock()) for as long as it uses what they return. A search takes
//   readLock() once for its whole run, as it did with IndexLock, and several searches can run
//   at once.
// - Change functions (`addFile`, `appendFileEntry`, `removeFileFromLine`, ...) take the lock
//   themselves around their single change, so that searches interleave with a running build.
//   Never call them while holding readLock() or writeLock(): that deadlocks.
class WordIndex {
public:
  WordIndex() = default;
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // IndexLock.
  std::shared_lock<std::shared_mutex> readLock() const { return std::shared_lock(indexLock_); }
  std::unique_lock<std::shared_mutex> writeLock() { return std::unique_lock(indexLock_); }
  // SaveLock: held while the stored form is written.
  std::mutex& saveLock() { return saveLock_; }

  // ---- queries (caller holds readLock()) ----
  // b in 1..20.
  const WordBucket& bucket(int b) const { return content_.buckets[static_cast<size_t>(b - 1)]; }
  // The live line of `word` in its bucket, or nullptr.
  const WordLine* lineOf(std::string_view word) const;
  // Live lines of bucket b whose word begins with / contains `q`, in line order.
  std::vector<uint32_t> prefixLines(int b, std::string_view q) const { return bucket(b).prefixLines(q); }
  std::vector<uint32_t> containingLines(int b, std::string_view q) const {
    return bucket(b).containingLines(q);
  }
  size_t fileCount() const { return content_.files.size(); }
  // Path of file n (1-based); "@@@" for a removed file and for a number outside the list.
  std::string_view filePath(FileNumber n) const;
  // False for removed files and numbers outside the list: readers drop such numbers.
  bool isLiveFile(FileNumber n) const { return filePath(n) != kRemovedFile; }
  FileIndexInfoRecord fileInfo(FileNumber n) const;
  const std::vector<std::string>& files() const { return content_.files; }

  // ---- changes (each takes writeLock() itself) ----
  // Each change that names a file number or a line can be tied to the generation in which
  // that number or line was learnt (`inGeneration`): when the index has been replaced since,
  // the change is dropped and the function returns false, so that work begun before a new
  // build never writes into it. kAnyGeneration: no such tie.
  static constexpr uint64_t kAnyGeneration = UINT64_MAX;

  // Enters `file` under `word` (see WordBucket::addFile). Empty words are ignored.
  bool addFile(std::string_view word, FileNumber file, uint64_t inGeneration = kAnyGeneration);
  // Enters each of `words` under `file` (see addFile), a run of words per IndexLock hold
  // rather than one, and stops before a word once `cancel` is set. Returns how many words
  // were entered. `hashes`, when given, holds the wordHash of each word.
  size_t addFileWords(std::span<const std::string> words, FileNumber file,
                      const std::atomic<bool>* cancel = nullptr, std::span<const uint32_t> hashes = {});
  // Removes `file` from line `line` of bucket b.
  bool removeFileFromLine(int b, uint32_t line, FileNumber file,
                          uint64_t inGeneration = kAnyGeneration);
  // Appends a file to IndexFileList; returns its number, and the generation it belongs to in
  // `generationOut` when given.
  FileNumber appendFileEntry(const std::string& path, FileIndexInfoRecord info,
                             uint64_t* generationOut = nullptr);
  // Appends a file and enters each of `words` under its number in one IndexLock hold, so that
  // no save copies the file without its words. Returns its number.
  FileNumber appendFileWithWords(const std::string& path, FileIndexInfoRecord info,
                                 const std::vector<std::string>& words);
  // Replaces the path of file n ("@@@" to remove it). False when n is not in the list.
  bool setFilePath(FileNumber n, const std::string& path, uint64_t inGeneration = kAnyGeneration);
  bool setFileInfo(FileNumber n, FileIndexInfoRecord info, uint64_t inGeneration = kAnyGeneration);
  // Replaces everything (a load, or an empty index for a new build).
  void replaceContent(WordIndexContent content);
  void clear() { replaceContent(WordIndexContent{}); }
  // Counts replaceContent calls, so that a writer can tell that the file numbers on disk no
  // longer mean what they mean in memory.
  uint64_t generation() const { return generation_.load(); }

  // ---- statistics (take readLock() themselves) ----
  struct Stats {
    size_t files = 0, removedFiles = 0;
    std::array<size_t, kBucketCount> wordsPerBucket{};  // live lines
    std::array<size_t, kBucketCount> linesPerBucket{};  // with empty lines
    size_t postings = 0;      // file numbers in live lines
    size_t memoryBytes = 0;   // held by the containers, without the allocator's own overhead
  };
  Stats stats() const;

private:
  mutable std::shared_mutex indexLock_;
  std::mutex saveLock_;
  // Caller holds writeLock().
  void enterWord(std::string_view word, FileNumber file);
  bool sameGeneration(uint64_t inGeneration) const {
    return inGeneration == kAnyGeneration || inGeneration == generation_.load();
  }

  WordIndexContent content_;
  std::atomic<uint64_t> generation_{0};
};

}  // namespace morvane
