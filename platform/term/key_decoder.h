#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Terminal input bytes -> key codes (platform/keys.h). Pure: no I/O, and time
// comes in as an argument, so tests drive the lone-ESC timeout with their own
// clock. Input may arrive in any pieces; a partial sequence waits for the
// rest (or for the timeout). Accepted in every mode, whatever was requested:
// legacy bytes, SS3, CSI ~ (xterm, rxvt), xterm modifyOtherKeys (CSI 27;m;c~),
// CSI c;m u (kitty and xterm), the Linux console's CSI [A..[E, and bracketed
// paste. Replies (device attributes, cursor reports, kitty flags, xterm's
// modifier options, status strings) and unknown sequences are consumed whole;
// the answers the backend asks for at start are kept (replies()).
//
// Choices where terminals leave room:
// - Modifiers without a key code of their own are ignored on navigation and
//   function keys (Shift-F3 is F3); Ctrl or Alt with a printable key that has
//   no code (Ctrl-1, Alt-x in CSI u form) gives nothing.
// - Alt-M (ESC m, CSI 109;3u) is always Ctrl-M, as most terminals send Ctrl-M
//   as Enter.
// - Under kitty's "all keys as escape codes" every text key is a CSI u key;
//   it types the text reported with it, else its shifted key under Shift,
//   else itself (letters in upper case under Shift or Caps Lock): the same
//   characters the legacy bytes would have typed.
// - 0A is Enter: some terminals send it for keypad Enter (alacritty), and
//   Ctrl-J has no meaning here.
// - ESC followed by a byte that starts no sequence is the Esc key followed by
//   that byte's key (a fast typist, or Alt with a key).
// - A partial sequence that stays silent for the delay: a lone ESC is Esc;
//   ESC [ or ESC O is Esc and then '[' or 'O'; anything longer is dropped.
// - Inside a bracketed paste, printable characters are typed and everything
//   else, Enter and Tab included, is dropped: a paste never works a command.
// - Keypad keys: only sequences that name the keypad are keypad keys. SS3 p-y
//   and n, and kitty's KP_0..KP_9 and KP_DECIMAL, type their digit or point
//   (Num Lock is on when they come); kitty's keypad navigation codes, and on
//   the Linux console (whose keypad sends SS3 letters whatever Num Lock says)
//   SS3 p-y and n, are key::KeypadNav + digit for the screen layer to resolve.
//   Where the keypad sends the same bytes as the dedicated keys (xterm's
//   keypad with Num Lock off: CSI H, CSI A, ...), those keys are what it is.
namespace dw::term {

using Millis = std::int64_t;

struct CsiParams;

struct DecoderOptions {
  // The Linux console: SS3 R is keypad *, its keypad sends SS3 letters in
  // application mode whatever the Num Lock state, and the Ctrl state of keys
  // that have a Ctrl form (CR, ESC, Home, End, PgUp, PgDn) comes from ctrlHeld.
  bool linuxConsole = false;
  // The terminal's erase character is ^H: byte 08 is Backspace, not Ctrl-H.
  bool eraseIsCtrlH = false;
  // Silence after a partial sequence (a lone ESC) before it is resolved.
  int escDelayMs = 50;
  // Linux console: whether Ctrl is held now. Asked at most once per feed.
  std::function<bool()> ctrlHeld;
};

class KeyDecoder {
 public:
  // The longest partial sequence kept; a longer one is skipped to its end.
  static constexpr std::size_t kMaxPending = 64;

  explicit KeyDecoder(DecoderOptions options = {});

  // Bytes read from the terminal at time `now`.
  void feed(std::string_view bytes, Millis now);
  // The next key, or key::None. Resolves a partial sequence that has been
  // silent for the escape delay.
  int next(Millis now);
  // Milliseconds until next() would resolve a partial sequence by timeout;
  // -1 when nothing is waiting for one.
  int msUntilTimeout(Millis now) const;

  std::size_t pendingBytes() const { return pending_.size(); }
  std::size_t queuedKeys() const { return keys_.size(); }
  // What the terminal has answered to the backend's questions so far.
  struct Replies {
    int deviceAttributes = 0;  // primary device attribute replies (CSI ? ... c)
    int kittyFlags = -1;       // the kitty keyboard flags reported (CSI ? flags u)
    int modifyOtherKeys = -1;  // xterm's modifyOtherKeys level reported (CSI > 4 ; level m)
    bool directColour = false; // the SGR probe came back with its 24-bit colour
  };
  const Replies& replies() const { return replies_; }
  int deviceAttributeReplies() const { return replies_.deviceAttributes; }

 private:
  struct Step {
    bool complete;    // false: more bytes are needed
    std::size_t used; // bytes consumed
    int key;          // key::None: consumed without a key
  };

  void drain();
  void resolveTimeout();
  Step parse(std::string_view s);
  Step parseEscape(std::string_view s);
  Step parseSs3(std::string_view s);
  Step parseDcs(std::string_view s);
  void noteString(std::string_view body);
  Step parseCsi(std::string_view s);
  Step parseUtf8(std::string_view s);
  int controlKey(unsigned char byte);
  int csiKey(char leader, const std::string_view params, char final);
  int kittyKey(const CsiParams& p, int mods);
  int codeKey(long code, int mods) const;
  static int textKey(long codePoint);
  bool ctrlNow();
  int withCtrl(int key, int ctrlKey, int mods);

  DecoderOptions opt_;
  std::string pending_;
  std::deque<int> keys_;
  Millis lastInput_ = 0;
  bool inPaste_ = false;
  bool skipping_ = false;       // inside an over-long sequence, up to its final byte
  bool skippingString_ = false; // inside an over-long string reply, up to BEL or ST
  bool stringEsc_ = false;      // the last byte skipped in a string was ESC
  bool escCtrl_ = false;        // Linux console: Ctrl state when a lone ESC came
  std::optional<bool> ctrlSample_;
  Replies replies_;
};

}  // namespace dw::term
