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

size_t wordLength(std::string_view word) {
  // Every byte but the continuation bytes of UTF-8 starts a character.
  return static_cast<size_t>(std::count_if(word.begin(), word.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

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
  // Cancel and speed are looked at before each word: the sleeps owed for the bytes walked since
  // the last word are taken at once.
  size_t nextSleepAt = 0;
  walkWords(
      text, [&](std::string_view w, size_t, size_t) { out.add(w); },
      [&](size_t at) {
        if (control.cancel && control.cancel->load(std::memory_order_relaxed)) return true;
        const int speed = control.speed ? control.speed->load(std::memory_order_relaxed) : 2;
        const size_t step = speed == 0 ? 100 : speed == 1 ? 1000 : 0;
        if (step == 0) {
          nextSleepAt = at;
        } else if (at >= nextSleepAt) {
          const size_t owed = (at - nextSleepAt) / step + 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(owed));
          nextSleepAt += owed * step;
        }
        return false;
      });
  return out.take();
}

}  // namespace morvane
