#include "index/UnicodeWords.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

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

}  // namespace

void UnicodeWords::toUtf8(const std::u16string& s, std::string& out) {
  out.clear();
  out.reserve(s.size() * 3);
  for (size_t i = 0; i < s.size();) {
    UChar32 c;
    U16_NEXT(s.data(), i, s.size(), c);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

size_t UnicodeWords::walk(std::string_view text, size_t runStart, size_t pos, void* context, Emit emit,
                          Stop stop) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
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
      kind = c < 0 ? Kind::Separator : kindOf(c);
    }
    switch (kind) {
      case Kind::Separator:
        flush(begin, context, emit);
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
  flush(i, context, emit);
  return i;
}

void UnicodeWords::flush(size_t runEnd, void* context, Emit emit) {
  size_t from = 0;
  while (from < run_.size()) {
    size_t to = from + 1;
    while (to < run_.size() && run_[to].cjk == run_[from].cjk) ++to;
    const size_t end = to < run_.size() ? run_[to].begin : runEnd;
    if (run_[from].cjk) {
      emitCjk(from, to, end, context, emit);
    } else {
      foldLetters(from, to, word_);
      emit(context, word_, run_[from].begin, end);
    }
    from = to;
  }
  run_.clear();
}

// Full case folding, canonical decomposition, diacritic marks and joiners dropped, composition.
void UnicodeWords::foldLetters(size_t from, size_t to, std::string& out) {
  bool ascii = true;
  for (size_t k = from; k < to && ascii; ++k) ascii = run_[k].c < 0x80;
  if (ascii) {
    out.clear();
    for (size_t k = from; k < to; ++k) {
      const auto c = static_cast<char>(run_[k].c);
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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
void UnicodeWords::emitCjk(size_t from, size_t to, size_t end, void* context, Emit emit) {
  struct Cluster {
    size_t first, last;  // UTF-16 units in the composed text
    size_t begin, end;   // bytes in the text
  };
  std::vector<Cluster> clusters;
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
  std::u16string pair;
  const size_t words = clusters.size() == 1 ? 1 : clusters.size() - 1;
  for (size_t k = 0; k < words; ++k) {
    const Cluster& first = clusters[k];
    const Cluster& last = clusters[std::min(k + 1, clusters.size() - 1)];
    pair.assign(composed, first.first, last.last - first.first);
    toUtf8(pair, word_);
    emit(context, word_, first.begin, last.end);
  }
}

}  // namespace morvane
