#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A word is a maximal run of ASCII letters, lower-cased (ASCII only). Every other byte (digits,
// punctuation, blanks and every byte of a multi-byte UTF-8 character) separates words, so the
// index never holds anything but the 26 letters.

// Lets a long tokenisation inside the builder be stopped and slowed down while it runs. Both
// pointers may be null (no cancel, full speed). The values are re-read as the text is walked,
// so a change acts on the running call.
struct TokenizeControl {
  // Set: stop and return the words found so far (checked before each block of 100 bytes).
  const std::atomic<bool>* cancel = nullptr;
  // 0: sleep 1 ms before every 100th byte (the first included); 1: before every 1000th;
  // 2 (or any other value): never.
  const std::atomic<int>* speed = nullptr;
};

// Each word once, in the order of its first occurrence.
std::vector<std::string> GetDistinctWords(std::string_view text, const TokenizeControl& control = {});

// Every word in order, repeats included.
std::vector<std::string> GetAllWords(std::string_view text);

// Calls `emit(std::string_view word)` for every word in order; the view is valid only during
// the call. No allocation beyond one reusable buffer.
template <class Emit>
void forEachWord(std::string_view text, Emit&& emit);

// Bucket of a word of `length` letters: min(length, 20); 0 for the empty word.
inline int bucketOfLength(size_t length) { return length >= 20 ? 20 : static_cast<int>(length); }

namespace detail {
constexpr std::array<unsigned char, 256> makeLetterTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 'a');
  return t;
}
// Lower-case letter for each ASCII letter byte, 0 for every other byte.
inline constexpr std::array<unsigned char, 256> kLetterLower = makeLetterTable();
}  // namespace detail

template <class Emit>
void forEachWord(std::string_view text, Emit&& emit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  std::string word;
  word.reserve(64);
  while (p != end) {
    unsigned char c = detail::kLetterLower[*p++];
    if (c) {
      word.push_back(static_cast<char>(c));
    } else if (!word.empty()) {
      emit(std::string_view(word));
      word.clear();
    }
  }
  if (!word.empty()) emit(std::string_view(word));
}

}  // namespace morvane
