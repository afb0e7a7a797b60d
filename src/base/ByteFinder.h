#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace morvane {

// Finds a needle in bytes, byte for byte. The haystack is any bytes and nothing outside it is
// read.
//
// The needle's first and last bytes are compared at 32 positions at a time (AVX2 where the
// processor has it, else 16 with SSE2); only a position where both agree is compared whole. A
// one-byte needle goes to memchr, which the C library vectorises itself.
class ByteFinder {
public:
  static constexpr size_t npos = std::string_view::npos;

  explicit ByteFinder(std::string_view needle);

  // The first position >= `from` where the needle starts; npos when there is none. An empty
  // needle is found at `from`.
  size_t find(std::string_view hay, size_t from = 0) const;
  size_t size() const { return needle_.size(); }

  // Calls visit(pos) for each position >= `from` where the needle starts, in order; visit
  // returns the position to go on from (above pos), or npos to stop. A scan that skips ahead
  // (one hit per record of a buffer of records) stays inside its vector block instead of
  // starting a new search per hit, which is what a query that hits most records costs.
  template <class Visit>
  void forEachMatch(std::string_view hay, size_t from, Visit&& visit) const {
    using V = std::remove_reference_t<Visit>;
    forEachMatch(hay, from, [](void* v, size_t pos) { return (*static_cast<V*>(v))(pos); },
                 static_cast<void*>(&visit));
  }

private:
  using Visitor = size_t (*)(void* context, size_t pos);
  void forEachMatch(std::string_view hay, size_t from, Visitor visit, void* context) const;
  template <int kWidth>
  void forEachMatchBlocks(std::string_view hay, size_t from, Visitor visit, void* context) const;
  void forEachMatchBlocksAvx2(std::string_view hay, size_t from, Visitor visit, void* context) const;

  size_t findScalar(std::string_view hay, size_t from) const;
  size_t findSse2(std::string_view hay, size_t from) const;
  size_t findAvx2(std::string_view hay, size_t from) const;

  std::string needle_;
  bool avx2_ = false;
};

}  // namespace morvane
