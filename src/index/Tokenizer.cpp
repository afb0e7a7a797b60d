#include "index/Tokenizer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace morvane {
namespace {

// The distinct words in order of first occurrence, with an open-addressing set of their
// positions beside them (32 hash bits above position + 1 in each slot), so that a word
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

}  // namespace

std::vector<std::string> GetAllWords(std::string_view text) {
  std::vector<std::string> words;
  forEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

std::vector<std::string> GetDistinctWords(std::string_view text, const TokenizeControl& control) {
  DistinctWords out;
  if (!control.cancel && !control.speed) {
    forEachWord(text, [&](std::string_view w) { out.add(w); });
    return out.take();
  }
  // Walk in blocks of 100 bytes: cancel and speed are looked at before each block. A run of
  // letters may span blocks; it is lower-cased when it ends.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  constexpr size_t kNoRun = SIZE_MAX;
  size_t runStart = kNoRun;
  std::string word;
  const auto emitRun = [&](size_t runEnd) {
    word.resize(runEnd - runStart);
    for (size_t i = 0; i < word.size(); ++i)
      word[i] = static_cast<char>(detail::kLetterLower[p[runStart + i]]);
    out.add(word);
    runStart = kNoRun;
  };
  for (size_t block = 0; block < size; block += 100) {
    // A cancelled walk drops the run it was in, as it never reached the byte that closes it.
    if (control.cancel && control.cancel->load(std::memory_order_relaxed)) return out.take();
    const int speed = control.speed ? control.speed->load(std::memory_order_relaxed) : 2;
    if (speed == 0 || (speed == 1 && block % 1000 == 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const size_t blockEnd = std::min(size, block + 100);
    for (size_t i = block; i < blockEnd; ++i) {
      if (detail::kLetterLower[p[i]]) {
        if (runStart == kNoRun) runStart = i;
      } else if (runStart != kNoRun) {
        emitRun(i);
      }
    }
  }
  if (runStart != kNoRun) emitRun(size);
  return out.take();
}

}  // namespace morvane
