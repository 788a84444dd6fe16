#pragma once
#include <cstddef>
#include <string_view>

// Searching text the way the report viewer's search reads it: the letters a
// to z of the text count as their capitals, every other byte as itself.
namespace dw {

// Offset of the first place in `text` where `needle` stands once the text's
// letters a to z are turned into capitals, or npos. The needle is taken as it
// is, so a needle holding one of a to z is never found. An empty needle is
// found at 0.
std::size_t findFolded(std::string_view text, std::string_view needle);

}  // namespace dw
