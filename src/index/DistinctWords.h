#pragma once

#include "index/WordHash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The distinct words of a text with the wordHash of each, so that the word entry does not hash
// them again.
struct HashedWords {
  std::vector<std::string> words;
  std::vector<uint32_t> hashes;  // hashes[i] = wordHash(words[i])
};

// The distinct words of a text in order of first occurrence, with an open-addressing set of
// their positions beside them (32 hash bits above position + 1 in each slot), so that a word
// already seen costs one probe and no allocation.
class DistinctWords {
public:
  // Sizes the set for about `words` distinct words, so that a large text is not rehashed
  // as it grows.
  void reserve(size_t words) {
    size_t slots = 256;
    while (slots < words * 2) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
  }
  void add(std::string_view w) {
    if ((words_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 256 : slots_.size() * 2);
    const size_t mask = slots_.size() - 1;
    const uint32_t h = wordHash(w);
    size_t s = h & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask) {
      const uint64_t v = slots_[s];
      if (static_cast<uint32_t>(v >> 32) == h && words_[static_cast<uint32_t>(v) - 1] == w) return;
    }
    words_.emplace_back(w);
    hashes_.push_back(h);
    slots_[s] = (static_cast<uint64_t>(h) << 32) | static_cast<uint32_t>(words_.size());
  }
  std::vector<std::string> take() { return std::move(words_); }
  HashedWords takeHashed() { return {std::move(words_), std::move(hashes_)}; }

private:
  void rehash(size_t size) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(size, 0);
    const size_t mask = slots_.size() - 1;
    for (uint64_t v : old) {
      if (v == 0) continue;
      size_t s = (v >> 32) & mask;
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = v;
    }
  }

  std::vector<std::string> words_;
  std::vector<uint32_t> hashes_;
  std::vector<uint64_t> slots_;
};

}  // namespace morvane
