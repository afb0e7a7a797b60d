#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morvane {

// Which blocks of a buffer of NUL-ended names can hold a literal, so that a selective name
// search scans a few blocks instead of every name. The names are cut into blocks of a fixed
// number of names; for each hashed trigram (three bytes inside one name) the filter lists the
// blocks that hold it, ascending. A block that holds the literal holds each of its trigrams, so
// the blocks on every one of the literal's lists are all the scan must read; a hash collision
// only adds blocks.
//
// It describes the buffer as it was built and nothing after: the owner checks changed and
// appended names on its own.
class NameBlockFilter {
public:
  struct Shape {
    size_t namesPerBlock = 1024;
    // Below this many names a whole scan is cheap, and no filter is built.
    size_t minNames = 65536;
  };

  NameBlockFilter() = default;
  explicit NameBlockFilter(Shape shape) : shape_(shape) {}

  // Over names [0, count) of `buffer`, name i at starts[i] (starts holds count + 1 offsets).
  void build(std::string_view buffer, const std::vector<uint32_t>& starts, size_t count);
  size_t namesPerBlock() const { return shape_.namesPerBlock; }

  // The blocks that may hold `literal` (a literal without NUL), ascending; nullopt when the
  // filter cannot tell (no filter built, or a literal shorter than a trigram): scan everything.
  std::optional<std::vector<uint32_t>> blocksFor(std::string_view literal) const;

  size_t memoryBytes() const { return (offsets_.capacity() + blocks_.capacity()) * sizeof(uint32_t); }

private:
  static constexpr int kKeyBits = 18;
  static uint32_t key(const char* p) {
    const uint32_t t = uint32_t(uint8_t(p[0])) << 16 | uint32_t(uint8_t(p[1])) << 8 | uint8_t(p[2]);
    return (t * 0x9E3779B1u) >> (32 - kKeyBits);
  }

  Shape shape_;
  std::vector<uint32_t> offsets_;  // the blocks of key k: blocks_[offsets_[k] .. offsets_[k + 1])
  std::vector<uint32_t> blocks_;
};

}  // namespace morvane
