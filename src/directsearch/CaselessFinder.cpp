/*
 * Finds ASCII text in bytes regardless of letter case. The constructor lowers the needle once and
 * picks two anchor positions holding its rarest byte values. find tests only those two anchor
 * bytes for 32 or 16 start positions at a time with AVX2 or SSE2, confirms each candidate with a
 * full comparison, and finishes the tail byte by byte. Bytes outside A–Z are compared exactly, so
 * non-ASCII letters do not fold. findNonAscii is a separate helper that locates the first byte of
 * 0x80 or above.
 */
#include "directsearch/CaselessFinder.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace morvane {
namespace {

constexpr unsigned char lowerAsciiByte(unsigned char c) {
  // Only A–Z are lowered; every other byte, including those of 0x80 and above, stays as it is.
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}
// OR-ing 0x20 maps 'A'..'Z' onto 'a'..'z', so a single range test covers both cases.
constexpr bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// How common a (lower-cased) byte is in prose and source code, higher = more common; a rough
// ranking is all the anchor choice needs.
int commonness(unsigned char c) {
  static constexpr std::string_view kByFrequency =
      " etaoinsrhldcu\n_m(),;fp.g=*-/yw\tb>0v1x{}k\"2#<[]&:j'+q3z!4@5$%6789^`|~?\\";
  // Non-ASCII bytes rank 0, as the rarest. ASCII bytes missing from the list rank 1. A listed byte
  // ranks higher the earlier it appears: the leading space gets size + 1, the top value.
  if (c >= 0x80) return 0;
  const size_t at = kByFrequency.find(static_cast<char>(c));
  return at == std::string_view::npos ? 1 : static_cast<int>(kByFrequency.size() - at) + 1;
}

}  // namespace

CaselessFinder::CaselessFinder(std::string_view needle) {
  lower_.reserve(needle.size());
  for (unsigned char c : needle) lower_.push_back(static_cast<char>(lowerAsciiByte(c)));
  const auto* n = reinterpret_cast<const unsigned char*>(lower_.data());
  // The rarest byte, then the rarest other byte value (two equal anchors test the same thing).
  for (size_t i = 1; i < lower_.size(); ++i)
    if (commonness(n[i]) < commonness(n[first_])) first_ = i;
  second_ = first_;
  // second_ must hold a different byte value from first_. When every byte is the same, as in "aa",
  // it stays equal to first_ and both anchors test the same position.
  for (size_t i = 0; i < lower_.size(); ++i)
    if (n[i] != n[first_] && (second_ == first_ || commonness(n[i]) < commonness(n[second_]))) second_ = i;
  if (!lower_.empty()) {
    firstByte_ = n[first_];
    secondByte_ = n[second_];
    // The fold is applied only to letters. Otherwise, for an anchor '-' (0x2D), a haystack byte
    // 0x0D would be OR-ed with 0x20 into 0x2D and match falsely.
    firstFold_ = isAsciiLetter(firstByte_) ? 0x20 : 0;
    secondFold_ = isAsciiLetter(secondByte_) ? 0x20 : 0;
  }
  // The CPU is checked once, at construction, and find chooses between the AVX2 and SSE2 paths on
  // each call.
  __builtin_cpu_init();
  avx2_ = __builtin_cpu_supports("avx2");
}

bool CaselessFinder::matchesAt(const unsigned char* at) const {
  const auto* n = reinterpret_cast<const unsigned char*>(lower_.data());
  for (size_t i = 0; i < lower_.size(); ++i)
    if (lowerAsciiByte(at[i]) != n[i]) return false;
  return true;
}

size_t CaselessFinder::findScalar(std::string_view hay, size_t from) const {
  const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
  for (size_t p = from; p + lower_.size() <= hay.size(); ++p)
    if (matchesAt(h + p)) return p;
  return npos;
}

size_t CaselessFinder::find(std::string_view hay, size_t from) const {
  // Returns npos when from is past the end or the needle is longer than what remains; this check
  // is written so it cannot overflow. An empty needle matches at from.
  if (from > hay.size() || lower_.size() > hay.size() - from) return npos;
  if (lower_.empty()) return from;
  return avx2_ ? findAvx2(hay, from) : findSse2(hay, from);
}

size_t CaselessFinder::findSse2(std::string_view hay, size_t from) const {
  const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
  // Both loads start at an anchor offset and read 16 bytes, so a block may only start where p +
  // max(first_, second_) + 16 ≤ size. For example, with anchors at 0 and 3, the block at p reads
  // up to byte p + 18.
  const size_t reach = std::max(first_, second_) + 16;
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(firstByte_)), f1 = _mm_set1_epi8(static_cast<char>(firstFold_));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(secondByte_)), f2 = _mm_set1_epi8(static_cast<char>(secondFold_));
  size_t p = from;
  for (; p + reach <= hay.size(); p += 16) {
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + first_));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + second_));
    // Bit i is set when both anchors match for a needle starting at p + i.
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_or_si128(v1, f1), b1), _mm_cmpeq_epi8(_mm_or_si128(v2, f2), b2))));
    while (mask) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
      // Both anchors fitting does not mean the whole needle fits, so the length is checked before
      // matchesAt reads.
      if (at + lower_.size() <= hay.size() && matchesAt(h + at)) return at;
      // Clears the lowest set bit, so the next candidate is the next position to the right.
      mask &= mask - 1;
    }
  }
  // The positions after the last whole block are tried one by one, starting at p.
  return findScalar(hay, p);
}

// The target attribute lets AVX2 instructions appear in this function alone; find calls it only
// when avx2_ is set.
__attribute__((target("avx2"))) size_t CaselessFinder::findAvx2(std::string_view hay, size_t from) const {
  const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
  const size_t reach = std::max(first_, second_) + 32;
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(firstByte_)), f1 = _mm256_set1_epi8(static_cast<char>(firstFold_));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(secondByte_)), f2 = _mm256_set1_epi8(static_cast<char>(secondFold_));
  size_t p = from;
  for (; p + reach <= hay.size(); p += 32) {
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + p + first_));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + p + second_));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_or_si256(v1, f1), b1), _mm256_cmpeq_epi8(_mm256_or_si256(v2, f2), b2))));
    while (mask) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
      if (at + lower_.size() <= hay.size() && matchesAt(h + at)) return at;
      mask &= mask - 1;
    }
  }
  // The rest, shorter than one wide block, in narrow blocks and then byte by byte.
  return findSse2(hay, p);
}

// Returns the first position in [from, to) holding a byte of 0x80 or above, or to when there is
// none; to is first clamped to the size. movemask collects the top bit of each of 16 bytes, and
// ctz picks the lowest one.
size_t findNonAscii(std::string_view bytes, size_t from, size_t to) {
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  to = std::min(to, bytes.size());
  size_t p = from;
  for (; p + 16 <= to; p += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p))));
    if (mask) return p + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; p < to; ++p)
    if (h[p] >= 0x80) return p;
  return to;
}

}  // namespace morvane
