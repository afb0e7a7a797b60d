/*
 * Builds and queries a trigram index over fixed-size blocks of NUL-ended names. build collects
 * each block's distinct hashed trigrams, then lays them out counting-sort style: offsets_ gives,
 * for each key, the range of blocks_ listing the blocks that hold it. blocksFor intersects those
 * ranges for every trigram of a literal. Each build replaces the previous index. When a
 * precondition fails, the index is left empty, and blocksFor then answers nullopt.
 */
#include "catalogue/NameBlockFilter.h"

#include <algorithm>

namespace morvane {

void NameBlockFilter::build(std::string_view buffer, const std::vector<uint32_t>& starts, size_t count) {
  offsets_.clear();
  blocks_.clear();
  // The floor of 1 keeps the block arithmetic free of division by zero.
  const size_t perBlock = std::max<size_t>(1, shape_.namesPerBlock);
  // starts needs count + 1 entries because the last block ends at starts[count].
  if (count < shape_.minNames || count == 0 || starts.size() < count + 1) return;
  // Rounds up: 70000 names at 1024 per block give 69 blocks, the last holding 368 names.
  const size_t blockCount = (count + perBlock - 1) / perBlock;

  // Each block's distinct keys, found through one bit per key that is cleared again after the
  // block, so building costs one pass over the bytes.
  std::vector<uint32_t> keys;
  keys.reserve(buffer.size() / 2);
  std::vector<size_t> blockEnds(blockCount);
  // One bit for each of the 2^18 keys, which is 4096 words.
  std::vector<uint64_t> seen((size_t(1) << kKeyBits) / 64);
  for (size_t b = 0; b < blockCount; ++b) {
    const size_t first = keys.size();
    // Block 2 at 1024 per block reads bytes starts[2048] to starts[3072]. The last block clamps
    // its end to starts[count].
    const size_t from = starts[b * perBlock], to = starts[std::min(count, (b + 1) * perBlock)];
    for (size_t p = from; p + 3 <= to; ++p) {
      if (!buffer[p + 2]) {
        p += 2;  // the next trigram inside a name starts after this NUL
        continue;
      }
      // A NUL in the first or second byte means the three bytes span a name's end.
      if (!buffer[p] || !buffer[p + 1]) continue;
      const uint32_t k = key(buffer.data() + p);
      uint64_t& word = seen[k / 64];
      const uint64_t bit = uint64_t(1) << (k % 64);
      if (word & bit) continue;
      word |= bit;
      keys.push_back(k);
    }
    // Only the words this block touched are cleared, so the cost follows the block's keys rather
    // than the whole bit table.
    for (size_t i = first; i < keys.size(); ++i) seen[keys[i] / 64] = 0;
    blockEnds[b] = keys.size();
  }

  offsets_.assign((size_t(1) << kKeyBits) + 1, 0);
  for (uint32_t k : keys) ++offsets_[k + 1];
  // Counts are stored one slot ahead, then prefix-summed, so offsets_[k] becomes the start of key
  // k's list. A key in 2 blocks starting at s ends at s + 2.
  for (size_t k = 1; k < offsets_.size(); ++k) offsets_[k] += offsets_[k - 1];
  blocks_.resize(keys.size());
  // Each key has its own cursor. Blocks are placed in block order, which keeps every list
  // ascending; the binary search in blocksFor relies on this.
  std::vector<uint32_t> next(offsets_.begin(), offsets_.end() - 1);
  for (size_t b = 0, i = 0; b < blockCount; ++b)
    for (; i < blockEnds[b]; ++i) blocks_[next[keys[i]]++] = uint32_t(b);
}

std::optional<std::vector<uint32_t>> NameBlockFilter::blocksFor(std::string_view literal) const {
  // nullopt means "scan everything", while an empty vector means no block can hold the literal.
  if (offsets_.empty() || literal.size() < 3) return std::nullopt;
  struct Span {
    const uint32_t* begin;
    const uint32_t* end;
  };
  std::vector<Span> spans;
  for (size_t p = 0; p + 3 <= literal.size(); ++p) {
    const uint32_t k = key(literal.data() + p);
    spans.push_back({blocks_.data() + offsets_[k], blocks_.data() + offsets_[k + 1]});
  }
  // Starting from the shortest list keeps the candidate set small, and the binary searches run
  // over the longer lists. A repeated trigram only repeats a span.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.end - a.begin < b.end - b.begin; });
  std::vector<uint32_t> blocks(spans.front().begin, spans.front().end);
  for (size_t s = 1; s < spans.size() && !blocks.empty(); ++s) {
    const Span span = spans[s];
    // erase_if keeps the order, so the result stays ascending.
    std::erase_if(blocks, [&](uint32_t b) { return !std::binary_search(span.begin, span.end, b); });
  }
  return blocks;
}

}  // namespace morvane
