#pragma once
#include <cstdint>
#include <cstring>

// REALs in record images: 8-byte IEEE 754 doubles, little-endian, whatever
// the byte order of the host. The bits are copied, never computed, so every
// value (negative zero, NaN payloads) comes back exactly.
namespace dw::engine {

inline void putReal(std::uint8_t* p, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

inline double getReal(const std::uint8_t* p) {
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace dw::engine
