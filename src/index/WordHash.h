#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvane {

// The hash of a word in the per-file set of distinct words and in the buckets' lookups (memory
// only, never stored). Most words are a few bytes long, so it reads the whole word in one or
// two loads instead of a byte loop, and mixes with one 64x64->128 multiply; the low bits pick
// the slot, so all 32 must be well mixed.
namespace detail {
inline uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint64_t load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint64_t mix(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}
}  // namespace detail

inline uint32_t wordHash(std::string_view w) {
  using detail::load32;
  using detail::load64;
  using detail::mix;
  constexpr uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL, k2 = 0x8ebc6af09c88c6e3ULL;
  const char* p = w.data();
  const size_t n = w.size();
  uint64_t a = 0, b = 0, seed = k0;
  if (n <= 16) {
    if (n >= 8) {
      a = load64(p);
      b = load64(p + n - 8);
    } else if (n >= 4) {
      a = load32(p);
      b = load32(p + n - 4);
    } else if (n > 0) {
      a = (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
          (static_cast<uint64_t>(static_cast<unsigned char>(p[n >> 1])) << 8) |
          static_cast<unsigned char>(p[n - 1]);
    }
  } else {
    size_t i = 0;
    for (; i + 16 < n; i += 16) seed = mix(load64(p + i) ^ k1, load64(p + i + 8) ^ seed);
    a = load64(p + n - 16);
    b = load64(p + n - 8);
  }
  const uint64_t h = mix(a ^ k1, b ^ seed ^ n) ^ k2;
  const uint64_t m = mix(h, k1 ^ n);
  return static_cast<uint32_t>(m ^ (m >> 32));
}

}  // namespace morvane
