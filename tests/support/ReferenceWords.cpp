/*
 * Splits UTF-8 text into words by a slow, code-point-at-a-time rule. referenceWords decodes the
 * text, gathers runs of letters and digits together with the marks that follow them, and hands
 * each run to runWords. runWords cuts a run into Han/kana/Hangul pieces and other pieces. Other
 * pieces are case-folded and lose their diacritic marks and joiners. CJK pieces become overlapping
 * pairs of characters. The frozen sets are built once and shared by every call.
 */
#include "support/ReferenceWords.h"

#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <set>

namespace morvane::test {
namespace {

icu::UnicodeSet set(const char* pattern) {
  UErrorCode e = U_ZERO_ERROR;
  icu::UnicodeSet s(icu::UnicodeString(pattern, -1, US_INV), e);
  s.freeze();
  return s;
}

struct Sets {
  icu::UnicodeSet letters = set("[[:L:][:Nd:]]");
  icu::UnicodeSet cjk = set("[[:scx=Han:][:scx=Hiragana:][:scx=Katakana:][:scx=Hangul:]]");
  icu::UnicodeSet marks = set("[[:M:]\\u200C\\u200D]");
  icu::UnicodeSet dropped = set("[[[:M:]&[:Diacritic:]]\\u200C\\u200D]");
  icu::UnicodeSet joiners = set("[\\u200C\\u200D]");
};

const Sets& sets() {
  static const Sets s;
  return s;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString without(const icu::UnicodeSet& dropped, const icu::UnicodeString& s) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < s.length(); i += U16_LENGTH(s.char32At(i)))
    if (!dropped.contains(s.char32At(i))) out.append(s.char32At(i));
  return out;
}

// The words of one run of letters, digits and the marks after them.
void runWords(const std::vector<UChar32>& run, std::vector<std::string>& out) {
  UErrorCode e = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(e);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(e);
  size_t from = 0;
  std::vector<bool> cjk;
  for (UChar32 c : run)
    cjk.push_back(sets().marks.contains(c) ? cjk.back() : bool(sets().cjk.contains(c)));
  while (from < run.size()) {
    size_t to = from;
    icu::UnicodeString part;
    while (to < run.size() && cjk[to] == cjk[from]) part.append(run[to++]);
    if (!cjk[from]) {
      icu::UnicodeString folded = part;
      folded.foldCase(U_FOLD_CASE_DEFAULT);
      // Example: "É" folds to "é", NFD splits it into "e" plus U+0301, that diacritic is dropped,
      // and NFC gives "e".
      out.push_back(utf8(nfc->normalize(without(sets().dropped, nfd->normalize(folded, e)), e)));
    } else {
      // Marks on these characters stay (the kana voicing marks): only joiners go.
      const icu::UnicodeString composed = nfc->normalize(without(sets().joiners, part), e);
      std::vector<icu::UnicodeString> chars;
      for (int32_t i = 0; i < composed.length(); i += U16_LENGTH(composed.char32At(i))) {
        const UChar32 c = composed.char32At(i);
        // A mark joins the character it follows, so a voiced kana stays one entry; any other code
        // point starts a new entry.
        if (chars.empty() || !sets().marks.contains(c)) chars.emplace_back();
        chars.back().append(c);
      }
      if (chars.size() == 1) out.push_back(utf8(chars[0]));
      // A lone character is one word; characters a, b, c give "ab" and "bc", and no
      // single-character words.
      for (size_t k = 0; k + 1 < chars.size(); ++k) out.push_back(utf8(chars[k] + chars[k + 1]));
    }
    from = to;
  }
}

}  // namespace

std::vector<std::string> referenceWords(std::string_view text, bool distinct) {
  std::vector<std::string> words;
  std::vector<UChar32> run;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  // The extra pass at i == size has c = -1 and flushes the last run.
  for (int32_t i = 0; i <= size;) {
    UChar32 c = -1;
    if (i < size) U8_NEXT(s, i, size, c);
    else ++i;
    // Malformed UTF-8 gives c < 0 and ends a run like any separator. A mark with no run open is
    // skipped.
    if (c >= 0 && (sets().letters.contains(c) || (!run.empty() && sets().marks.contains(c)))) {
      run.push_back(c);
      continue;
    }
    if (!run.empty()) runWords(run, words);
    run.clear();
  }
  if (!distinct) return words;
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (auto& w : words)
    if (seen.insert(w).second) out.push_back(w);
  return out;
}

size_t referenceLength(const std::string& word) {
  // Counts code points, not bytes: "é" in NFC is 1, not 2.
  return static_cast<size_t>(icu::UnicodeString::fromUTF8(word).countChar32());
}

}  // namespace morvane::test
