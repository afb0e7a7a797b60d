#include "index/WordIndex.h"

#include "index/WordHash.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace morvane {
namespace {

// What the search worker does with the index: prefix lines bucket by bucket from the query's
// length up, whole words by their line, removed files dropped.
TEST(WordIndex, QueriesInBucketThenLineOrder) {
  WordIndex index;
  for (const char* p : {"/a", "/b", "/c"}) index.appendFileEntry(p, {});
  const std::pair<const char*, FileNumber> entries[] = {
      {"foxes", 1}, {"fox", 2}, {"foxglove", 3}, {"box", 1}, {"fox", 3}, {"foxtrot", 2},
      {"fo", 1}, {"foxy", 2}, {"afoxa", 1}};
  for (auto [w, n] : entries) index.addFile(w, n);
  index.setFilePath(2, "@@@");

  auto lock = index.readLock();
  std::vector<std::string> rows;
  for (int b = 3; b <= kBucketCount; ++b)
    for (uint32_t i : index.prefixLines(b, "fox"))
      for (FileNumber n : index.bucket(b).line(i).files)
        if (index.isLiveFile(n)) rows.push_back(index.bucket(b).line(i).word + "@" + std::string(index.filePath(n)));
  EXPECT_EQ(rows, (std::vector<std::string>{"fox@/c", "foxes@/a", "foxglove@/c"}));

  ASSERT_NE(index.lineOf("fox"), nullptr);
  EXPECT_EQ(index.lineOf("fox")->files, (std::vector<FileNumber>{2, 3}));
  EXPECT_EQ(index.lineOf("wolf"), nullptr);
  EXPECT_EQ(index.lineOf(""), nullptr);
  EXPECT_EQ(index.containingLines(5, "fox"), (std::vector<uint32_t>{0, 1}));  // foxes, afoxa
  EXPECT_EQ(index.filePath(0), "@@@");
  EXPECT_EQ(index.filePath(4), "@@@");
  EXPECT_EQ(index.fileInfo(9).fileSize, -1);
}

// Work that learnt a file number before a new build replaced the index must not write it
// into the new one.
TEST(WordIndex, ChangesTiedToAReplacedIndexAreDropped) {
  WordIndex index;
  uint64_t generation = 0;
  const FileNumber n = index.appendFileEntry("/old", {}, &generation);
  EXPECT_TRUE(index.addFile("word", n, generation));
  index.clear();
  index.appendFileEntry("/new", {});
  EXPECT_FALSE(index.addFile("other", n, generation));
  EXPECT_FALSE(index.removeFileFromLine(4, 0, n, generation));
  EXPECT_FALSE(index.setFilePath(n, "@@@", generation));
  EXPECT_FALSE(index.setFileInfo(n, {1, 2}, generation));
  EXPECT_TRUE(index.addFile("other", n));  // untied changes still apply
  auto lock = index.readLock();
  EXPECT_EQ(index.filePath(1), "/new");
  EXPECT_EQ(index.lineOf("word"), nullptr);
  EXPECT_EQ(index.bucket(5).size(), 1u);
}

// Both ways of entering a file's words put a word in the bucket of its length in characters,
// where every query looks for it, and stop before a word once cancelled.
TEST(WordIndex, FileWordsGoToTheBucketOfTheirCharacters) {
  WordIndex index;
  const std::vector<std::string> words{"привет", "x86", "全文", ""};
  const FileNumber a = index.appendFileWithWords("/a", {}, words);
  const FileNumber b = index.appendFileEntry("/b", {});
  EXPECT_EQ(index.addFileWords(words, b), words.size());
  const FileNumber c = index.appendFileEntry("/c", {});
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(index.addFileWords(words, c, &cancel), 0u);
  auto lock = index.readLock();
  for (const auto& [word, bucket] : {std::pair{"привет", 6}, {"x86", 3}, {"全文", 2}}) {
    ASSERT_NE(index.lineOf(word), nullptr) << word;
    EXPECT_EQ(index.lineOf(word)->files, (std::vector<FileNumber>{a, b})) << word;
    EXPECT_EQ(index.bucket(bucket).size(), 1u) << word;
  }
}

// A file's words are entered in runs of several hundred with the cache misses of the next words
// started ahead; the lines must be those of entering the words one by one, whether the hashes
// come with the words or are worked out, across runs, files that share words and every bucket.
TEST(WordIndex, RunsOfWordsEnterWhatSingleWordsEnter) {
  std::mt19937 rng(24);
  const std::vector<std::string> alphabet{"a", "b", "c", "1", "é", "ж", "全"};
  std::vector<std::vector<std::string>> files;
  for (size_t size : {1u, 11u, 700u, 1500u, 40u, 1300u}) {
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < size) {
      std::string w;
      for (size_t n = 1 + rng() % 24; n > 0; --n) w += alphabet[rng() % alphabet.size()];
      if (seen.insert(w).second) words.push_back(w);
    }
    files.push_back(words);
  }
  WordIndex single, hashed, unhashed;
  const std::atomic<bool> go{false};
  for (const auto& words : files) {
    const FileNumber n = single.appendFileEntry("/f", {});
    for (const auto& w : words) single.addFile(w, n);
    std::vector<uint32_t> hashes;
    for (const auto& w : words) hashes.push_back(wordHash(w));
    hashed.appendFileEntry("/f", {});
    EXPECT_EQ(hashed.addFileWords(words, n, &go, hashes), words.size());
    unhashed.appendFileEntry("/f", {});
    EXPECT_EQ(unhashed.addFileWords(words, n), words.size());
  }
  const auto lines = [](const WordIndex& index) {
    auto lock = index.readLock();
    std::vector<std::pair<std::string, std::vector<FileNumber>>> out;
    for (int b = 1; b <= kBucketCount; ++b)
      for (const auto& line : index.bucket(b).lines()) out.emplace_back(line.word, line.files);
    return out;
  };
  const auto expected = lines(single);
  ASSERT_GT(expected.size(), 3000u);  // 4552 words, some in several files
  EXPECT_EQ(lines(hashed), expected);
  EXPECT_EQ(lines(unhashed), expected);
}

TEST(WordIndex, Stats) {
  WordIndex index;
  index.appendFileEntry("/a", {10, 20});
  index.appendFileEntry("/b", {});
  index.addFile("ab", 1);
  index.addFile("ab", 2);
  index.addFile("xyz", 2);
  index.removeFileFromLine(3, 0, 2);
  index.setFilePath(1, "@@@");
  const auto s = index.stats();
  EXPECT_EQ(s.files, 2u);
  EXPECT_EQ(s.removedFiles, 1u);
  EXPECT_EQ(s.wordsPerBucket[1], 1u);
  EXPECT_EQ(s.wordsPerBucket[2], 0u);
  EXPECT_EQ(s.linesPerBucket[2], 1u);
  EXPECT_EQ(s.postings, 2u);
  EXPECT_GT(s.memoryBytes, 0u);
}

}  // namespace
}  // namespace morvane
