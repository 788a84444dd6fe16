#pragma once
#include <cstdint>

// What each terminal key sequence means, as data. The decoder finds a
// sequence's shape (SS3 letter, CSI number ~, CSI letter, CSI code u) and looks
// its final byte or number up here.
namespace dw::term {

// Modifier bits as terminals encode them (parameter value minus one).
namespace mod {
constexpr int Shift = 1;
constexpr int Alt = 2;
constexpr int Ctrl = 4;
constexpr int CapsLock = 64;  // kitty only
}  // namespace mod

struct KeyEntry {
  int id;        // final byte, number or code
  int key;       // key code
  int ctrlKey;   // key code with Ctrl held, or 0 when Ctrl changes nothing
};

// SS3 letter (ESC O letter). `linuxKey`, when not 0, replaces `key` on the
// Linux console, whose keypad in application mode sends SS3 letters whatever
// the Num Lock state (its SS3 Q/R/S/l are keypad / * - +, not F2-F4).
struct Ss3Entry {
  char final;
  int key;
  int ctrlKey;
  int linuxKey;
};

// Each lookup returns nullptr for a sequence with no meaning here.
const Ss3Entry* findSs3(char final);
const KeyEntry* findCsiLetter(char final);   // CSI [1;mods] letter
const KeyEntry* findCsiNumber(int number);   // CSI number [;mods] ~  (and rxvt ^ @ $)
const KeyEntry* findKittyFunctional(int code);  // CSI 57344.. u: the keypad keys

}  // namespace dw::term
