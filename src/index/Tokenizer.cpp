#include "index/Tokenizer.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <unordered_set>

namespace morvane {

namespace {

// Distinct words collected in a deque so that the set's views stay valid while it grows.
class DistinctCollector {
public:
  void add(std::string_view w) {
    if (seen_.find(w) != seen_.end()) return;
    words_.emplace_back(w);
    seen_.insert(std::string_view(words_.back()));
  }
  std::vector<std::string> take() {
    seen_.clear();
    return {std::make_move_iterator(words_.begin()), std::make_move_iterator(words_.end())};
  }

private:
  std::deque<std::string> words_;
  std::unordered_set<std::string_view> seen_;
};

}  // namespace

std::vector<std::string> GetAllWords(std::string_view text) {
  std::vector<std::string> words;
  forEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

std::vector<std::string> GetDistinctWords(std::string_view text, const TokenizeControl& control) {
  DistinctCollector out;
  if (!control.cancel && !control.speed) {
    forEachWord(text, [&](std::string_view w) { out.add(w); });
    return out.take();
  }
  // Walk in blocks of 100 bytes: cancel and speed are looked at before each block, and a word
  // that spans a block boundary is carried over in `word`.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  std::string word;
  word.reserve(64);
  bool cancelled = false;
  for (size_t block = 0; block < size; block += 100) {
    if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      break;
    }
    const int speed = control.speed ? control.speed->load(std::memory_order_relaxed) : 2;
    if (speed == 0 || (speed == 1 && block % 1000 == 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const size_t blockEnd = std::min(size, block + 100);
    for (size_t i = block; i < blockEnd; ++i) {
      unsigned char c = detail::kLetterLower[p[i]];
      if (c) {
        word.push_back(static_cast<char>(c));
      } else if (!word.empty()) {
        out.add(word);
        word.clear();
      }
    }
  }
  // A cancelled walk drops the run it was in, as the walk never reached the byte that closes it.
  if (!cancelled && !word.empty()) out.add(word);
  return out.take();
}

}  // namespace morvane
