#include "index/UnicodeWords.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>

namespace morvane {
namespace {

enum class Kind : uint8_t { Separator, Letter, Cjk, Mark, Joiner };

bool isCjkScript(UScriptCode s) {
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_HANGUL;
}

bool isMark(int8_t type) {
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

bool isAsciiWordByte(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

Kind kindOf(UChar32 c) {
  const int8_t type = u_charType(c);
  switch (type) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: {
      UErrorCode e = U_ZERO_ERROR;
      const UScriptCode s = uscript_getScript(c, &e);
      if (isCjkScript(s)) return Kind::Cjk;
      // Letters shared by scripts, such as the prolonged sound mark of katakana words, belong to
      // a CJK run when one of their scripts is CJK.
      if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED)
        for (UScriptCode k : {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_HANGUL})
          if (uscript_hasScript(c, k)) return Kind::Cjk;
      return Kind::Letter;
    }
    case U_DECIMAL_DIGIT_NUMBER:
      return Kind::Letter;
    default:
      if (isMark(type)) return Kind::Mark;
      return isJoiner(static_cast<char32_t>(c)) ? Kind::Joiner : Kind::Separator;
  }
}

// What the walk needs of each BMP character, looked up instead of asked from ICU each time: its
// kind, and for a "simple" one the one character it folds to. A letter or digit is simple when
// full case folding gives one BMP character that decomposition, the dropping of diacritics and
// composition leave alone, and that composes with nothing before it; a CJK character when
// composition leaves it alone. A run of simple characters needs no ICU call at all.
class CharTable {
public:
  CharTable() {
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&e);
    const auto inert = [&](const UNormalizer2* form, char16_t c) {
      UErrorCode err = U_ZERO_ERROR;
      return unorm2_quickCheck(form, &c, 1, &err) == UNORM_YES && unorm2_getCombiningClass(form, c) == 0;
    };
    for (uint32_t c = 0x80; c < 0x10000; ++c) {
      const Kind kind = U16_IS_SURROGATE(c) ? Kind::Separator : kindOf(static_cast<UChar32>(c));
      bool simple = false;
      char16_t folded = static_cast<char16_t>(c);
      if (kind == Kind::Letter) {
        char16_t in = static_cast<char16_t>(c), out[4];
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = u_strFoldCase(out, 4, &in, 1, U_FOLD_CASE_DEFAULT, &err);
        simple = U_SUCCESS(err) && n == 1 && !U16_IS_SURROGATE(out[0]) && inert(nfd, out[0]) &&
                 inert(nfc, out[0]);
        folded = out[0];
      } else if (kind == Kind::Cjk) {
        simple = inert(nfc, static_cast<char16_t>(c));
      }
      info_[c] = static_cast<uint8_t>(static_cast<uint8_t>(kind) | (simple ? kSimple : 0));
      fold_[c] = folded;
    }
    for (uint32_t c = 0; c < 0x80; ++c) fold_[c] = static_cast<char16_t>(c);
  }
  Kind kind(char32_t c) const {
    return c < 0x10000 ? static_cast<Kind>(info_[c] & 7) : kindOf(static_cast<UChar32>(c));
  }
  bool simple(char32_t c) const { return c < 0x10000 && (info_[c] & kSimple) != 0; }
  char16_t folded(char32_t c) const { return fold_[c]; }

private:
  static constexpr uint8_t kSimple = 8;
  std::array<uint8_t, 0x10000> info_{};
  std::array<char16_t, 0x10000> fold_{};
};

// Built once on first need and never changed.
const CharTable& charTable() {
  static const auto table = std::make_unique<const CharTable>();
  return *table;
}

void appendUtf8(std::string& out, char32_t c) {
  char bytes[U8_MAX_LENGTH];
  size_t n = 0;
  U8_APPEND_UNSAFE(bytes, n, c);
  out.append(bytes, n);
}

// Runs an ICU call that writes into `out`, growing `out` once when it was too small.
template <class Call>
void intoBuffer(std::u16string& out, Call&& call) {
  if (out.size() < 64) out.resize(64);
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = call(out.data(), static_cast<int32_t>(out.size()), &e);
  if (e == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(n));
    e = U_ZERO_ERROR;
    n = call(out.data(), static_cast<int32_t>(out.size()), &e);
  }
  out.resize(U_SUCCESS(e) || e == U_STRING_NOT_TERMINATED_WARNING ? static_cast<size_t>(n) : 0);
}

void appendUtf16(std::u16string& s, char32_t c) {
  if (c <= 0xFFFF) {
    s += static_cast<char16_t>(c);
  } else {
    s += static_cast<char16_t>(U16_LEAD(c));
    s += static_cast<char16_t>(U16_TRAIL(c));
  }
}

const UNormalizer2* nfd() {
  UErrorCode e = U_ZERO_ERROR;
  return unorm2_getNFDInstance(&e);
}
const UNormalizer2* nfc() {
  UErrorCode e = U_ZERO_ERROR;
  return unorm2_getNFCInstance(&e);
}

// `in` in normal form `form`, through `scratch` when it is not already.
const std::u16string& normalized(const UNormalizer2* form, const std::u16string& in, std::u16string& scratch) {
  UErrorCode e = U_ZERO_ERROR;
  const auto n = static_cast<int32_t>(in.size());
  if (unorm2_spanQuickCheckYes(form, in.data(), n, &e) == n) return in;
  intoBuffer(scratch, [&](char16_t* d, int32_t cap, UErrorCode* err) {
    return unorm2_normalize(form, in.data(), n, d, cap, err);
  });
  return scratch;
}

// Three bytes of UTF-8 at most for each UTF-16 unit (four for a pair).
void toUtf8(const std::u16string& s, std::string& out) {
  out.resize(s.size() * 3);
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, s.data(), static_cast<int32_t>(s.size()), &e);
  out.resize(U_SUCCESS(e) ? static_cast<size_t>(n) : 0);
}

}  // namespace

size_t UnicodeWords::walk(std::string_view text, size_t runStart, size_t pos, void* context, Emit onWord,
                          Stop stop) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  const CharTable& table = charTable();
  text_ = text;
  run_.clear();
  for (size_t i = runStart; i < pos; ++i) run_.push_back({s[i], i, false, false});
  size_t i = pos;
  while (i < size) {
    const size_t begin = i;
    UChar32 c;
    Kind kind;
    if (s[i] < 0x80) {
      if (!isAsciiWordByte(s[i])) break;  // an ASCII separator: back to the byte table
      c = s[i++];
      kind = Kind::Letter;
    } else {
      U8_NEXT(s, i, size, c);
      kind = c < 0 ? Kind::Separator : table.kind(static_cast<char32_t>(c));
    }
    switch (kind) {
      case Kind::Separator:
        flush(begin, context, onWord);
        continue;
      case Kind::Mark:
      case Kind::Joiner:
        // Inside a word a mark belongs to the character before it; on its own it separates.
        if (run_.empty()) continue;
        run_.push_back({static_cast<char32_t>(c), begin, run_.back().cjk, true});
        continue;
      case Kind::Letter:
      case Kind::Cjk:
        if (run_.empty() && stop && stop(context, begin)) return std::string_view::npos;
        run_.push_back({static_cast<char32_t>(c), begin, kind == Kind::Cjk, false});
        continue;
    }
  }
  flush(i, context, onWord);
  return i;
}

void UnicodeWords::flush(size_t runEnd, void* context, Emit onWord) {
  size_t from = 0;
  while (from < run_.size()) {
    size_t to = from + 1;
    while (to < run_.size() && run_[to].cjk == run_[from].cjk) ++to;
    const size_t end = to < run_.size() ? run_[to].begin : runEnd;
    if (run_[from].cjk) {
      emitCjk(from, to, end, context, onWord);
    } else {
      foldLetters(from, to, word_);
      onWord(context, word_, run_[from].begin, end);
    }
    from = to;
  }
  run_.clear();
}

// Full case folding, canonical decomposition, diacritic marks and joiners dropped, composition.
void UnicodeWords::foldLetters(size_t from, size_t to, std::string& out) {
  const CharTable& table = charTable();
  bool simple = true;
  for (size_t k = from; k < to && simple; ++k) simple = run_[k].c < 0x80 || table.simple(run_[k].c);
  if (simple) {
    out.clear();
    for (size_t k = from; k < to; ++k) {
      const char32_t c = run_[k].c;
      if (c < 0x80) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      else appendUtf8(out, table.folded(c));
    }
    return;
  }
  b_.clear();
  for (size_t k = from; k < to; ++k) appendUtf16(b_, run_[k].c);
  intoBuffer(a_, [&](char16_t* d, int32_t cap, UErrorCode* e) {
    return u_strFoldCase(d, cap, b_.data(), static_cast<int32_t>(b_.size()), U_FOLD_CASE_DEFAULT, e);
  });
  const std::u16string& decomposed = normalized(nfd(), a_, b_);
  std::u16string& kept = c_;
  kept.clear();
  for (size_t k = 0; k < decomposed.size();) {
    UChar32 c;
    U16_NEXT(decomposed.data(), k, decomposed.size(), c);
    if (isJoiner(static_cast<char32_t>(c))) continue;
    // Accents go; marks that are not diacritics (the vowel signs of Indic scripts) stay.
    if (c >= 0x300 && isMark(u_charType(c)) && u_hasBinaryProperty(c, UCHAR_DIACRITIC)) continue;
    appendUtf16(kept, static_cast<char32_t>(c));
  }
  toUtf8(normalized(nfc(), kept, a_), out);
}

// Each character of the run (with its marks) in composed form; the overlapping pairs of them
// are the words, a run of one character is itself.
void UnicodeWords::emitCjk(size_t from, size_t to, size_t end, void* context, Emit onWord) {
  const CharTable& table = charTable();
  bool simple = true;
  for (size_t k = from; k < to && simple; ++k) simple = table.simple(run_[k].c);
  if (simple) {
    // Every character stands alone and is already composed: the words are the text's bytes.
    const auto endOf = [&](size_t k) { return k < to ? run_[k].begin : end; };
    if (to - from == 1) onWord(context, text_.substr(run_[from].begin, end - run_[from].begin), run_[from].begin, end);
    for (size_t k = from; k + 1 < to; ++k)
      onWord(context, text_.substr(run_[k].begin, endOf(k + 2) - run_[k].begin), run_[k].begin, endOf(k + 2));
    return;
  }
  std::vector<Cluster>& clusters = clusters_;
  clusters.clear();
  b_.clear();
  for (size_t k = from; k < to; ++k) {
    if (isJoiner(run_[k].c)) continue;
    if (!run_[k].attached) {
      if (!clusters.empty()) clusters.back().end = run_[k].begin;
      clusters.push_back({b_.size(), 0, run_[k].begin, end});
    }
    appendUtf16(b_, run_[k].c);
    clusters.back().last = b_.size();
  }
  const std::u16string& composed = normalized(nfc(), b_, a_);
  if (&composed != &b_) {
    // Composition may join characters (conjoining jamo): cut the composed text again; the words
    // then all point at the whole run.
    clusters.clear();
    for (size_t k = 0; k < composed.size();) {
      const size_t at = k;
      UChar32 c;
      U16_NEXT(composed.data(), k, composed.size(), c);
      if (clusters.empty() || !isMark(u_charType(c))) clusters.push_back({at, k, run_[from].begin, end});
      else clusters.back().last = k;
    }
  }
  std::u16string& pair = c_;
  const size_t words = clusters.size() == 1 ? 1 : clusters.size() - 1;
  for (size_t k = 0; k < words; ++k) {
    const Cluster& first = clusters[k];
    const Cluster& last = clusters[std::min(k + 1, clusters.size() - 1)];
    pair.assign(composed, first.first, last.last - first.first);
    toUtf8(pair, word_);
    onWord(context, word_, first.begin, last.end);
  }
}

}  // namespace morvane
