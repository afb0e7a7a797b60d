#include "index/Tokenizer.h"

#include "index/DistinctWords.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace morvane {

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
  return GetHashedDistinctWords(text, control).words;
}

HashedWords GetHashedDistinctWords(std::string_view text, const TokenizeControl& control) {
  DistinctWords out;
  // About one new word in 64 bytes of source or prose; larger texts grow the set as they go.
  out.reserve(std::min(text.size() / 64, size_t{1} << 14));
  if (!control.cancel && !control.speed) {
    forEachWord(text, [&](std::string_view w) { out.add(w); });
    return out.takeHashed();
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
  return out.takeHashed();
}

}  // namespace morvane
