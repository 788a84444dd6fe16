#include "platform/term/key_tables.h"


#include "platform/keys.h"

namespace dw::term {
namespace {

using namespace dw::key;

constexpr int kNav(int digit) { return KeypadNav + digit; }

constexpr Ss3Entry kSs3[] = {
    {'A', Up, 0, 0},          {'B', Down, 0, 0},        {'C', Right, 0, 0},
    {'D', Left, 0, 0},        {'H', Home, CtrlHome, 0}, {'F', End, CtrlEnd, 0},
    {'E', kNav(5), 0, 0},     // keypad 5 with Num Lock off
    {'P', F1, 0, 0},          {'Q', F2, 0, '/'},        {'R', F3, 0, KeypadStar},
    {'S', F4, 0, '-'},        {'M', Enter, CtrlEnter, 0},
    {'j', KeypadStar, 0, 0},  {'k', '+', 0, 0},         {'l', ',', 0, '+'},
    {'m', '-', 0, 0},         {'o', '/', 0, 0},         {'X', '=', 0, 0},
    {'I', Tab, 0, 0},         {' ', ' ', 0, 0},
    // Keypad digits and point in application mode: Num Lock is on wherever
    // they arrive like this, except on the Linux console, which sends them
    // for the navigation keys too; there they are keypad keys whose meaning
    // the screen layer decides.
    {'n', '.', 0, kNav(10)},  {'p', '0', 0, kNav(0)},   {'q', '1', 0, kNav(1)},
    {'r', '2', 0, kNav(2)},   {'s', '3', 0, kNav(3)},   {'t', '4', 0, kNav(4)},
    {'u', '5', 0, kNav(5)},   {'v', '6', 0, kNav(6)},   {'w', '7', 0, kNav(7)},
    {'x', '8', 0, kNav(8)},   {'y', '9', 0, kNav(9)},
    // rxvt: Ctrl with the arrows.
    {'a', Up, 0, 0},          {'b', Down, 0, 0},        {'c', Right, 0, 0},
    {'d', Left, 0, 0},
};

constexpr KeyEntry kCsiLetters[] = {
    {'A', Up, 0},   {'B', Down, 0},   {'C', Right, 0}, {'D', Left, 0},
    {'H', Home, CtrlHome}, {'F', End, CtrlEnd},
    {'E', kNav(5), 0}, {'G', kNav(5), 0},  // keypad 5 (xterm, Linux console)
    {'P', F1, 0},   {'Q', F2, 0},     {'R', F3, 0},    {'S', F4, 0},
    {'Z', ShiftTab, 0},
    // rxvt: Shift with the arrows.
    {'a', Up, 0},   {'b', Down, 0},   {'c', Right, 0}, {'d', Left, 0},
};

constexpr KeyEntry kCsiNumbers[] = {
    {1, Home, CtrlHome}, {2, Ins, 0},  {3, Del, 0},  {4, End, CtrlEnd},
    {5, PgUp, CtrlPgUp}, {6, PgDn, CtrlPgDn}, {7, Home, CtrlHome}, {8, End, CtrlEnd},
    {11, F1, 0}, {12, F2, 0}, {13, F3, 0}, {14, F4, 0}, {15, F5, 0},
    {17, F6, 0}, {18, F7, 0}, {19, F8, 0}, {20, F9, 0}, {21, F10, 0},
    {57427, kNav(5), 0},  // kitty KP_BEGIN
};

constexpr KeyEntry kKitty[] = {
    {57399, '0', 0}, {57400, '1', 0}, {57401, '2', 0}, {57402, '3', 0},
    {57403, '4', 0}, {57404, '5', 0}, {57405, '6', 0}, {57406, '7', 0},
    {57407, '8', 0}, {57408, '9', 0}, {57409, '.', 0},  // KP_0..KP_9, KP_DECIMAL
    {57410, '/', 0}, {57411, KeypadStar, 0}, {57412, '-', 0}, {57413, '+', 0},
    {57414, Enter, CtrlEnter}, {57415, '=', 0}, {57416, ',', 0},
    // The keypad in navigation mode: KP_LEFT, KP_RIGHT, KP_UP, KP_DOWN,
    // KP_PAGE_UP, KP_PAGE_DOWN, KP_HOME, KP_END, KP_INSERT, KP_DELETE, KP_BEGIN.
    {57417, kNav(4), 0}, {57418, kNav(6), 0}, {57419, kNav(8), 0}, {57420, kNav(2), 0},
    {57421, kNav(9), CtrlPgUp}, {57422, kNav(3), CtrlPgDn}, {57423, kNav(7), CtrlHome},
    {57424, kNav(1), CtrlEnd}, {57425, kNav(0), 0}, {57426, kNav(10), 0},
    {57427, kNav(5), 0},
};

template <typename T, std::size_t N, typename Id>
const T* find(const T (&table)[N], Id id) {
  for (const T& e : table) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

const Ss3Entry* findSs3(char final) {
  for (const Ss3Entry& e : kSs3) {
    if (e.final == final) return &e;
  }
  return nullptr;
}
const KeyEntry* findCsiLetter(char final) { return find(kCsiLetters, static_cast<int>(final)); }
const KeyEntry* findCsiNumber(int number) { return find(kCsiNumbers, number); }
const KeyEntry* findKittyFunctional(int code) { return find(kKitty, code); }

}  // namespace dw::term
