#include "index/WordBucket.h"

#include <algorithm>
#include <bit>

namespace morvane {
namespace {

// A slot holds 32 bits of the word's hash (its home slot and a check that spares most
// comparisons) above the line number + 1.
uint64_t slotOf(uint32_t hash, uint32_t lineNumber) {
  return (static_cast<uint64_t>(hash) << 32) | (lineNumber + 1u);
}
uint32_t hashOfSlot(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
uint32_t lineOfSlot(uint64_t slot) { return static_cast<uint32_t>(slot) - 1u; }

bool startsWith(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && word.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::optional<uint32_t> WordBucket::find(std::string_view word, uint32_t h) const {
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  for (size_t s = h & mask;; s = (s + 1) & mask) {
    const uint64_t v = slots_[s];
    if (v == 0) return std::nullopt;
    if (hashOfSlot(v) == h && lines_[lineOfSlot(v)].word == word) return lineOfSlot(v);
  }
}

uint32_t WordBucket::prefetchLine(uint32_t h) const {
  if (slots_.empty()) return UINT32_MAX;
  const size_t mask = slots_.size() - 1;
  for (size_t s = h & mask;; s = (s + 1) & mask) {
    const uint64_t v = slots_[s];
    if (v == 0) return UINT32_MAX;
    if (hashOfSlot(v) == h) {
      const WordLine& line = lines_[lineOfSlot(v)];
      __builtin_prefetch(&line);
      // A line may straddle two cache lines; its file numbers are the part read last.
      __builtin_prefetch(&line.files);
      return lineOfSlot(v);
    }
  }
}

void WordBucket::growHash() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint64_t v : old) {
    if (v == 0) continue;
    size_t s = hashOfSlot(v) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
}

void WordBucket::hashInsert(uint32_t lineNumber, uint32_t h) {
  if ((liveWords_ + 1) * 2 > slots_.size()) growHash();
  const size_t mask = slots_.size() - 1;
  size_t s = h & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = slotOf(h, lineNumber);
  ++liveWords_;
}

// Backward-shift deletion keeps every probe chain unbroken without tombstones.
void WordBucket::hashErase(uint32_t lineNumber) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  const uint64_t target = slotOf(wordHash(lines_[lineNumber].word), lineNumber);
  size_t s = hashOfSlot(target) & mask;
  while (slots_[s] != target) {
    if (slots_[s] == 0) return;
    s = (s + 1) & mask;
  }
  slots_[s] = 0;
  --liveWords_;
  for (size_t next = (s + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
    const size_t home = hashOfSlot(slots_[next]) & mask;
    // Move the entry back into the hole when its home does not lie in (s, next].
    const bool between = s < next ? (home > s && home <= next) : (home > s || home <= next);
    if (!between) {
      slots_[s] = slots_[next];
      slots_[next] = 0;
      s = next;
    }
  }
}

bool WordBucket::byWord(uint32_t a, uint32_t b) const {
  int c = lines_[a].word.compare(lines_[b].word);
  return c < 0 || (c == 0 && a < b);
}

void WordBucket::mergeRuns() {
  const auto less = [this](uint32_t a, uint32_t b) { return byWord(a, b); };
  std::vector<uint32_t> tail;
  tail.reserve(lines_.size() - sortedUpTo_);
  for (auto i = sortedUpTo_; i < lines_.size(); ++i) tail.push_back(i);
  std::sort(tail.begin(), tail.end(), less);
  std::vector<uint32_t> merged;
  merged.reserve(sorted_.size() + tail.size());
  std::merge(sorted_.begin(), sorted_.end(), tail.begin(), tail.end(), std::back_inserter(merged),
             less);
  sorted_ = std::move(merged);
  sortedUpTo_ = static_cast<uint32_t>(lines_.size());
}

uint32_t WordBucket::appendLine(WordLine line, uint32_t hash) {
  const auto n = static_cast<uint32_t>(lines_.size());
  lines_.push_back(std::move(line));
  if (!lines_[n].empty()) hashInsert(n, hash);
  // A build appends hundreds of thousands of words; keeping each in order as it comes costs
  // a binary search over scattered words per append and a full merge every few thousand.
  // The unsorted tail is scanned by prefix queries instead, and merged once it passes an
  // eighth of the sorted part, so that every line is merged only a few times.
  if (lines_.size() - sortedUpTo_ > 1024 + sorted_.size() / 8) mergeRuns();
  return n;
}

void WordBucket::finishLoading() {
  if (sortedUpTo_ < lines_.size()) mergeRuns();
}

uint32_t WordBucket::addFile(std::string_view word, uint32_t hash, FileNumber file) {
  if (auto i = find(word, hash)) {
    WordLine& line = lines_[*i];
    if (file > line.maxFile || std::find(line.files.begin(), line.files.end(), file) == line.files.end()) {
      line.files.push_back(file);
      line.maxFile = std::max(line.maxFile, file);
    }
    return *i;
  }
  return appendLine(WordLine{std::string(word), {file}, file}, hash);
}

bool WordBucket::removeFile(uint32_t i, FileNumber file) {
  if (i >= lines_.size()) return false;
  auto& files = lines_[i].files;
  auto it = std::find(files.begin(), files.end(), file);
  if (it == files.end()) return false;
  if (files.size() == 1) hashErase(i);
  files.erase(it);
  if (files.empty()) files.shrink_to_fit();
  return true;
}

bool WordBucket::appendLoaded(WordLine line) {
  if (!line.empty() && find(line.word)) return false;
  line.maxFile = line.files.empty() ? 0 : *std::max_element(line.files.begin(), line.files.end());
  const auto n = static_cast<uint32_t>(lines_.size());
  lines_.push_back(std::move(line));
  if (!lines_[n].empty()) hashInsert(n, wordHash(lines_[n].word));
  return true;
}

std::vector<uint32_t> WordBucket::prefixLines(std::string_view prefix) const {
  std::vector<uint32_t> out = prefixLinesWithEmpty(prefix);
  std::erase_if(out, [&](uint32_t i) { return lines_[i].empty(); });
  return out;
}

std::vector<uint32_t> WordBucket::prefixLinesWithEmpty(std::string_view prefix) const {
  auto lo = std::partition_point(sorted_.begin(), sorted_.end(), [&](uint32_t i) {
    return std::string_view(lines_[i].word) < prefix;
  });
  auto hi = std::partition_point(lo, sorted_.end(), [&](uint32_t i) {
    return std::string_view(lines_[i].word).substr(0, prefix.size()) <= prefix;
  });
  std::vector<uint32_t> out;
  const auto found = static_cast<size_t>(hi - lo);
  if (found > sortedUpTo_ / 64) {
    // A short prefix finds a good part of the bucket: a bit per line puts them in order in
    // one pass, where a sort would cost log n per line.
    std::vector<uint64_t> bits((sortedUpTo_ + 63) / 64, 0);
    for (auto it = lo; it != hi; ++it) bits[*it / 64] |= uint64_t{1} << (*it % 64);
    out.reserve(found);
    for (size_t w = 0; w < bits.size(); ++w)
      for (uint64_t b = bits[w]; b; b &= b - 1) out.push_back(static_cast<uint32_t>(w * 64 + std::countr_zero(b)));
  } else {
    out.assign(lo, hi);
    std::sort(out.begin(), out.end());
  }
  for (uint32_t i = sortedUpTo_; i < lines_.size(); ++i)
    if (startsWith(lines_[i].word, prefix)) out.push_back(i);
  return out;
}

std::vector<uint32_t> WordBucket::containingLines(std::string_view part) const {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].empty() && lines_[i].word.find(part) != std::string::npos) out.push_back(i);
  return out;
}

size_t WordBucket::memoryBytes() const {
  size_t bytes = sizeof(*this) + lines_.capacity() * sizeof(WordLine) +
                 slots_.capacity() * sizeof(uint64_t) +
                 sorted_.capacity() * sizeof(uint32_t);
  for (const auto& l : lines_) {
    if (l.word.capacity() > 15) bytes += l.word.capacity() + 1;
    bytes += l.files.capacity() * sizeof(FileNumber);
  }
  return bytes;
}

}  // namespace morvane
