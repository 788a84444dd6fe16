#pragma once
#include <cstddef>

// How much a read-ahead sequence reads at a time, on every engine: a short
// read costs one small search, a long one grows to few large ones, and long
// memos make a batch end early rather than hold tens of megabytes.
namespace dw::engine::read_ahead {

inline constexpr int kFirstRows = 64;
inline constexpr int kMostRows = 4096;
inline constexpr std::size_t kMostBytes = std::size_t{8} << 20;

}  // namespace dw::engine::read_ahead
