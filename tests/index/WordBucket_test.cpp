#include "index/WordBucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace morvane {
namespace {

// The plain form: a list of lines searched from the top, as the stored files read.
struct ReferenceBucket {
  std::vector<WordLine> lines;

  // The first live line of the word, by a scan from the top for each line that names it.
  std::optional<uint32_t> find(const std::string& w) const {
    auto it = linesOf.find(w);
    if (it == linesOf.end()) return std::nullopt;
    for (uint32_t i : it->second)
      if (!lines[i].empty()) return i;
    return std::nullopt;
  }
  void addFile(const std::string& w, FileNumber f) {
    if (auto i = find(w)) {
      auto& files = lines[*i].files;
      if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    } else {
      append({w, {f}});
    }
  }
  void append(WordLine l) {
    linesOf[l.word].push_back(static_cast<uint32_t>(lines.size()));
    lines.push_back(std::move(l));
  }
  std::map<std::string, std::vector<uint32_t>> linesOf;
  std::vector<uint32_t> where(const std::function<bool(const std::string&)>& match, bool withEmpty = false) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < lines.size(); ++i)
      if ((withEmpty || !lines[i].empty()) && match(lines[i].word)) out.push_back(i);
    return out;
  }
};

// Random adds and removals over a small vocabulary, so that words lose their last file, come
// back on new lines, and the hash and the sorted ranges go through growth, merges and
// deletions; every query is checked against the plain scan.
TEST(WordBucket, AgreesWithPlainScan) {
  std::mt19937 rng(11);
  auto randomWord = [&] {
    std::string w(1 + rng() % 6, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 5);
    return w;
  };
  WordBucket bucket;
  ReferenceBucket ref;
  auto checkPrefix = [&](const std::string& q) {
    auto match = [&](const std::string& x) { return x.starts_with(q); };
    EXPECT_EQ(bucket.prefixLines(q), ref.where(match)) << q;
    EXPECT_EQ(bucket.prefixLinesWithEmpty(q), ref.where(match, true)) << q << ", emptied lines kept";
  };
  // Start from a loaded bucket, empty lines included; queries hold before and after sorting it.
  for (int i = 0; i < 3000; ++i) {
    WordLine l{randomWord(), {static_cast<FileNumber>(1 + rng() % 30)}};
    if (i % 50 == 0) l = WordLine{};
    if (!l.empty() && ref.find(l.word)) continue;
    ref.append(l);
    ASSERT_TRUE(bucket.appendLoaded(l));
  }
  checkPrefix("ab");
  bucket.finishLoading();
  checkPrefix("ab");
  for (int step = 0; step < 30000; ++step) {
    const std::string w = randomWord();
    const FileNumber f = 1 + rng() % 30;
    if (rng() % 3 != 0) {
      EXPECT_EQ(bucket.addFile(w, f), *([&] { ref.addFile(w, f); return ref.find(w); }()));
    } else if (auto i = ref.find(w)) {
      auto& files = ref.lines[*i].files;
      auto it = std::find(files.begin(), files.end(), f);
      bool had = it != files.end();
      if (had) files.erase(it);
      EXPECT_EQ(bucket.removeFile(*i, f), had);
    }
    if (step % 97 == 0) {
      const std::string q = randomWord().substr(0, 1 + rng() % 3);
      checkPrefix(q);
      EXPECT_EQ(bucket.containingLines(q),
                ref.where([&](const std::string& x) { return x.find(q) != std::string::npos; })) << q;
    }
    if (step % 13 == 0) {
      EXPECT_EQ(bucket.find(w), ref.find(w)) << w;
    }
  }
  ASSERT_EQ(bucket.size(), ref.lines.size());
  for (size_t i = 0; i < ref.lines.size(); ++i) {
    EXPECT_EQ(bucket.line(i).files, ref.lines[i].files) << i;
    if (!ref.lines[i].empty()) {
      EXPECT_EQ(bucket.line(i).word, ref.lines[i].word);
    }
  }
  EXPECT_EQ(bucket.prefixLines(""), ref.where([](const std::string&) { return true; }));
}

TEST(WordBucket, LineSemantics) {
  WordBucket b;
  EXPECT_EQ(b.addFile("apple", 3), 0u);
  EXPECT_EQ(b.addFile("apply", 3), 1u);
  EXPECT_EQ(b.addFile("apple", 17), 0u);
  EXPECT_EQ(b.addFile("apple", 17), 0u);  // re-entering the last file does nothing
  EXPECT_EQ(b.line(0).files, (std::vector<FileNumber>{3, 17}));

  // Losing its last file empties the line in place; the word comes back on a new line.
  EXPECT_TRUE(b.removeFile(1, 3));
  EXPECT_FALSE(b.removeFile(1, 3));
  EXPECT_TRUE(b.line(1).empty());
  EXPECT_FALSE(b.find("apply"));
  EXPECT_EQ(b.prefixLines("app"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(b.addFile("apply", 5), 2u);
  EXPECT_EQ(b.prefixLines("app"), (std::vector<uint32_t>{0, 2}));

  // Loading: the first line of a word wins; empty lines keep their place.
  WordBucket loaded;
  EXPECT_TRUE(loaded.appendLoaded({"pear", {1}}));
  EXPECT_TRUE(loaded.appendLoaded({}));
  EXPECT_FALSE(loaded.appendLoaded({"pear", {2}}));
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_FALSE(loaded.removeFile(7, 1));  // a line number outside the bucket
}

}  // namespace
}  // namespace morvane
