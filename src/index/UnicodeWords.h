#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The part of the word rule (index/Tokenizer.h) that needs more than a byte table: runs that
// hold a byte of 0x80 or more. Trusts nothing in the text: ill-formed UTF-8 separates words.
// Keeps its buffers between calls, so one object serves a whole text without allocating per
// word; not thread-safe.
class UnicodeWords {
public:
  // Gets each word: its folded form (valid only during the call) and the bytes [begin, end)
  // of the text it was read from.
  using Emit = void (*)(void* context, std::string_view word, size_t begin, size_t end);
  // Asked before each new run at `begin`; true stops the walk.
  using Stop = bool (*)(void* context, size_t begin);

  // Walks from `runStart`, where ASCII letters and digits run up to `pos`, the first byte of 0x80
  // or more, through every run until an ASCII byte that separates words or the end of the text.
  // Returns the position of that byte (or the size), or std::string_view::npos when `stop` said
  // so.
  size_t walk(std::string_view text, size_t runStart, size_t pos, void* context, Emit onWord, Stop stop);

private:
  struct Unit {
    char32_t c;
    size_t begin;       // byte offset in the text
    bool cjk;           // Han, Hiragana, Katakana or Hangul, or a mark or joiner on one
    bool attached;      // a combining mark or joiner, part of the character before it
  };
  struct Cluster {
    size_t first, last;  // UTF-16 units in the composed text
    size_t begin, end;   // bytes in the text
  };
  void flush(size_t runEnd, void* context, Emit onWord);
  void foldLetters(size_t from, size_t to, std::string& out);
  void emitCjk(size_t from, size_t to, size_t end, void* context, Emit onWord);

  std::string_view text_;
  std::vector<Unit> run_;
  std::vector<Cluster> clusters_;
  std::u16string a_, b_, c_;
  std::string word_;
};

}  // namespace morvane
