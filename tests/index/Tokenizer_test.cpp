#include "index/Tokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace morvane {
namespace {

using Words = std::vector<std::string>;

// Direct transcription of the walk: a "." closes the text, a letter whose successor is not a
// letter ends a word.
Words referenceWords(std::string text, bool distinct) {
  text += '.';
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  Words out;
  std::set<std::string> seen;
  long start = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isLetter(text[i])) {
      start = -1;
      continue;
    }
    if (start < 0) start = static_cast<long>(i);
    if (!isLetter(text[i + 1])) {
      std::string w = text.substr(static_cast<size_t>(start), i + 1 - static_cast<size_t>(start));
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!distinct || seen.insert(w).second) out.push_back(w);
    }
  }
  return out;
}

TEST(Tokenizer, Examples) {
  struct Row {
    std::string text;
    Words distinct, all;
  } rows[] = {
      {"Don't e-mail x86 ABC", {"don", "t", "e", "mail", "x", "abc"}, {"don", "t", "e", "mail", "x", "abc"}},
      {"na\xc3\xafve \xc3\x84rger", {"na", "ve", "rger"}, {"na", "ve", "rger"}},
      {"abc ABC Abc", {"abc"}, {"abc", "abc", "abc"}},
      {"", {}, {}},
      {"0123 456", {}, {}},
      {"snake_case it's", {"snake", "case", "it", "s"}, {"snake", "case", "it", "s"}},
      {"end", {"end"}, {"end"}},
      {std::string(500, 'Q'), {std::string(500, 'q')}, {std::string(500, 'q')}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(GetDistinctWords(r.text), r.distinct) << r.text;
    EXPECT_EQ(GetAllWords(r.text), r.all) << r.text;
  }
}

TEST(Tokenizer, BucketOfLength) {
  const std::pair<size_t, int> rows[] = {{1, 1}, {19, 19}, {20, 20}, {25, 20}, {500, 20}};
  for (auto [len, bucket] : rows) EXPECT_EQ(bucketOfLength(len), bucket) << len;
}

TEST(Tokenizer, MatchesReferenceOnRandomBytes) {
  std::mt19937 rng(7);
  // Mostly letters with separators of every kind, high bytes included.
  const std::string alphabet = "abcXYZ  .-_'9\xc3\xa9\x80\xff\t\n";
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 400, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    EXPECT_EQ(GetAllWords(text), referenceWords(text, false));
    EXPECT_EQ(GetDistinctWords(text), referenceWords(text, true));
    std::atomic<int> speed{static_cast<int>(round % 3)};
    std::atomic<bool> cancel{false};
    EXPECT_EQ(GetDistinctWords(text, {&cancel, &speed}), referenceWords(text, true));
  }
}

TEST(Tokenizer, CancelStopsTheDistinctForm) {
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(GetDistinctWords("alpha beta gamma", {&cancel, nullptr}).empty());

  // Cancelled from another thread while the slowest speed sleeps: it returns early with a
  // prefix of the words,
  // in order.
  std::string text;
  for (int i = 0; i < 10000; ++i)
    text += std::string{static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                        static_cast<char>('a' + i % 26), ' '};
  cancel = false;
  std::atomic<int> speed{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
  });
  Words words = GetDistinctWords(text, {&cancel, &speed});
  stopper.join();
  Words full = GetDistinctWords(text);
  ASSERT_LE(words.size(), full.size());
  EXPECT_TRUE(std::equal(words.begin(), words.end(), full.begin()));
}

}  // namespace
}  // namespace morvane
