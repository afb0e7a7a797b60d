#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

private:
  size_t findScalar(std::string_view hay, size_t from) const;
  size_t findSse2(std::string_view hay, size_t from) const;
  size_t findAvx2(std::string_view hay, size_t from) const;

  std::string needle_;
  bool avx2_ = false;
};

}  // namespace morvane
