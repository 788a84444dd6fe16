#pragma once
#include <cstdint>
#include <string>

// The "Search for:" prompt of the assignment lists: the words to look for,
// edited in a small window. Enter searches; a search that finds nothing says
// so and the words can be changed; Esc or F2 gives up.
namespace dw {

// Matches are counted up to this many; one more stands for "over".
inline constexpr std::int64_t kMatchesCounted = 1000;

// Asks for the words (starting from `words`) until they match at least one
// assignment; returns how many they match (kMatchesCounted + 1 for more than
// kMatchesCounted), with `words` the words asked. 0
// when the user gave up (words as they were), -1 when the file could not be
// read (CHKERR has reported it).
std::int64_t askForMatches(std::string& words);

}  // namespace dw
