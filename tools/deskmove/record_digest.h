#pragma once
#include <cstdint>
#include <cstring>
#include <span>

namespace dw::move {

// The length of a memo without its trailing blanks, as the engines store
// it (they hand it out blank-filled); eight bytes at a time, as most of a
// memo is usually blank.
inline std::size_t memoLength(std::span<const std::uint8_t> memo) {
  std::size_t n = memo.size();
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, memo.data() + n - 8, 8);
    if (w != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && memo[n - 1] == ' ') --n;
  return n;
}

// A 64-bit digest of one record and its memo (FNV-1a, then mixed; the memo
// without its trailing blanks): the sum over a file's records compares the
// contents of two files whatever the order in which they are read.
inline std::uint64_t recordDigest(std::span<const std::uint8_t> image, std::span<const std::uint8_t> memo) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : image) h = (h ^ b) * 0x100000001b3ull;
  h = (h ^ 0xff) * 0x100000001b3ull;
  for (std::uint8_t b : memo.first(memoLength(memo))) h = (h ^ b) * 0x100000001b3ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

}  // namespace dw::move
