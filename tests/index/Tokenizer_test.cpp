/*
 * Checks the tokenizer against fixed rows of text in many scripts, against a reference tokenizer
 * on random mixed text, and against a letters-only rule on ASCII text. GetAllWords keeps every
 * word in order, and GetDistinctWords keeps the first of each folded word. It also checks the byte
 * ranges from forEachWordAt, the character counts behind bucketOfWord, and that cancelling the
 * distinct form returns an in-order prefix of its words.
 */
#include "index/Tokenizer.h"

#include "support/ReferenceWords.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

namespace morvane {
namespace {

using Words = std::vector<std::string>;

// The letters-only rule the index had before digits and other scripts made words: a "."
// closes the text, an ASCII letter whose successor is not one ends a word. On text of ASCII
// letters and separators other than digits both rules must agree.
Words lettersOnlyWords(std::string text, bool distinct) {
  // The added '.' is a non-letter, so the last real letter still has a successor that ends its
  // word.
  text += '.';
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  Words out;
  std::set<std::string> seen;
  // A value of -1 means no word is open, which is why this is a signed long.
  long start = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isLetter(text[i])) {
      start = -1;
      continue;
    }
    if (start < 0) start = static_cast<long>(i);
    // A word closes at a letter whose successor is not a letter, so "ab-c" gives "ab" at i=1 and
    // "c" at i=3.
    if (!isLetter(text[i + 1])) {
      std::string w = text.substr(static_cast<size_t>(start), i + 1 - static_cast<size_t>(start));
      // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // In the distinct form, insert(...).second is false for a repeat, so only the first
      // occurrence is kept, in text order.
      if (!distinct || seen.insert(w).second) out.push_back(w);
    }
  }
  return out;
}

TEST(Tokenizer, WordsOfEveryScript) {
  struct Row {
    std::string text;
    Words all;
    const char* why;
  } rows[] = {
      {"Don't e-mail x86 ABC", {"don", "t", "e", "mail", "x86", "abc"}, "ASCII prose; digits join words"},
      {"snake_case it's", {"snake", "case", "it", "s"}, "underscore and apostrophe separate"},
      {"Résumé resume RÉSUMÉ", {"resume", "resume", "resume"}, "accents and case folded away"},
      {"re\xcc\x81sume\xcc\x81", {"resume"}, "decomposed accents stay inside the word, then go"},
      {"naïve Ärger façade", {"naive", "arger", "facade"}, "accented Latin"},
      {"Straße STRASSE", {"strasse", "strasse"}, "full folding: ß is ss"},
      {"İstanbul ISTANBUL ıstanbul", {"istanbul", "istanbul", "ıstanbul"},
       "default full folding: İ is i with a dot above (dropped), dotless ı stays ı"},
      {"Привет, МИР! Ёлка йод", {"привет", "мир", "елка", "иод"}, "Cyrillic; ё and й lose their marks"},
      {"Οδός ΟΔΟΣ Καλημέρα", {"οδοσ", "οδοσ", "καλημερα"}, "Greek: final sigma folds to σ, tonos dropped"},
      {"مَرْحَبًا بالعالم", {"مرحبا", "بالعالم"}, "Arabic vowel marks dropped"},
      {"שָׁלוֹם עולם", {"שלום", "עולם"}, "Hebrew points dropped"},
      {"हिन्दी नमस्ते", {"हिनदी", "नमसते"}, "Devanagari: vowel signs stay in the word, the virama goes"},
      {"全文搜索引擎", {"全文", "文搜", "搜索", "索引", "引擎"}, "a Han run as overlapping pairs"},
      {"中 文", {"中", "文"}, "a one-character run is itself"},
      {"東京タワーへ行く", {"東京", "京タ", "タワ", "ワー", "ーへ", "へ行", "行く"},
       "Han, Katakana (with its prolonged sound mark) and Hiragana make one run"},
      {"カ\xe3\x82\x99ラス", {"ガラ", "ラス"}, "a kana voicing mark is composed and kept"},
      {"한국어 검색", {"한국", "국어", "검색"}, "Hangul"},
      {"Windows版ソフト x86版", {"windows", "版ソ", "ソフ", "フト", "x86", "版"}, "Latin beside CJK"},
      {"abcабв Σx", {"abcабв", "σx"}, "Latin and Cyrillic in one run stay one word"},
      {"2024-03-12 3.14 0123", {"2024", "03", "12", "3", "14", "0123"}, "digits with separators"},
      {"a😀b c→d e©f ½g", {"a", "b", "c", "d", "e", "f", "g"}, "emoji and symbols separate"},
      {"می‌خواهم", {"میخواهم"}, "a zero-width non-joiner stays inside and goes"},
      {"\xcc\x81" "abc \xcc\x81", {"abc"}, "a mark with no letter before it separates"},
      {"ab\xff" "cd \xc3 ef\xc0\xaf" "gh \xed\xa0\x80x", {"ab", "cd", "ef", "gh", "x"},
       "ill-formed UTF-8 separates"},
      {"", {}, "empty"},
      {" .,;-", {}, "separators only"},
      {std::string(500, 'Q'), {std::string(500, 'q')}, "no maximum length"},
  };
  for (const auto& r : rows) {
    // Each row is checked twice, against the tokenizer and against the reference, so the two
    // cannot drift apart on these cases.
    EXPECT_EQ(GetAllWords(r.text), r.all) << r.why;
    EXPECT_EQ(test::referenceWords(r.text), r.all) << r.why << " (reference)";
  }
  // Folding happens before duplicates are found, so "ABC" and "Abc" repeat "abc", and "Résumé"
  // repeats "resume".
  EXPECT_EQ(GetDistinctWords("abc ABC Abc Résumé resume"), (Words{"abc", "resume"}));
}

TEST(Tokenizer, WordPositionsPointIntoTheText) {
  const std::string text = "Résumé, 全文搜 x86";
  std::vector<std::tuple<std::string, std::string>> got;
  // b and e are byte offsets into the unfolded text, so "resume" maps back to "Résumé", and
  // overlapping Han pairs share a character.
  forEachWordAt(text, [&](std::string_view w, size_t b, size_t e) {
    got.emplace_back(std::string(w), text.substr(b, e - b));
  });
  const std::vector<std::tuple<std::string, std::string>> want = {
      {"resume", "Résumé"}, {"全文", "全文"}, {"文搜", "文搜"}, {"x86", "x86"}};
  EXPECT_EQ(got, want);
}

TEST(Tokenizer, LengthAndBucketCountCharacters) {
  // The bucket is the length in characters with a cap of 20: 25 'a's fall in bucket 20, and "搜索"
  // is 6 bytes but 2 characters.
  const std::pair<std::string, int> rows[] = {{"a", 1}, {"resume", 6}, {"搜索", 2}, {"привет", 6},
                                              {std::string(19, 'a'), 19}, {std::string(20, 'a'), 20},
                                              {std::string(25, 'a'), 20}, {"", 0}};
  for (const auto& [w, bucket] : rows) EXPECT_EQ(bucketOfWord(w), bucket) << w;
  EXPECT_EQ(wordLength("全文"), 2u);
}

// Random text from pieces that cross between the byte table and the Unicode walk in every way.
std::string randomMixedText(std::mt19937& rng) {
  static const char* pieces[] = {
      "a", "Z", "9", " ", ".", "-", "_", "\t", "é", "É", "e\xcc\x81", "ß", "İ", "ı", "Ж", "ё", "α", "Σ",
      "ς", "中", "文", "搜", "カ", "\xe3\x82\x99", "ー", "한", "\xe1\x84\x80", "\xe1\x85\xa1", "ह", "ि",
      "\xe0\xa5\x8d", "\xe2\x80\x8c", "\xe2\x80\x8d", "😀", "\xff", "\xc3", "\xe4\xb8", "١", "٣", "ﬁ"};
  std::string text;
  // Lengths run from 0 to 119 pieces, so empty text is among the cases.
  const size_t n = rng() % 120;
  for (size_t i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
  return text;
}

TEST(Tokenizer, MatchesTheReferenceOnRandomMixedText) {
  // The fixed seed makes the 400 rounds the same on every run, and each failure prints its text.
  std::mt19937 rng(7);
  size_t words = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string text = randomMixedText(rng);
    const Words all = test::referenceWords(text);
    ASSERT_EQ(GetAllWords(text), all) << text;
    // A cancel flag that stays false, with speed 2, must give the same distinct words as the form
    // with no flags.
    std::atomic<int> speed{2};
    std::atomic<bool> cancel{false};
    EXPECT_EQ(GetDistinctWords(text), test::referenceWords(text, true)) << text;
    EXPECT_EQ(GetDistinctWords(text, {&cancel, &speed}), test::referenceWords(text, true)) << text;
    words += all.size();
  }
  // The total guards against generated text so sparse that the comparisons prove little.
  EXPECT_GT(words, 4000u);
}

TEST(Tokenizer, AsciiLettersGiveTheWordsOfTheLettersOnlyRule) {
  std::mt19937 rng(7);
  // Only ASCII letters and separators, with no digits, so the tokenizer and the letters-only rule
  // must cut the same words.
  const std::string alphabet = "abcXYZ  .-_'\t\n";
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 400, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    EXPECT_EQ(GetAllWords(text), lettersOnlyWords(text, false));
    EXPECT_EQ(GetDistinctWords(text), lettersOnlyWords(text, true));
    // round % 3 cycles the speed through 0, 1 and 2, so each speed is compared.
    std::atomic<int> speed{static_cast<int>(round % 3)};
    std::atomic<bool> cancel{false};
    EXPECT_EQ(GetDistinctWords(text, {&cancel, &speed}), lettersOnlyWords(text, true));
  }
}

TEST(Tokenizer, CancelStopsTheDistinctForm) {
  std::atomic<bool> cancel{true};
  // The flag is already set before the call, so no word at all may come back, for ASCII or
  // accented text.
  EXPECT_TRUE(GetDistinctWords("alpha beta gamma", {&cancel, nullptr}).empty());
  EXPECT_TRUE(GetDistinctWords("ölçü βήτα", {&cancel, nullptr}).empty());

  // Cancelled from another thread while the slowest speed sleeps: it returns early with a
  // prefix of the words, in order.
  std::string text;
  // Three-letter names run from "aaa" upward, with i / 676 reaching at most 14 ('o'), so all 10000
  // are distinct; odd i adds "é", which folds to 'e'.
  for (int i = 0; i < 10000; ++i)
    text += std::string{static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                        static_cast<char>('a' + i % 26)} + (i % 2 ? "é " : " ");
  cancel = false;
  std::atomic<int> speed{0};
  std::thread stopper([&] {
    // The 20 ms delay assumes the run at speed 0 is still going, so the cancel lands mid-text.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
  });
  Words words = GetDistinctWords(text, {&cancel, &speed});
  stopper.join();
  Words full = GetDistinctWords(text);
  // The cancelled run must be shorter than the full one, and its words must be the full run's
  // opening words in the same order.
  ASSERT_LT(words.size(), full.size());
  EXPECT_TRUE(std::equal(words.begin(), words.end(), full.begin()));
}

}  // namespace
}  // namespace morvane
