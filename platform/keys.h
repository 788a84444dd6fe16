#pragma once
// Key codes as the keyboard layer reports them and the programs compare them.
// Printable keys report their code page 437 character (32..255); 0 = no key.
namespace dw::key {

constexpr int None = 0;
constexpr int Esc = 256;
constexpr int Enter = 257;
constexpr int Backspace = 258;
constexpr int Tab = 259;
constexpr int KeypadStar = 260;
constexpr int Home = 261;
constexpr int Up = 262;
constexpr int PgUp = 263;
constexpr int Left = 265;
constexpr int Right = 266;
constexpr int End = 268;
constexpr int Down = 269;
constexpr int PgDn = 270;
constexpr int Ins = 271;
constexpr int Del = 272;
constexpr int ShiftTab = 276;
constexpr int CtrlEsc = 279;
constexpr int CtrlEnter = 280;
constexpr int CtrlHome = 283;
constexpr int CtrlPgUp = 284;
constexpr int CtrlEnd = 287;
constexpr int CtrlPgDn = 288;
constexpr int F1 = 2049;
constexpr int F2 = 2050;
constexpr int F3 = 2051;
constexpr int F4 = 2052;
constexpr int F5 = 2053;
constexpr int F6 = 2054;
constexpr int F7 = 2055;
constexpr int F8 = 2056;
constexpr int F9 = 2057;
constexpr int F10 = 2058;
constexpr int CtrlA = 577;
constexpr int CtrlZ = 602;

// Ctrl plus a letter, 'A'..'Z' or 'a'..'z'.
constexpr int ctrl(char letter) {
  return CtrlA + ((letter >= 'a' ? letter - 'a' : letter - 'A'));
}
constexpr int CtrlC = ctrl('C');
constexpr int CtrlM = ctrl('M');

// A numeric-keypad key that the terminal reported as a keypad key while the
// keypad was in navigation mode (kitty's KP_HOME, KP_LEFT, ...): it types its
// digit in inputs that want Num Lock on and is the navigation key elsewhere.
// KeypadNav + 0..9 are the digit keys, KeypadNav + 10 the decimal point.
// These codes never leave the screen layer: readKey() resolves them.
constexpr int KeypadNav = 3000;
constexpr int KeypadNavLast = KeypadNav + 10;

// Internal code a backend returns when it has no key but the screen must be
// redrawn (terminal resized, resumed after a child). Never reaches a procedure.
constexpr int Redraw = 3100;

// Internal code a backend returns when the user asks to end the program from
// a screen that cannot show the program (a terminal too small); the screen
// layer hands it to the program's leave-on-request step.
constexpr int Quit = 3101;

constexpr bool isPrintable(int code) { return code >= 32 && code <= 255; }
constexpr bool isFunctionKey(int code) { return code >= F1 && code <= F10; }

// The navigation key a keypad key stands for when Num Lock is off.
constexpr int keypadNavigation(int code) {
  switch (code - KeypadNav) {
    case 0: return Ins;
    case 1: return End;
    case 2: return Down;
    case 3: return PgDn;
    case 4: return Left;
    case 6: return Right;
    case 7: return Home;
    case 8: return Up;
    case 9: return PgUp;
    case 10: return Del;
    default: return None;  // keypad 5 has no navigation meaning
  }
}
constexpr int keypadDigit(int code) {
  return code == KeypadNav + 10 ? '.' : '0' + (code - KeypadNav);
}

}  // namespace dw::key
