#include "index/WordIndex.h"

#include "index/Tokenizer.h"
#include "index/WordHash.h"

#include <algorithm>

namespace morvane {

const WordLine* WordIndex::lineOf(std::string_view word) const {
  if (word.empty()) return nullptr;
  const WordBucket& b = bucket(bucketOfWord(word));
  auto i = b.find(word);
  return i ? &b.line(*i) : nullptr;
}

std::string_view WordIndex::filePath(FileNumber n) const {
  if (n == 0 || n > content_.files.size()) return kRemovedFile;
  return content_.files[n - 1];
}

FileIndexInfoRecord WordIndex::fileInfo(FileNumber n) const {
  if (n == 0 || n > content_.infos.size()) return {};
  return content_.infos[n - 1];
}

bool WordIndex::addFile(std::string_view word, FileNumber file, uint64_t inGeneration) {
  if (word.empty()) return false;
  auto lock = writeLock();
  if (!sameGeneration(inGeneration)) return false;
  enterWord(word, file);
  return true;
}

void WordIndex::enterWord(std::string_view word, FileNumber file) {
  if (!word.empty()) content_.buckets[static_cast<size_t>(bucketOfWord(word) - 1)].addFile(word, file);
}

size_t WordIndex::addFileWords(std::span<const std::string> words, FileNumber file,
                               const std::atomic<bool>* cancel, std::span<const uint32_t> hashes) {
  // Short enough that a search waits no longer than for a few hundred words.
  constexpr size_t kWordsPerHold = 512;
  // A word's entry misses the cache up to three times in tables much larger than it: its hash
  // slot, its line, the end of the line's file numbers. Each is prefetched some words ahead,
  // the slot first, so that the misses of several words overlap instead of coming one by one.
  constexpr size_t kSlotAhead = 12, kLineAhead = 8, kFilesAhead = 4;
  std::array<uint32_t, kWordsPerHold> hash{}, line{};
  std::array<uint8_t, kWordsPerHold> bucket{};
  const bool hashed = hashes.size() == words.size();
  size_t entered = 0;
  while (entered < words.size()) {
    const size_t begin = entered;
    const size_t n = std::min(words.size() - begin, kWordsPerHold);
    // Worked out before the lock is taken.
    for (size_t k = 0; k < n; ++k) {
      const std::string& w = words[begin + k];
      hash[k] = hashed ? hashes[begin + k] : wordHash(w);
      bucket[k] = static_cast<uint8_t>(bucketOfWord(w));
    }
    const auto at = [&](size_t k) -> WordBucket& { return content_.buckets[bucket[k] - 1u]; };
    auto lock = writeLock();
    // Step t prefetches word t's slot and enters word t - kSlotAhead.
    for (size_t t = 0; t < n + kSlotAhead; ++t) {
      if (t < n && bucket[t]) at(t).prefetchSlot(hash[t]);
      if (const size_t k = t - (kSlotAhead - kLineAhead); t >= kSlotAhead - kLineAhead && k < n)
        line[k] = bucket[k] ? at(k).prefetchLine(hash[k]) : UINT32_MAX;
      if (const size_t k = t - (kSlotAhead - kFilesAhead); t >= kSlotAhead - kFilesAhead && k < n && bucket[k])
        at(k).prefetchFiles(line[k]);
      if (t < kSlotAhead) continue;
      const size_t k = t - kSlotAhead;
      if (cancel && cancel->load(std::memory_order_relaxed)) return entered;
      if (bucket[k]) at(k).addFile(words[begin + k], hash[k], file);
      ++entered;
    }
  }
  return entered;
}

bool WordIndex::removeFileFromLine(int b, uint32_t line, FileNumber file, uint64_t inGeneration) {
  if (b < 1 || b > kBucketCount) return false;
  auto lock = writeLock();
  if (!sameGeneration(inGeneration)) return false;
  return content_.buckets[static_cast<size_t>(b - 1)].removeFile(line, file);
}

FileNumber WordIndex::appendFileEntry(const std::string& path, FileIndexInfoRecord info,
                                      uint64_t* generationOut) {
  auto lock = writeLock();
  content_.files.push_back(path);
  content_.infos.resize(content_.files.size());
  content_.infos.back() = info;
  if (generationOut) *generationOut = generation_.load();
  return static_cast<FileNumber>(content_.files.size());
}

FileNumber WordIndex::appendFileWithWords(const std::string& path, FileIndexInfoRecord info,
                                          const std::vector<std::string>& words) {
  auto lock = writeLock();
  content_.files.push_back(path);
  content_.infos.resize(content_.files.size());
  content_.infos.back() = info;
  const auto n = static_cast<FileNumber>(content_.files.size());
  // The bucket is the length in characters, as everywhere else (not in bytes).
  for (const auto& w : words) enterWord(w, n);
  return n;
}

bool WordIndex::setFilePath(FileNumber n, const std::string& path, uint64_t inGeneration) {
  auto lock = writeLock();
  if (!sameGeneration(inGeneration) || n == 0 || n > content_.files.size()) return false;
  content_.files[n - 1] = path;
  return true;
}

bool WordIndex::setFileInfo(FileNumber n, FileIndexInfoRecord info, uint64_t inGeneration) {
  auto lock = writeLock();
  if (!sameGeneration(inGeneration) || n == 0 || n > content_.infos.size()) return false;
  content_.infos[n - 1] = info;
  return true;
}

void WordIndex::replaceContent(WordIndexContent content) {
  content.infos.resize(content.files.size());
  auto lock = writeLock();
  std::swap(content_, content);
  generation_.fetch_add(1);
  lock.unlock();
  // The old content is freed here, outside the lock.
}

WordIndex::Stats WordIndex::stats() const {
  auto lock = readLock();
  Stats s;
  s.files = content_.files.size();
  s.memoryBytes = sizeof(*this) + content_.files.capacity() * sizeof(std::string) +
                  content_.infos.capacity() * sizeof(FileIndexInfoRecord);
  for (const auto& f : content_.files) {
    if (f == kRemovedFile) ++s.removedFiles;
    if (f.capacity() > 15) s.memoryBytes += f.capacity() + 1;
  }
  for (size_t b = 0; b < kBucketCount; ++b) {
    const auto& bucket = content_.buckets[b];
    s.linesPerBucket[b] = bucket.size();
    for (const auto& line : bucket.lines()) {
      if (line.empty()) continue;
      ++s.wordsPerBucket[b];
      s.postings += line.files.size();
    }
    s.memoryBytes += bucket.memoryBytes();
  }
  return s;
}

}  // namespace morvane
