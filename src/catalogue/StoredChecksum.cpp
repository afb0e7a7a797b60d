/*
 * Folds the bytes into one 64-bit state eight at a time, seeded with the input length, then runs a
 * final shift-and-multiply mix so that high bits reach the low ones.
 */
#include "catalogue/StoredChecksum.h"

#include <bit>
#include <cstring>

namespace morvane {

uint64_t storedChecksum(std::string_view bytes) {
  constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t h = 0x27D4EB2F165667C5ull ^ (bytes.size() * kMul2);
  size_t i = 0;
  // Words are read in host byte order through memcpy, so no alignment is needed.
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h ^= w * kMul1;
    h = std::rotl(h, 31) * kMul2;
  }
  // The last one to seven bytes are zero-padded to a full word, so only the length in the seed
  // tells such a tail from the same tail followed by zero bytes.
  if (i < bytes.size()) {
    uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, bytes.size() - i);
    h ^= w * kMul1;
    h = std::rotl(h, 31) * kMul2;
  }
  h ^= h >> 33;
  h *= kMul1;
  h ^= h >> 29;
  return h;
}

}  // namespace morvane
