#pragma once
#include <cstdint>
#include <vector>

namespace dw::move {

// A 64-bit digest of one record and its memo (FNV-1a, then mixed): the sum
// over a file's records compares the contents of two files whatever the
// order in which they are read.
inline std::uint64_t recordDigest(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& memo) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : image) h = (h ^ b) * 0x100000001b3ull;
  h = (h ^ 0xff) * 0x100000001b3ull;
  for (std::uint8_t b : memo) h = (h ^ b) * 0x100000001b3ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

}  // namespace dw::move
