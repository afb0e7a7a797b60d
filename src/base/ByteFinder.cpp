/*
 * Searches bytes for a fixed needle by first matching only its first and last bytes across a whole
 * vector block, then confirming each candidate with memcmp on the bytes between. The constructor
 * records once whether the processor has AVX2, and find and forEachMatch choose the 32-byte or
 * 16-byte path from that flag. Each vector path hands its last partial block to the plain
 * string_view search, so no load runs past the haystack.
 */
#include "base/ByteFinder.h"

#include <immintrin.h>

#include <cstring>

namespace morvane {

ByteFinder::ByteFinder(std::string_view needle) : needle_(needle) {
  // The feature data is initialised before __builtin_cpu_supports is asked, and the answer is kept
  // so each search only tests a bool.
  __builtin_cpu_init();
  avx2_ = __builtin_cpu_supports("avx2");
}

size_t ByteFinder::find(std::string_view hay, size_t from) const {
  // Testing from first keeps hay.size() - from from wrapping. E.g. a 10-byte haystack, from 8 and
  // a 3-byte needle give 3 > 2, so npos.
  if (from > hay.size() || needle_.size() > hay.size() - from) return npos;
  if (needle_.empty()) return from;
  if (needle_.size() == 1) {
    const void* at = std::memchr(hay.data() + from, needle_[0], hay.size() - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - hay.data()) : npos;
  }
  // Only needles of two or more bytes reach the block searches, so last is at least 1 and k - 2
  // does not wrap.
  return avx2_ ? findAvx2(hay, from) : findSse2(hay, from);
}

size_t ByteFinder::findScalar(std::string_view hay, size_t from) const {
  const size_t found = hay.find(needle_, from);
  return found == std::string_view::npos ? npos : found;
}

size_t ByteFinder::findSse2(std::string_view hay, size_t from) const {
  const char* h = hay.data();
  const size_t k = needle_.size(), last = k - 1;
  const __m128i first = _mm_set1_epi8(needle_[0]), end = _mm_set1_epi8(needle_[last]);
  size_t p = from;
  // The second load ends at p + last + 16, so this bound keeps both loads inside hay. Bit i of
  // mask is set where hay[p+i] is the needle's first byte and hay[p+i+last] its last. For "abc"
  // last is 2 and only the middle byte is left for memcmp. Taking the lowest bit first keeps hits
  // in order.
  for (; p + last + 16 <= hay.size(); p += 16) {
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + last));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, first), _mm_cmpeq_epi8(v2, end))));
    while (mask) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(h + at + 1, needle_.data() + 1, k - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
  return findScalar(hay, p);
}

__attribute__((target("avx2"))) size_t ByteFinder::findAvx2(std::string_view hay, size_t from) const {
  const char* h = hay.data();
  const size_t k = needle_.size(), last = k - 1;
  const __m256i first = _mm256_set1_epi8(needle_[0]), end = _mm256_set1_epi8(needle_[last]);
  size_t p = from;
  for (; p + last + 32 <= hay.size(); p += 32) {
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + p));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + p + last));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(v1, first), _mm256_cmpeq_epi8(v2, end))));
    while (mask) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(h + at + 1, needle_.data() + 1, k - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
  // The rest, shorter than one wide block, in narrow blocks and then byte by byte.
  return findSse2(hay, p);
}

namespace {

// The positions in a block of kWidth bytes at h where `first` and, `last` bytes further on,
// `end` occur, one bit each.
template <int kWidth>
uint32_t blockMask(const char* h, size_t last, char first, char end);

template <>
inline uint32_t blockMask<16>(const char* h, size_t last, char first, char end) {
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + last));
  return static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpeq_epi8(v1, _mm_set1_epi8(first)), _mm_cmpeq_epi8(v2, _mm_set1_epi8(end)))));
}

template <>
__attribute__((target("avx2"))) inline uint32_t blockMask<32>(const char* h, size_t last, char first, char end) {
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
  const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + last));
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpeq_epi8(v1, _mm256_set1_epi8(first)), _mm256_cmpeq_epi8(v2, _mm256_set1_epi8(end)))));
}

}  // namespace

// Inlined into each caller, so the wide blocks' compare is compiled with AVX2 in the one that
// has it.
template <int kWidth>
__attribute__((always_inline)) inline void ByteFinder::forEachMatchBlocks(std::string_view hay, size_t from, Visitor visit, void* context) const {
  const char* h = hay.data();
  const size_t k = needle_.size(), last = k - 1;
  size_t p = from;
  while (p + last + kWidth <= hay.size()) {
    uint32_t mask = blockMask<kWidth>(h + p, last, needle_[0], needle_[last]);
    size_t skipTo = p + kWidth;
    while (mask) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
      // For a two-byte needle the mask already proves the match, so only longer needles compare
      // their middle bytes.
      if (k > 2 && std::memcmp(h + at + 1, needle_.data() + 1, k - 2) != 0) {
        mask &= mask - 1;
        continue;
      }
      const size_t next = visit(context, at);
      if (next == npos) return;
      // A visit result past this block jumps straight there. One inside the block clears the mask
      // bits below it, so hits the visitor skipped are not reported. E.g. width 16, p 32, a hit at
      // 35 and next 40 keep bits 8 to 15, while next 60 moves p to 60.
      if (next - p >= kWidth) {
        skipTo = next;
        break;
      }
      mask &= ~0u << (next - p);
    }
    p = skipTo;
  }
  // The rest, shorter than one block.
  for (size_t at; p <= hay.size() && (at = findScalar(hay, p)) != npos;) {
    p = visit(context, at);
    if (p == npos) return;
  }
}

void ByteFinder::forEachMatch(std::string_view hay, size_t from, Visitor visit, void* context) const {
  if (needle_.empty()) {
    // An empty needle matches at every position up to and including hay.size(), in the steps the
    // visitor chooses.
    for (size_t p = from; p <= hay.size(); p = visit(context, p))
      if (p == npos) return;
    return;
  }
  if (avx2_) forEachMatchBlocksAvx2(hay, from, visit, context);
  else forEachMatchBlocks<16>(hay, from, visit, context);
}

__attribute__((target("avx2"))) void ByteFinder::forEachMatchBlocksAvx2(std::string_view hay, size_t from,
                                                                       Visitor visit, void* context) const {
  forEachMatchBlocks<32>(hay, from, visit, context);
}

}  // namespace morvane
