#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Finds a needle in bytes with ASCII letters compared without case; every other byte must be
// equal. The haystack is any bytes and nothing outside it is read.
//
// Two bytes of the needle, the least common ones by a table of byte frequencies in text and
// source code, are compared at 32 positions at a time (AVX2 where the processor has it, else
// 16 with SSE2); only a position where both agree is compared whole.
class CaselessFinder {
public:
  static constexpr size_t npos = std::string_view::npos;

  explicit CaselessFinder(std::string_view needle);

  // The first position >= `from` where the needle starts; npos when there is none. An empty
  // needle is found at `from`.
  size_t find(std::string_view hay, size_t from = 0) const;
  size_t size() const { return lower_.size(); }

private:
  bool matchesAt(const unsigned char* at) const;
  size_t findScalar(std::string_view hay, size_t from) const;
  size_t findSse2(std::string_view hay, size_t from) const;
  size_t findAvx2(std::string_view hay, size_t from) const;

  std::string lower_;
  // Two anchor offsets into the needle; a letter anchor is compared after OR-ing 0x20 into
  // the haystack byte, which folds exactly the two cases of that letter onto it.
  size_t first_ = 0, second_ = 0;
  unsigned char firstByte_ = 0, secondByte_ = 0;
  unsigned char firstFold_ = 0, secondFold_ = 0;
  bool avx2_ = false;
};

// The first position in [from, to) of a byte >= 0x80; `to` when there is none.
size_t findNonAscii(std::string_view bytes, size_t from, size_t to);

}  // namespace morvane
