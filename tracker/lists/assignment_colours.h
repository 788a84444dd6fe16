#pragma once
#include <cstdint>

// The colours every list window of assignments shares: the lists by date
// and by DOC number, the matches of a search and an assignment's history.
namespace dw::assignment_colours {

inline constexpr std::uint8_t kWindow = 0x1F;   // bright white on blue
inline constexpr std::uint8_t kLocator = 0x1B;  // light cyan on blue: locator and legend rows
inline constexpr std::uint8_t kHeading = 0x0B;  // light cyan on black
inline constexpr std::uint8_t kRowColours = 0x70;     // black on light grey
inline constexpr std::uint8_t kBar = kWindow;   // the window's colours across the grey rows
inline constexpr std::uint8_t kShadow = 0x07;   // light grey on black

}  // namespace dw::assignment_colours
