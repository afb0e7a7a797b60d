#include "catalogue/NameBlockFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

struct Buffer {
  std::string bytes;
  std::vector<uint32_t> starts;
  size_t count() const { return starts.size() - 1; }
  std::string_view name(size_t i) const { return {bytes.data() + starts[i], starts[i + 1] - starts[i] - 1}; }
};

// Names of a small alphabet (so trigrams repeat across blocks), some empty, some of one or two
// bytes (no trigram of their own), UTF-8 among them.
Buffer randomNames(std::mt19937& rng, size_t count) {
  const std::vector<std::string> pieces = {"a", "b", "ab", "rep", "ort", ".", "txt", "ä", "ß", "_", "0"};
  Buffer b;
  for (size_t i = 0; i < count; ++i) {
    b.starts.push_back(uint32_t(b.bytes.size()));
    const size_t parts = rng() % 6;
    for (size_t p = 0; p < parts; ++p) b.bytes += pieces[rng() % pieces.size()];
    b.bytes += '\0';
  }
  b.starts.push_back(uint32_t(b.bytes.size()));
  return b;
}

// Every block that holds the literal is among the blocks the filter gives, and a literal held by
// one name only narrows the scan to few blocks.
TEST(NameBlockFilter, ListsEveryBlockThatHoldsTheLiteral) {
  std::mt19937 rng(5);
  for (size_t perBlock : {1, 3, 16, 100}) {
    const Buffer b = randomNames(rng, 2000);
    NameBlockFilter filter(NameBlockFilter::Shape{perBlock, 0});
    filter.build(b.bytes, b.starts, b.count());
    const size_t blockCount = (b.count() + perBlock - 1) / perBlock;
    for (int round = 0; round < 300; ++round) {
      const std::string_view from = b.name(rng() % b.count());
      std::string literal;
      if (round % 4 == 0) literal = "zq" + std::to_string(round);  // in no name
      else if (!from.empty()) literal = from.substr(rng() % from.size());
      const auto blocks = filter.blocksFor(literal);
      if (literal.size() < 3) {
        EXPECT_FALSE(blocks) << "a literal under three bytes scans everything";
        continue;
      }
      ASSERT_TRUE(blocks);
      ASSERT_TRUE(std::is_sorted(blocks->begin(), blocks->end()));
      for (size_t i = 0; i < b.count(); ++i)
        if (b.name(i).find(literal) != std::string_view::npos)
          ASSERT_TRUE(std::binary_search(blocks->begin(), blocks->end(), uint32_t(i / perBlock)))
              << "'" << literal << "' in name " << i << ", " << perBlock << " names a block";
      EXPECT_LE(blocks->size(), blockCount);
    }
    // A name no other holds.
    Buffer rare = b;
    const std::string unique = "unique-zebra";
    rare.bytes.insert(rare.starts[700], unique);
    for (size_t i = 701; i < rare.starts.size(); ++i) rare.starts[i] += uint32_t(unique.size());
    filter.build(rare.bytes, rare.starts, rare.count());
    const auto blocks = filter.blocksFor("zebra");
    ASSERT_TRUE(blocks);
    EXPECT_TRUE(std::binary_search(blocks->begin(), blocks->end(), uint32_t(700 / perBlock)));
    EXPECT_LE(blocks->size(), 2u) << "one block, or two through a hash collision";
  }
}

TEST(NameBlockFilter, SmallListsGetNoFilter) {
  std::mt19937 rng(6);
  const Buffer b = randomNames(rng, 500);
  NameBlockFilter filter(NameBlockFilter::Shape{16, 501});
  filter.build(b.bytes, b.starts, b.count());
  EXPECT_FALSE(filter.blocksFor("report"));
}

}  // namespace
}  // namespace morvane
