#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The distinct words of a text in order of first occurrence, with an open-addressing set of
// their positions beside them (32 hash bits above position + 1 in each slot), so that a word
// already seen costs one probe and no allocation.
class DistinctWords {
public:
  void add(std::string_view w) {
    if ((words_.size() + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    const uint32_t h = hashOf(w);
    size_t s = h & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask) {
      const uint64_t v = slots_[s];
      if (static_cast<uint32_t>(v >> 32) == h && words_[static_cast<uint32_t>(v) - 1] == w) return;
    }
    words_.emplace_back(w);
    slots_[s] = (static_cast<uint64_t>(h) << 32) | static_cast<uint32_t>(words_.size());
  }
  std::vector<std::string> take() { return std::move(words_); }

private:
  static uint32_t hashOf(std::string_view w) {
    const size_t h = std::hash<std::string_view>{}(w);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  void grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (uint64_t v : old) {
      if (v == 0) continue;
      size_t s = (v >> 32) & mask;
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = v;
    }
  }

  std::vector<std::string> words_;
  std::vector<uint64_t> slots_;
};

}  // namespace morvane
