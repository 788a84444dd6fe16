#include "platform/folded_search.h"

#include <cstdint>
#include <cstring>

namespace dw {
namespace {

// Sixteen bytes at a time; the compiler maps this onto the host's vector
// registers (or plain code where it has none).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const unsigned char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class Vector>
inline bool anySet(Vector v) {
  static_assert(sizeof(Vector) == 16);
  std::uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

inline bool isCapital(unsigned char c) { return c >= 'A' && c <= 'Z'; }
inline unsigned char folded(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// A needle byte is matched by text bytes b with (b & mask) == byte: for a
// capital letter both cases, for anything else the byte itself.
inline unsigned char maskFor(unsigned char c) { return isCapital(c) ? 0xDF : 0xFF; }

bool matchesAt(const unsigned char* t, const unsigned char* n, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i)
    if (folded(t[i]) != n[i]) return false;
  return true;
}

}  // namespace

std::size_t findFolded(std::string_view text, std::string_view needle) {
  const std::size_t len = needle.size();
  if (len == 0) return 0;
  if (len > text.size()) return std::string_view::npos;
  const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
  for (std::size_t i = 0; i < len; ++i)
    if (n[i] >= 'a' && n[i] <= 'z') return std::string_view::npos;  // folded text has none

  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = text.size() - len;  // the last possible start
  const unsigned char first = n[0], final = n[len - 1];
  const unsigned char firstMask = maskFor(first), finalMask = maskFor(final);

  // Candidates are the starts where the needle's first and last bytes both
  // match; only those are compared in full.
  std::size_t i = 0;
  if (last >= 16) {
    const Bytes16 vFirst = Bytes16{} + first, vFinal = Bytes16{} + final;
    const Bytes16 mFirst = Bytes16{} + firstMask, mFinal = Bytes16{} + finalMask;
    for (; i + 15 <= last; i += 16) {
      const auto hit = ((load16(t + i) & mFirst) == vFirst) & ((load16(t + i + len - 1) & mFinal) == vFinal);
      if (!anySet(hit)) continue;
      for (std::size_t k = 0; k < 16; ++k)
        if (matchesAt(t + i + k, n, len)) return i + k;
    }
  }
  for (; i <= last; ++i)
    if ((t[i] & firstMask) == first && matchesAt(t + i, n, len)) return i;
  return std::string_view::npos;
}

}  // namespace dw
