/*
 * Tests KeyDecoder, which turns terminal input bytes into the key codes of platform/keys.h. Bytes
 * go in through feed(bytes, now) and come out one key per next(now) call until None. Every time is
 * passed in explicitly, so the ESC delay is tested without real clocks, and msUntilTimeout reports
 * how long is left. Most cases go through expectProfile, which decodes each byte string whole and
 * split at every byte, so a key must come out the same however reads break up the input. Other
 * tests read the answers the decoder keeps: replies(), deviceAttributeReplies() and
 * pendingBytes().
 */
#include "platform/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace dw::term {
namespace {

using namespace dw::key;

// name labels the failure through SCOPED_TRACE; keys is the exact ordered list the bytes must
// produce, so a missing, extra or reordered key fails the case.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// Feeds the bytes in two pieces (split at `split`), then lets any escape
// delay pass, and collects every key.
std::vector<int> decode(const DecoderOptions& options, const std::string& bytes,
                        std::size_t split = std::string::npos) {
  // A fresh decoder for every call, so nothing left pending from one split can leak into the next.
  KeyDecoder d(options);
  std::vector<int> keys;
  // Drains next() until it returns None; keys that are ready come out one per call.
  auto collect = [&](Millis now) {
    for (int k = d.next(now); k != None; k = d.next(now)) keys.push_back(k);
  };
  // The default npos clamps to the full length, so the whole string goes in the first feed and the
  // second feed is empty. For example, "\x1b[A" split at 1 feeds ESC first, then "[A".
  split = std::min(split, bytes.size());
  d.feed(std::string_view(bytes).substr(0, split), 0);
  // Draining at time 0 between the pieces checks that a prefix such as a lone ESC is held back
  // rather than emitted early, because no delay has passed yet.
  collect(0);
  d.feed(std::string_view(bytes).substr(split), 0);
  collect(0);
  // 1000 ms after bytes fed at time 0 is past the 50 ms default delay and the 300 ms delay used
  // later, so a trailing lone ESC or a timed-out fragment is flushed here.
  collect(1000);
  return keys;
}

// Every case, whole and split at every byte, gives its keys.
void expectProfile(const DecoderOptions& options, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(options, c.bytes), c.keys);
    // Splits at 0 and at the full length are the same as the whole feed already checked above, so
    // only the inner positions are tried.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      // ASSERT_EQ returns from expectProfile at the first bad split, so the remaining cases of
      // that profile go unchecked until it passes.
      ASSERT_EQ(decode(options, c.bytes, split), c.keys) << "split at " << split;
    }
  }
}

// E is the ESC byte that begins every escape sequence in these cases.
const std::string E = "\x1b";

// Single bytes and ESC-prefixed pairs with default options: ESC followed by a letter is read as
// Alt, except where a case shows it as Esc and then the key.
TEST(KeyDecoder, LegacyBytes) {
  expectProfile({}, {
      {"printable", "aZ ~", {'a', 'Z', ' ', '~'}},
      {"Enter", "\r", {Enter}},
      {"Tab", "\t", {Tab}},
      {"Backspace 7F", "\x7f", {Backspace}},
      {"08 is Ctrl-H while VERASE is not ^H", "\x08", {ctrl('H')}},
      {"Ctrl letters", "\x01\x03\x11\x1a", {CtrlA, CtrlC, ctrl('Q'), CtrlZ}},
      {"0A is Enter (alacritty's keypad Enter)", "\x0a\r", {Enter, Enter}},
      {"NUL and Ctrl-\\ ] ^ _ mean nothing", std::string("\0\x1c\x1d\x1e\x1f", 5) + "x", {'x'}},
      {"lone ESC after the delay", E, {Esc}},
      {"ESC ESC", E + E, {Esc, Esc}},
      {"Alt-M", E + "m", {CtrlM}},
      {"Alt-Shift-M", E + "M", {CtrlM}},
      {"ESC then a key", E + "x", {Esc, 'x'}},
      {"ESC then Enter", E + "\r", {Esc, Enter}},
      {"Linux Shift-Tab", E + "\t", {ShiftTab}},
  });
  // eraseIsCtrlH changes only what 0x08 means: with it set, 0x08 becomes Backspace like 0x7F
  // instead of ctrl('H').
  DecoderOptions ctrlH;
  ctrlH.eraseIsCtrlH = true;
  expectProfile(ctrlH, {{"08 is Backspace when VERASE is ^H", "\x08\x7f", {Backspace, Backspace}}});
}

// CSI and SS3 forms: the first parameter picks the key, a second parameter carries the modifier (5
// for Ctrl, 2 for Shift in these cases), and the 27;mod;code~ form names the key by its character
// code.
TEST(KeyDecoder, XtermModifyOtherKeys) {
  expectProfile({}, {
      {"arrows", E + "[A" + E + "[B" + E + "[C" + E + "[D", {Up, Down, Right, Left}},
      {"cursor keys in application mode", E + "OA" + E + "OD", {Up, Left}},
      {"Home End", E + "[H" + E + "[F" + E + "OH" + E + "OF", {Home, End, Home, End}},
      {"Home End ~ forms", E + "[1~" + E + "[4~" + E + "[7~" + E + "[8~", {Home, End, Home, End}},
      {"PgUp PgDn Ins Del", E + "[5~" + E + "[6~" + E + "[2~" + E + "[3~", {PgUp, PgDn, Ins, Del}},
      {"F1-F4", E + "OP" + E + "OQ" + E + "OR" + E + "OS", {F1, F2, F3, F4}},
      {"F1-F4 CSI", E + "[P" + E + "[Q" + E + "[R" + E + "[S", {F1, F2, F3, F4}},
      {"F1-F5 ~", E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~" + E + "[15~", {F1, F2, F3, F4, F5}},
      {"F6-F10", E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~", {F6, F7, F8, F9, F10}},
      {"F11 F12 have no code", E + "[23~" + E + "[24~", {}},
      {"Ctrl-Home End PgUp PgDn", E + "[1;5H" + E + "[1;5F" + E + "[5;5~" + E + "[6;5~",
       {CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn}},
      {"Ctrl-Enter", E + "[27;5;13~", {CtrlEnter}},
      {"Ctrl-Esc", E + "[27;5;27~", {CtrlEsc}},
      {"Ctrl-M", E + "[27;5;109~", {CtrlM}},
      {"Ctrl-I is not Tab", E + "[27;5;105~", {ctrl('I')}},
      {"Shift-! as modifyOtherKeys", E + "[27;2;33~", {'!'}},
      {"Shift-Tab", E + "[Z" + E + "[27;2;9~", {ShiftTab, ShiftTab}},
      {"modifiers without a code of their own are ignored", E + "[1;2P" + E + "[1;5R" + E + "[1;3A" + E + "[3;5~",
       {F1, F3, Up, Del}},
      {"keypad * and + - / in application mode", E + "Oj" + E + "Ok" + E + "Om" + E + "Oo",
       {KeypadStar, '+', '-', '/'}},
      {"keypad digits and point with Num Lock on", E + "Op" + E + "Ot" + E + "Oy" + E + "On", {'0', '4', '9', '.'}},
      {"keypad Enter", E + "OM", {Enter}},
      {"keypad 5 with Num Lock off", E + "[E" + E + "OE", {KeypadNav + 5, KeypadNav + 5}},
  });
}

// CSI u reports: the key code comes first, then the modifiers, and an event type after a colon; in
// these cases only the presses with type 1 or no type give a key.
TEST(KeyDecoder, Kitty) {
  expectProfile({}, {
      {"Esc", E + "[27u", {Esc}},
      {"Ctrl-Esc", E + "[27;5u", {CtrlEsc}},
      {"Enter Ctrl-Enter", E + "[13u" + E + "[13;5u", {Enter, CtrlEnter}},
      {"Ctrl-M", E + "[109;5u", {CtrlM}},
      {"Alt-M", E + "[109;3u", {CtrlM}},
      {"Ctrl-a, Ctrl-Shift-a", E + "[97;5u" + E + "[97;6u", {CtrlA, CtrlA}},
      {"Ctrl with a lock modifier", E + "[97;69u" + E + "[97;133u", {CtrlA, CtrlA}},
      {"alternate keys", E + "[97:65;5u", {CtrlA}},
      {"release events are not keys", E + "[97;5:3u" + E + "[97;5:1u", {CtrlA}},
      {"Shift-Tab", E + "[9;2u", {ShiftTab}},
      {"Backspace", E + "[127u" + E + "[127;5u", {Backspace, Backspace}},
      {"Ctrl or Alt with a non-letter gives nothing", E + "[49;5u" + E + "[120;3u" + E + "[32;5u", {}},
      {"a character by code", E + "[233u", {0x82}},
      {"KP_0..KP_9, KP_DECIMAL type",
       E + "[57399u" + E + "[57403u" + E + "[57408u" + E + "[57409u", {'0', '4', '9', '.'}},
      {"KP_MULTIPLY", E + "[57411u", {KeypadStar}},
      {"KP_ENTER", E + "[57414u" + E + "[57414;5u", {Enter, CtrlEnter}},
      {"KP_DIVIDE SUBTRACT ADD", E + "[57410u" + E + "[57412u" + E + "[57413u", {'/', '-', '+'}},
      {"keypad navigation",
       E + "[57417u" + E + "[57418u" + E + "[57419u" + E + "[57420u" + E + "[57421u" + E + "[57422u",
       {KeypadNav + 4, KeypadNav + 6, KeypadNav + 8, KeypadNav + 2, KeypadNav + 9, KeypadNav + 3}},
      {"keypad Home End Ins Del Begin",
       E + "[57423u" + E + "[57424u" + E + "[57425u" + E + "[57426u" + E + "[57427u" + E + "[57427~",
       {KeypadNav + 7, KeypadNav + 1, KeypadNav + 0, KeypadNav + 10, KeypadNav + 5, KeypadNav + 5}},
      {"Ctrl with keypad Home and PgUp", E + "[57423;5u" + E + "[57421;5u", {CtrlHome, CtrlPgUp}},
      {"other private-use keys", E + "[57376u" + E + "[57441u", {}},
  });
}

// With "report all keys as escape codes" (flags 8, with alternate keys 4 and
// associated text 16) every text key arrives as CSI u and must type exactly
// what the legacy bytes typed.
TEST(KeyDecoder, KittyAllKeysAsEscapeCodes) {
  expectProfile({}, {
      {"letters, digits, space", E + "[97u" + E + "[49u" + E + "[32u", {'a', '1', ' '}},
      {"Shift with associated text", E + "[97:65;2;65u" + E + "[49:33;2;33u" + E + "[47:63;2;63u",
       {'A', '!', '?'}},
      {"Shift with the shifted key only", E + "[97:65;2u" + E + "[49:33;2u" + E + "[59:58;2u", {'A', '!', ':'}},
      {"Shift on a letter without shifted key", E + "[97;2u", {'A'}},
      {"Caps Lock", E + "[97;65u" + E + "[97;66u" + E + "[97;65;65u", {'A', 'a', 'A'}},
      {"Num Lock changes nothing", E + "[97;129u" + E + "[49;129;49u", {'a', '1'}},
      {"text beyond ASCII through code page 437", E + "[233;;233u" + E + "[101;;233u", {0x82, 0x82}},
      {"several code points of text", E + "[101;;101:233u", {'e', 0x82}},
      {"text without a glyph", E + "[128512;;128512u" + "a", {'a'}},
      {"Enter Tab Backspace Esc", E + "[13u" + E + "[9u" + E + "[127u" + E + "[27u",
       {Enter, Tab, Backspace, Esc}},
      {"keypad * and Enter, text or not", E + "[57411;;42u" + E + "[57411u" + E + "[57414u",
       {KeypadStar, KeypadStar, Enter}},
      {"keypad digits with Num Lock on", E + "[57400;129;49u", {'1'}},
      {"Ctrl and Alt keep their meaning", E + "[109;5u" + E + "[109;3u" + E + "[97;5u" + E + "[13;5u" + E + "[27;5u",
       {CtrlM, CtrlM, CtrlA, CtrlEnter, CtrlEsc}},
      {"release events still dropped", E + "[97;1:3u" + "b", {'b'}},
  });
}

// Extra encodings accepted by the default decoder: the ~ final with Ctrl numbers, and finals ^, $
// and @ on the same numbers, as well as lower-case CSI and SS3 letters.
TEST(KeyDecoder, TmuxVteRxvt) {
  expectProfile({}, {
      {"tmux Ctrl-Enter Ctrl-Esc", E + "[13;5u" + E + "[27;5u", {CtrlEnter, CtrlEsc}},
      {"tmux sends Ctrl-M as CR", "\r", {Enter}},
      {"tmux keypad *", E + "Oj", {KeypadStar}},
      {"tmux Home End", E + "[1~" + E + "[4~", {Home, End}},
      {"VTE F10 and F2 (the aliases)", E + "[21~" + E + "OQ", {F10, F2}},
      {"VTE Ctrl-PgUp Ctrl-End", E + "[5;5~" + E + "[1;5F", {CtrlPgUp, CtrlEnd}},
      {"rxvt Ctrl-Home End PgUp PgDn", E + "[7^" + E + "[8^" + E + "[5^" + E + "[6^",
       {CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn}},
      {"rxvt Shift and Ctrl-Shift forms", E + "[2$" + E + "[3@" + E + "[a" + E + "Ob", {Ins, Del, Up, Down}},
  });
}

TEST(KeyDecoder, LinuxConsole) {
  // The ctrlHeld lambda captures ctrl by reference, so changing ctrl below changes what later
  // decoders see without building new options.
  bool ctrl = false;
  DecoderOptions linux;
  linux.linuxConsole = true;
  linux.ctrlHeld = [&] { return ctrl; };
  // These console sequences differ from the default profile: CSI [ letter gives F1 to F5, and the
  // SS3 keypad letters give navigation codes instead of digits.
  const std::vector<Case> plain = {
      {"F1-F5", E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E", {F1, F2, F3, F4, F5}},
      {"F6-F10", E + "[17~" + E + "[21~", {F6, F10}},
      {"keypad * / - +", E + "OR" + E + "OQ" + E + "OS" + E + "Ol", {KeypadStar, '/', '-', '+'}},
      {"keypad digits whatever Num Lock is", E + "Op" + E + "Ox" + E + "On",
       {KeypadNav + 0, KeypadNav + 8, KeypadNav + 10}},
      {"Home End PgUp PgDn Ins", E + "[1~" + E + "[4~" + E + "[5~" + E + "[6~" + E + "[2~",
       {Home, End, PgUp, PgDn, Ins}},
      {"CR, lone ESC", "\r" + E, {Enter, Esc}},
      {"Shift-Tab", E + "\t", {ShiftTab}},
  };
  // Runs with ctrl still false, so plain keys come out unmodified.
  expectProfile(linux, plain);
  // With Ctrl reported held, the same Enter, ESC and navigation bytes turn into their Ctrl keys;
  // keys that have no Ctrl code, such as Del and Tab, stay as they are.
  ctrl = true;
  expectProfile(linux, {
      {"Ctrl-Enter", "\r", {CtrlEnter}},
      {"Ctrl-Esc", E, {CtrlEsc}},
      {"Ctrl-Home End PgUp PgDn", E + "[1~" + E + "[4~" + E + "[5~" + E + "[6~",
       {CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn}},
      {"keys without a Ctrl form", E + "[3~" + "\t", {Del, Tab}},
  });
  // Away from the console, SS3 R is F3 whatever the Ctrl state says.
  DecoderOptions xterm;
  // linuxConsole is left false, so ctrlHeld must not affect decoding even though it always returns
  // true.
  xterm.ctrlHeld = [] { return true; };
  EXPECT_EQ(decode(xterm, E + "OR\r" + E + "[1~"), (std::vector<int>{F3, Enter, Home}));
}

// UTF-8 input is decoded and mapped to the code page 437 byte. Characters with no glyph there,
// code points outside its table, and malformed or overlong forms give no key, and the bytes that
// follow still decode.
TEST(KeyDecoder, Utf8MapsThroughCodePage437) {
  expectProfile({}, {
      {"accented letters", "\xc3\xa9\xc3\x87", {0x82, 0x80}},
      {"box drawing and blocks", "\xe2\x95\x94\xe2\x96\x88", {0xC9, 0xDB}},
      {"no-break space is 255", "\xc2\xa0", {255}},
      {"house is 127", "\xe2\x8c\x82", {127}},
      {"glyphs of control bytes are not keys", "\xe2\x98\xba" "a", {'a'}},
      {"characters without a glyph are dropped", "\xe2\x82\xac" "a", {'a'}},
      {"four-byte characters", "\xf0\x9f\x98\x80" "a", {'a'}},
      {"stray continuation and invalid bytes", "\x80\xff\xfe" "a", {'a'}},
      {"broken sequence keeps the byte that broke it", "\xc3(", {'('}},
      {"overlong forms and surrogates", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80" "a", {'a'}},
  });
}

// Each reply or unknown sequence is followed by 'a', and 'a' must be the only key, which shows the
// decoder skipped exactly the whole sequence and no more.
TEST(KeyDecoder, RepliesAndUnknownSequencesAreSwallowedWhole) {
  expectProfile({}, {
      {"device attributes", E + "[?62;1;2;6;22c" + "a", {'a'}},
      {"cursor position report", E + "[12;40R" + "a", {'a'}},
      {"kitty flags", E + "[?1u" + "a", {'a'}},
      {"mode report", E + "[?2004;2$y" + "a", {'a'}},
      {"unknown final", E + "[5;5x" + E + "[>0;276;0c" + "a", {'a'}},
      {"intermediates", E + "[1 q" + "a", {'a'}},
      {"focus events", E + "[I" + E + "[O" + "a", {'a'}},
      {"unknown SS3", E + "Oz" + "a", {'a'}},
      {"Linux CSI [ with another letter", E + "[[Z" + "a", {'a'}},
  });
  // Replies are counted during feed: next() is never called before the count is read.
  KeyDecoder d;
  d.feed(E + "[?64;1c" + E + "[?62c", 0);
  EXPECT_EQ(d.deviceAttributeReplies(), 2);
}

// ESC P starts a status string only when the bytes after it look like a reply; otherwise it is
// Alt-Shift-P, which gives Esc and 'P', and the bytes after it are decoded as ordinary keys.
TEST(KeyDecoder, StatusStringsAreRepliesOnlyWhenTheyLookLikeOne) {
  expectProfile({}, {
      {"DECRQSS reply", E + "P1$r0;38:2::10:20:30m" + E + "\\" + "a", {'a'}},
      {"invalid request reply, BEL ended", E + "P0$r\a" + "a", {'a'}},
      {"XTVERSION", E + "P>|kitty(0.26.5)" + E + "\\" + "a", {'a'}},
      {"Alt-Shift-P", E + "Pa", {Esc, 'P', 'a'}},
      {"Alt-Shift-P then a digit", E + "P1a", {Esc, 'P', '1', 'a'}},
      {"Alt-Shift-P alone", E + "P", {Esc, 'P'}},
  });
  // A long reply is skipped to its end.
  KeyDecoder d;
  d.feed(E + "P1$r" + std::string(300, '1') + "m" + E + "\\" + "z", 0);
  EXPECT_EQ(d.next(0), 'z');
}

TEST(KeyDecoder, KeepsTheAnswersToTheStartQuestions) {
  // kitty and modifyOtherKeys are -1 when the terminal never answered; direct is true only when
  // the status reply shows the 24-bit colour was kept.
  struct ReplyCase {
    const char* name;
    std::string bytes;
    int kitty, modifyOtherKeys;
    bool direct;
  } cases[] = {
      {"nothing answered", E + "[?62;22c", -1, -1, false},
      {"kitty flags", E + "[?29u" + E + "[?62c", 29, -1, false},
      {"kitty flags 0", E + "[?u", 0, -1, false},
      {"xterm modifyOtherKeys 2", E + "[>4;2m", -1, 2, false},
      {"xterm modifyOtherKeys off", E + "[>4m", -1, 0, false},
      {"another modifier resource", E + "[>1;2m", -1, -1, false},
      {"24-bit colour kept (xterm)", E + "P1$r0;38:2::10:20:30m" + E + "\\", -1, -1, true},
      {"24-bit colour kept (semicolons)", E + "P1$r0;38;2;10;20;30m" + E + "\\", -1, -1, true},
      {"colour turned into the palette", E + "P1$r0;38;5;16m" + E + "\\", -1, -1, false},
      {"request refused", E + "P0$r" + E + "\\", -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    d.feed(c.bytes, 0);
    // Draining at time 1000 makes sure every pending byte has been parsed before replies() is
    // read.
    while (d.next(1000) != None) {
    }
    EXPECT_EQ(d.replies().kittyFlags, c.kitty);
    EXPECT_EQ(d.replies().modifyOtherKeys, c.modifyOtherKeys);
    EXPECT_EQ(d.replies().directColour, c.direct);
  }
}

// Between CSI 200~ and CSI 201~ only printable characters type; control bytes and escape sequences
// inside are dropped, and the Enter after the end marker counts again.
TEST(KeyDecoder, BracketedPasteTypesOnlyPrintables) {
  expectProfile({}, {
      {"paste", E + "[200~ab\r\n\tc\x01" + E + "[A\xc3\xa9" + E + "[201~\r", {'a', 'b', 'c', 0x82, Enter}},
      {"no Esc from inside a paste", E + "[200~" + E + "x" + E + "[201~", {'x'}},
      {"stray end marker", E + "[201~a", {'a'}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  // Default options use a 50 ms delay, which the timings below rely on.
  KeyDecoder d;  // 50 ms
  // -1 means no timeout is pending.
  EXPECT_EQ(d.msUntilTimeout(0), -1);
  d.feed(E, 1000);
  EXPECT_EQ(d.next(1000), None);
  // ESC fed at 1000 times out at 1050, so 40 ms remain at 1010.
  EXPECT_EQ(d.msUntilTimeout(1010), 40);
  EXPECT_EQ(d.next(1049), None);
  EXPECT_EQ(d.next(1050), Esc);
  // Once the Esc is emitted nothing is pending, so the next call gives None and there is no
  // timeout.
  EXPECT_EQ(d.next(2000), None);
  EXPECT_EQ(d.msUntilTimeout(2000), -1);
}

TEST(KeyDecoder, SequenceCompletedWithinTheDelayIsOneKey) {
  // The delay restarts with each feed: ESC at 0 and "[1;5" at 30 move the deadline to 80, so the
  // check at 60 still waits and "H" at 75 completes Ctrl-Home.
  KeyDecoder d;
  d.feed(E, 0);
  EXPECT_EQ(d.next(30), None);
  d.feed("[1;5", 30);
  EXPECT_EQ(d.next(60), None);  // the delay counts from the last byte
  d.feed("H", 75);
  EXPECT_EQ(d.next(75), CtrlHome);
  EXPECT_EQ(d.next(500), None);
}

TEST(KeyDecoder, BytesAfterTheDelayStartAfresh) {
  KeyDecoder d;
  d.feed(E, 0);
  // The ESC fed at 0 timed out at 50, so at 100 it is emitted alone and "[A" decodes as plain
  // characters.
  d.feed("[A", 100);  // the ESC had already been alone for the delay
  std::vector<int> keys;
  for (int k = d.next(100); k != None; k = d.next(100)) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{Esc, '[', 'A'}));
}

TEST(KeyDecoder, TimedOutFragments) {
  // An ESC with one introducer byte times out into Esc and that byte. A CSI missing its final, or
  // a cut UTF-8 sequence, times out into nothing. Each case must leave no pending bytes, so the
  // decoder starts clean.
  struct TimeoutCase {
    std::string fragment;
    std::vector<int> keys;
  } cases[] = {
      {E + "[", {Esc, '['}},
      {E + "O", {Esc, 'O'}},
      {E + "[1;5", {}},
      {"\xe2\x95", {}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.feed(c.fragment, 0);
    // 49 ms is one short of the 50 ms default delay.
    EXPECT_EQ(d.next(49), None);
    std::vector<int> keys;
    for (int k = d.next(50); k != None; k = d.next(50)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(d.pendingBytes(), 0u);
    // A byte fed after the timeout decodes on its own, which shows the fragment left no state
    // behind.
    d.feed("a", 60);
    EXPECT_EQ(d.next(60), 'a');
  }
}

TEST(KeyDecoder, EscDelayIsConfigurable) {
  DecoderOptions slow;
  // At 300 ms the ESC is held until exactly 300; at 0 ms it comes out on the first next() call
  // after the feed.
  slow.escDelayMs = 300;
  KeyDecoder d(slow);
  d.feed(E, 0);
  EXPECT_EQ(d.next(299), None);
  EXPECT_EQ(d.next(300), Esc);
  DecoderOptions instant;
  instant.escDelayMs = 0;
  KeyDecoder z(instant);
  z.feed(E, 0);
  EXPECT_EQ(z.next(0), Esc);
}

TEST(KeyDecoder, OverlongSequenceIsSkippedToItsEnd) {
  KeyDecoder d;
  // Pending input stays within kMaxPending even when a sequence runs far past it. The rest of the
  // sequence, up to its final 'H', is then skipped, so only the 'x' after it comes out.
  d.feed(E + "[" + std::string(500, '1'), 0);
  EXPECT_LE(d.pendingBytes(), KeyDecoder::kMaxPending);
  d.feed(";5Hx", 0);
  EXPECT_EQ(d.next(0), 'x');
  EXPECT_EQ(d.next(1000), None);
}

}  // namespace
}  // namespace dw::term
