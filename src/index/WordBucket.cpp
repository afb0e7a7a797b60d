#include "index/WordBucket.h"

#include <algorithm>
#include <functional>

namespace morvane {
namespace {

size_t hashWord(std::string_view w) { return std::hash<std::string_view>{}(w); }

bool startsWith(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && word.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::optional<uint32_t> WordBucket::find(std::string_view word) const {
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  for (size_t s = hashWord(word) & mask;; s = (s + 1) & mask) {
    uint32_t v = slots_[s];
    if (v == 0) return std::nullopt;
    if (lines_[v - 1].word == word) return v - 1;
  }
}

void WordBucket::growHash() {
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t v : old) {
    if (v == 0) continue;
    size_t s = hashWord(lines_[v - 1].word) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
}

void WordBucket::hashInsert(uint32_t lineNumber) {
  if ((liveWords_ + 1) * 2 > slots_.size()) growHash();
  const size_t mask = slots_.size() - 1;
  size_t s = hashWord(lines_[lineNumber].word) & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = lineNumber + 1;
  ++liveWords_;
}

// Backward-shift deletion keeps every probe chain unbroken without tombstones.
void WordBucket::hashErase(uint32_t lineNumber) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  size_t s = hashWord(lines_[lineNumber].word) & mask;
  while (slots_[s] != lineNumber + 1) {
    if (slots_[s] == 0) return;
    s = (s + 1) & mask;
  }
  slots_[s] = 0;
  --liveWords_;
  for (size_t next = (s + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
    size_t home = hashWord(lines_[slots_[next] - 1].word) & mask;
    // Move the entry back into the hole when its home does not lie in (s, next].
    bool between = s < next ? (home > s && home <= next) : (home > s || home <= next);
    if (!between) {
      slots_[s] = slots_[next];
      slots_[next] = 0;
      s = next;
    }
  }
}

void WordBucket::mergeSortedTail() {
  const uint32_t total = static_cast<uint32_t>(lines_.size());
  const auto byWord = [this](uint32_t a, uint32_t b) {
    int c = lines_[a].word.compare(lines_[b].word);
    return c < 0 || (c == 0 && a < b);
  };
  const size_t old = sorted_.size();
  for (uint32_t i = sortedUpTo_; i < total; ++i) sorted_.push_back(i);
  std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(old), sorted_.end(), byWord);
  std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(old),
                     sorted_.end(), byWord);
  sortedUpTo_ = total;
}

uint32_t WordBucket::appendLine(WordLine line) {
  const uint32_t n = static_cast<uint32_t>(lines_.size());
  lines_.push_back(std::move(line));
  if (!lines_[n].empty()) hashInsert(n);
  // The tail is scanned by every prefix query; merging it in when it passes 256 lines plus a
  // thirty-second of the sorted part keeps queries short at an amortised cost per append.
  if (lines_.size() - sortedUpTo_ > 256 + sorted_.size() / 32) mergeSortedTail();
  return n;
}

uint32_t WordBucket::addFile(std::string_view word, FileNumber file) {
  if (auto i = find(word)) {
    auto& files = lines_[*i].files;
    if (files.empty() || files.back() != file) files.push_back(file);
    return *i;
  }
  return appendLine(WordLine{std::string(word), {file}});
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
  appendLine(std::move(line));
  return true;
}

std::vector<uint32_t> WordBucket::prefixLines(std::string_view prefix) const {
  std::vector<uint32_t> out;
  auto lo = std::partition_point(sorted_.begin(), sorted_.end(), [&](uint32_t i) {
    return std::string_view(lines_[i].word) < prefix;
  });
  auto hi = std::partition_point(lo, sorted_.end(), [&](uint32_t i) {
    return std::string_view(lines_[i].word).substr(0, prefix.size()) <= prefix;
  });
  for (auto it = lo; it != hi; ++it)
    if (!lines_[*it].empty()) out.push_back(*it);
  std::sort(out.begin(), out.end());
  for (uint32_t i = sortedUpTo_; i < lines_.size(); ++i)
    if (!lines_[i].empty() && startsWith(lines_[i].word, prefix)) out.push_back(i);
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
                 slots_.capacity() * sizeof(uint32_t) + sorted_.capacity() * sizeof(uint32_t);
  for (const auto& l : lines_) {
    if (l.word.capacity() > 15) bytes += l.word.capacity() + 1;
    bytes += l.files.capacity() * sizeof(FileNumber);
  }
  return bytes;
}

}  // namespace morvane
