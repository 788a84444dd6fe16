/*
 * Names the code page 437 byte values that the screens draw frames, dividers and block letters
 * with; each constant is one byte put into a screen cell.
 */
#pragma once
#include <cstdint>

// Code page 437 characters the screens draw with.
namespace dw::cp437 {

constexpr std::uint8_t DblTopLeft = 0xC9;      // ╔
constexpr std::uint8_t DblTopRight = 0xBB;     // ╗
constexpr std::uint8_t DblBottomLeft = 0xC8;   // ╚
constexpr std::uint8_t DblBottomRight = 0xBC;  // ╝
constexpr std::uint8_t DblHorizontal = 0xCD;   // ═
constexpr std::uint8_t DblVertical = 0xBA;     // ║
// In these tee names the first word is the frame side: DblTeeRightSingle joins a double vertical
// side to a single line going right, as a divider inside a double box needs.
constexpr std::uint8_t DblTeeRightSingle = 0xC7;  // ╟ (double side, single line going right)
constexpr std::uint8_t DblTeeLeftSingle = 0xB6;   // ╢
constexpr std::uint8_t DblTeeRight = 0xCC;     // ╠
constexpr std::uint8_t DblTeeLeft = 0xB9;      // ╣
constexpr std::uint8_t TopLeft = 0xDA;         // ┌
constexpr std::uint8_t TopRight = 0xBF;        // ┐
constexpr std::uint8_t BottomLeft = 0xC0;      // └
constexpr std::uint8_t BottomRight = 0xD9;     // ┘
constexpr std::uint8_t Horizontal = 0xC4;      // ─
constexpr std::uint8_t Vertical = 0xB3;        // │
constexpr std::uint8_t TeeRight = 0xC3;        // ├
constexpr std::uint8_t TeeLeft = 0xB4;         // ┤
// The reverse pairing: a single vertical side meeting a double horizontal line.
constexpr std::uint8_t SglTeeRightDouble = 0xC6;  // ╞
constexpr std::uint8_t SglTeeLeftDouble = 0xB5;   // ╡
// FullBlock and UpperHalfBlock draw the STOP! letters in the error box.
constexpr std::uint8_t FullBlock = 0xDB;       // █
constexpr std::uint8_t UpperHalfBlock = 0xDF;  // ▀
constexpr std::uint8_t LowerHalfBlock = 0xDC;  // ▄

}  // namespace dw::cp437
