#pragma once

#include "index/UnicodeWords.h"

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace morvane {

// The word rule, one for every place that cuts text into words (the builder, the start-up
// check, change maintenance, the content query, the match while indexing, the text-location
// view):
// - A word is a maximal run of letters of any script and decimal digits; combining marks (and
//   the zero-width joiners) after a letter or digit stay inside it. Everything else separates
//   words: blanks, punctuation, symbols, emoji, ill-formed UTF-8.
// - It is kept case-folded (full folding: "Straße" is "strasse") and without diacritics
//   (canonical decomposition, the combining marks that are diacritics dropped, composition
//   again: "Résumé" is "resume"), so that a query with or without accents finds both. Marks
//   that are not diacritics, such as the vowel signs of Indic scripts, stay.
// - Han, Hiragana, Katakana and Hangul characters form runs of their own inside a run of
//   letters; such a run gives its overlapping two-character words ("全文搜索" is "全文", "文搜",
//   "搜索"), a run of one character is itself.
// ASCII letters and digits cost one table lookup per byte; runs with other bytes go to ICU.
// On text of ASCII letters only, the words are those of the old letters-only rule.

// Lets a long tokenisation inside the builder be stopped and slowed down while it runs. Both
// pointers may be null (no cancel, full speed). The values are re-read as the text is walked,
// so a change acts on the running call.
struct TokenizeControl {
  // Set: stop and return the words found so far (checked before each word).
  const std::atomic<bool>* cancel = nullptr;
  // 0: sleep 1 ms for every 100 bytes walked (the first included); 1: for every 1000;
  // 2 (or any other value): never.
  const std::atomic<int>* speed = nullptr;
};

// Each word once, in the order of its first occurrence.
std::vector<std::string> GetDistinctWords(std::string_view text, const TokenizeControl& control = {});
// The same, with the wordHash of each word (the builder's read-ahead hands both to the entry).
struct HashedWords;
HashedWords GetHashedDistinctWords(std::string_view text, const TokenizeControl& control = {});

// Every word in order, repeats included.
std::vector<std::string> GetAllWords(std::string_view text);

// Calls `onWord(std::string_view word)` for every word in order; the view is valid only during
// the call. No allocation beyond reusable buffers.
template <class Emit>
void forEachWord(std::string_view text, Emit&& onWord);

// Calls `onWord(std::string_view word, size_t begin, size_t end)` for every word in order, with
// the bytes [begin, end) of `text` it was read from (for the two-character words of a CJK run,
// the two characters; the whole run in the rare case that composition joined characters).
template <class Emit>
void forEachWordAt(std::string_view text, Emit&& onWord);

// The same, asking `stop(size_t begin)` before each run of letters; true ends the walk.
// Returns false when stopped.
template <class Emit, class Stop>
bool walkWords(std::string_view text, Emit&& onWord, Stop&& stop);

// Length of a stored word in characters (code points of its UTF-8).
size_t wordLength(std::string_view word);

// Bucket of a word of `length` characters: min(length, 20); 0 for the empty word.
inline int bucketOfLength(size_t length) { return length >= 20 ? 20 : static_cast<int>(length); }
inline int bucketOfWord(std::string_view word) { return bucketOfLength(wordLength(word)); }

namespace detail {
// Marks a byte that needs the Unicode walk.
inline constexpr unsigned char kNotAscii = 1;
constexpr std::array<unsigned char, 256> makeWordByteTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 'a');
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 0x80; c <= 0xFF; ++c) t[c] = kNotAscii;
  return t;
}
// The folded byte of each ASCII letter or digit, kNotAscii for bytes of 0x80 and more, 0 for
// the ASCII bytes that separate words.
inline constexpr std::array<unsigned char, 256> kWordByte = makeWordByteTable();
}  // namespace detail

template <class Emit, class Stop>
bool walkWords(std::string_view text, Emit&& onWord, Stop&& stop) {
  const auto* const s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  std::string word;
  UnicodeWords unicode;
  size_t i = 0;
  while (i < size) {
    while (i < size && detail::kWordByte[s[i]] == 0) ++i;
    if (i == size) break;
    const size_t start = i;
    if (stop(start)) return false;
    while (i < size && detail::kWordByte[s[i]] > detail::kNotAscii) ++i;
    if (i < size && detail::kWordByte[s[i]] == detail::kNotAscii) {
      using Context = std::pair<std::remove_reference_t<Emit>*, std::remove_reference_t<Stop>*>;
      Context context{&onWord, &stop};
      i = unicode.walk(
          text, start, i, &context,
          [](void* c, std::string_view w, size_t b, size_t e) { (*static_cast<Context*>(c)->first)(w, b, e); },
          [](void* c, size_t b) -> bool { return (*static_cast<Context*>(c)->second)(b); });
      if (i == std::string_view::npos) return false;
      continue;
    }
    word.resize(i - start);
    for (size_t k = 0; k < word.size(); ++k) word[k] = static_cast<char>(detail::kWordByte[s[start + k]]);
    onWord(std::string_view(word), start, i);
  }
  return true;
}

template <class Emit>
void forEachWordAt(std::string_view text, Emit&& onWord) {
  walkWords(text, onWord, [](size_t) { return false; });
}

template <class Emit>
void forEachWord(std::string_view text, Emit&& onWord) {
  forEachWordAt(text, [&](std::string_view w, size_t, size_t) { onWord(w); });
}

}  // namespace morvane
