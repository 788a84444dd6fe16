#include "platform/term/key_decoder.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/term/cp437.h"
#include "platform/term/key_tables.h"

namespace dw::term {
namespace {

constexpr char kEsc = '\x1b';

bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isParam(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }

}  // namespace

// The numbers of a CSI sequence: the first sub-field of each of the first
// four parameters (-1 when empty), and what kitty adds to a CSI u key: the
// shifted key (the second sub-field of the first parameter), the event type
// (the second sub-field of the second parameter; 3 is a key release) and the
// text the key types (the sub-fields of the third parameter, code points).
struct CsiParams {
  static constexpr int kMaxText = 8;
  long value[4] = {-1, -1, -1, -1};
  long shifted = -1;
  long event = 1;
  long text[kMaxText] = {};
  int textCount = 0;
  int count = 0;
  bool valid = true;
};

namespace {

CsiParams parseParams(std::string_view text) {
  CsiParams p;
  if (text.empty()) return p;
  int index = 0;
  int sub = 0;
  long current = -1;
  auto store = [&] {
    if (sub == 0 && index < 4) p.value[index] = current;
    if (index == 0 && sub == 1) p.shifted = current;
    if (index == 1 && sub == 1 && current >= 0) p.event = current;
    if (index == 2 && current > 0 && p.textCount < CsiParams::kMaxText) p.text[p.textCount++] = current;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      current = std::min((current < 0 ? 0 : current) * 10 + (c - '0'), 100'000'000L);
    } else if (c == ':') {
      store();
      ++sub;
      current = -1;
    } else if (c == ';') {
      store();
      ++index;
      sub = 0;
      current = -1;
    } else {
      p.valid = false;  // a private marker in the middle: not a key
    }
  }
  store();
  p.count = index + 1;
  return p;
}

int modifierBits(long value) { return value > 1 ? static_cast<int>(std::min(value - 1, 255L)) : 0; }

}  // namespace

KeyDecoder::KeyDecoder(DecoderOptions options) : opt_(std::move(options)) {
  opt_.escDelayMs = std::max(0, opt_.escDelayMs);
}

void KeyDecoder::feed(std::string_view bytes, Millis now) {
  // What waited out the delay before these bytes came is resolved on its own.
  if ((!pending_.empty() || skipping_ || skippingString_) && now - lastInput_ >= opt_.escDelayMs) resolveTimeout();
  lastInput_ = now;
  ctrlSample_.reset();
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (skippingString_) {
      // An over-long string reply, up to its BEL or ST.
      if (b == 0x07 || (b == '\\' && stringEsc_)) skippingString_ = false;
      stringEsc_ = b == 0x1B;
      continue;
    }
    if (skipping_) {
      if (isParam(b) || isIntermediate(b)) continue;
      skipping_ = false;
      if (isFinal(b)) continue;
    }
    pending_ += ch;
    drain();
  }
  if (opt_.linuxConsole && pending_.size() == 1 && pending_[0] == kEsc) escCtrl_ = ctrlNow();
}

int KeyDecoder::next(Millis now) {
  if (keys_.empty() && (!pending_.empty() || skipping_ || skippingString_) && now - lastInput_ >= opt_.escDelayMs) {
    resolveTimeout();
  }
  if (keys_.empty()) return key::None;
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

int KeyDecoder::msUntilTimeout(Millis now) const {
  if (pending_.empty() && !skipping_ && !skippingString_) return -1;
  const Millis left = lastInput_ + opt_.escDelayMs - now;
  return static_cast<int>(std::clamp<Millis>(left, 0, opt_.escDelayMs));
}

void KeyDecoder::drain() {
  while (!pending_.empty()) {
    const Step step = parse(pending_);
    if (!step.complete) {
      if (pending_.size() >= kMaxPending) {
        // Too long for any key or reply we know: skip it up to its final byte.
        skippingString_ = pending_[0] == kEsc && pending_[1] == 'P';
        stringEsc_ = skippingString_ && pending_.back() == kEsc;
        skipping_ = pending_[0] == kEsc && !skippingString_;
        pending_.clear();
      }
      return;
    }
    if (step.key != key::None) keys_.push_back(step.key);
    pending_.erase(0, step.used);
  }
}

void KeyDecoder::resolveTimeout() {
  skipping_ = false;
  skippingString_ = false;
  if (pending_.empty()) return;
  const int esc = opt_.linuxConsole && escCtrl_ ? key::CtrlEsc : key::Esc;
  if (pending_.size() == 1 && pending_[0] == kEsc) {
    if (!inPaste_) keys_.push_back(esc);
  } else if (pending_.size() == 2 && pending_[0] == kEsc &&
             (pending_[1] == '[' || pending_[1] == 'O')) {
    if (!inPaste_) keys_.push_back(esc);
    keys_.push_back(static_cast<unsigned char>(pending_[1]));
  } else if (pending_[0] == kEsc && pending_[1] == 'P' && pending_.size() <= 4) {
    // The start of a reply that never came: Alt-Shift-P and what followed.
    if (!inPaste_) keys_.push_back(esc);
    for (std::size_t i = 1; i < pending_.size(); ++i) keys_.push_back(static_cast<unsigned char>(pending_[i]));
  }
  // Anything longer is the broken start of a sequence (or of a character).
  pending_.clear();
}

KeyDecoder::Step KeyDecoder::parse(std::string_view s) {
  const bool pasting = inPaste_;
  const auto b = static_cast<unsigned char>(s[0]);
  Step step;
  if (b == kEsc) {
    step = parseEscape(s);
  } else if (b < 0x20 || b == 0x7F) {
    step = {true, 1, pasting ? key::None : controlKey(b)};
  } else if (b < 0x80) {
    step = {true, 1, b};
  } else {
    step = parseUtf8(s);
  }
  if (pasting && step.complete && !key::isPrintable(step.key)) step.key = key::None;
  return step;
}

KeyDecoder::Step KeyDecoder::parseEscape(std::string_view s) {
  if (s.size() < 2) return {false, 0, key::None};
  switch (s[1]) {
    case '[': return parseCsi(s);
    case 'O': return parseSs3(s);
    case 'P': return parseDcs(s);
    case 'm':
    case 'M': return {true, 2, key::CtrlM};      // Alt-M
    case '\t': return {true, 2, key::ShiftTab};  // Linux console
    default:
      // Starts no sequence: the Esc key, and the next byte on its own.
      return {true, 1, withCtrl(key::Esc, key::CtrlEsc, 0)};
  }
}

// A device control string: only the replies the backend asks for (status
// strings, DECRQSS and XTGETTCAP; XTVERSION) are taken as strings. Anything
// else after ESC P is Alt-Shift-P: the Esc key and then 'P'.
KeyDecoder::Step KeyDecoder::parseDcs(std::string_view s) {
  static constexpr std::string_view kReplies[] = {"0$r", "1$r", "0+r", "1+r", ">|"};
  const std::string_view body = s.substr(2);
  bool reply = false;
  for (std::string_view r : kReplies) {
    const std::size_t n = std::min(r.size(), body.size());
    if (body.substr(0, n) != r.substr(0, n)) continue;
    if (n < r.size()) return {false, 0, key::None};  // could still be this reply
    reply = true;
  }
  if (!reply) return {true, 1, withCtrl(key::Esc, key::CtrlEsc, 0)};
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\a') {
      noteString(body.substr(0, i));
      return {true, 2 + i + 1, key::None};
    }
    if (c == kEsc) {
      if (i + 1 >= body.size()) return {false, 0, key::None};
      // ST ends it; any other ESC breaks it off and starts something new.
      if (body[i + 1] == '\\') noteString(body.substr(0, i));
      return {true, 2 + i + (body[i + 1] == '\\' ? 2 : 0), key::None};
    }
  }
  return {false, 0, key::None};
}

// A status-string reply to the SGR probe (the backend sets a 24-bit colour
// and asks for it back): the terminal keeps 24-bit colours when its answer
// holds the colour as it was set.
void KeyDecoder::noteString(std::string_view body) {
  if (body.substr(0, 3) != "1$r" || body.empty() || body.back() != 'm') return;
  for (std::string_view form : {"38:2::10:20:30", "38:2:10:20:30", "38;2;10;20;30"}) {
    if (body.find(form) != std::string_view::npos) replies_.directColour = true;
  }
}

KeyDecoder::Step KeyDecoder::parseSs3(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 2;
  while (i < n && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i >= n) return {false, 0, key::None};
  const auto f = static_cast<unsigned char>(s[i]);
  if (f < 0x20 || f > 0x7E) return {true, 1, withCtrl(key::Esc, key::CtrlEsc, 0)};
  // Old forms carry the modifier as a number before the letter (ESC O 5 P).
  const std::string_view digits = s.substr(2, i - 2);
  const std::size_t semi = digits.rfind(';');
  const CsiParams p = parseParams(semi == std::string_view::npos ? digits : digits.substr(semi + 1));
  const Ss3Entry* e = findSs3(static_cast<char>(f));
  if (!e) return {true, i + 1, key::None};
  if (opt_.linuxConsole && e->linuxKey) return {true, i + 1, e->linuxKey};
  return {true, i + 1, withCtrl(e->key, e->ctrlKey, modifierBits(p.value[0]))};
}

KeyDecoder::Step KeyDecoder::parseCsi(std::string_view s) {
  const std::size_t n = s.size();
  if (n < 3) return {false, 0, key::None};
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (n < 4) return {false, 0, key::None};
    const char f = s[3];
    if (!isFinal(static_cast<unsigned char>(f))) return {true, 3, key::None};
    return {true, 4, (f >= 'A' && f <= 'E') ? key::F1 + (f - 'A') : key::None};
  }
  std::size_t i = 2;
  char leader = 0;
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') leader = s[i++];
  const std::size_t paramsStart = i;
  while (i < n && isParam(static_cast<unsigned char>(s[i]))) ++i;
  const std::size_t paramsEnd = i;
  bool intermediates = false;
  while (i < n && isIntermediate(static_cast<unsigned char>(s[i]))) {
    if (s[i] == '$' && !leader && !intermediates) break;  // rxvt: Shift-key ends in '$'
    intermediates = true;
    ++i;
  }
  if (i >= n) return {false, 0, key::None};
  const char f = s[i];
  const bool rxvtShift = f == '$' && !leader && !intermediates;
  if (!rxvtShift && !isFinal(static_cast<unsigned char>(f))) {
    // Broken off by a byte that cannot be in a sequence. Nothing after
    // "ESC [": the Esc key and '['; otherwise the fragment is dropped. Either
    // way the stray byte is decoded on its own.
    if (i == 2) return {true, 1, withCtrl(key::Esc, key::CtrlEsc, 0)};
    return {true, i, key::None};
  }
  const int k = intermediates ? key::None
                              : csiKey(leader, s.substr(paramsStart, paramsEnd - paramsStart), f);
  return {true, i + 1, k};
}

int KeyDecoder::csiKey(char leader, const std::string_view params, char final) {
  const CsiParams p = parseParams(params);
  if (leader) {
    // Replies: device attributes, kitty flags, xterm's key modifier options, ...
    if (leader == '?' && final == 'c') ++replies_.deviceAttributes;
    if (leader == '?' && final == 'u') replies_.kittyFlags = std::max(0L, p.value[0]);
    if (leader == '>' && final == 'm' && p.value[0] == 4) replies_.modifyOtherKeys = std::max(0L, p.value[1]);
    return key::None;
  }
  if (!p.valid || p.event == 3) return key::None;
  int mods = modifierBits(p.value[1]);
  switch (final) {
    case '~':
    case '^':    // rxvt: Ctrl
    case '@':    // rxvt: Ctrl and Shift
    case '$': {  // rxvt: Shift
      if (final == '^' || final == '@') mods |= mod::Ctrl;
      if (final == '@' || final == '$') mods |= mod::Shift;
      const long number = p.value[0];
      if (number == 27 && p.count >= 3) return codeKey(p.value[2], modifierBits(p.value[1]));
      if (number == 200) inPaste_ = true;
      if (number == 201) inPaste_ = false;
      const KeyEntry* e = findCsiNumber(static_cast<int>(number));
      return e ? withCtrl(e->key, e->ctrlKey, mods) : key::None;
    }
    case 'u':
      return p.value[0] < 0 ? key::None : kittyKey(p, mods);
    default: {
      const KeyEntry* e = findCsiLetter(final);
      if (!e) return key::None;
      if (final == 'R' && p.value[0] > 1) return key::None;  // a cursor position report
      return withCtrl(e->key, e->ctrlKey, mods);
    }
  }
}

// A CSI u key. With kitty's "all keys as escape codes" every text key comes
// this way too, so what it types is taken, in this order, from the text the
// terminal reports with it, from its shifted key while Shift is held, and
// from the key itself (a letter in upper case under Shift or Caps Lock, not
// both). Keys with Ctrl or Alt, and the keypad's private-use codes, keep
// their own meaning.
int KeyDecoder::kittyKey(const CsiParams& p, int mods) {
  const long code = p.value[0];
  if (code >= 57344 || (mods & (mod::Ctrl | mod::Alt))) return codeKey(code, mods);
  if (p.textCount > 0) {
    // Several code points (a composed character, say): all but the last are
    // queued here, the last is this sequence's key.
    for (int i = 0; i + 1 < p.textCount; ++i) {
      const int k = textKey(p.text[i]);
      if (k != key::None) keys_.push_back(k);
    }
    const int last = textKey(p.text[p.textCount - 1]);
    if (last != key::None) return last;
    return code < 32 || code == 127 ? codeKey(code, mods) : key::None;
  }
  const bool shift = mods & mod::Shift;
  const bool lower = code >= 'a' && code <= 'z';
  if (lower) return shift != bool(mods & mod::CapsLock) ? static_cast<int>(code - 'a' + 'A') : static_cast<int>(code);
  if (shift && p.shifted > 0) return textKey(p.shifted);
  return codeKey(code, mods);
}

// The key that types a character, or key::None when it has no glyph here.
int KeyDecoder::textKey(long codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<int>(codePoint);
  if (codePoint < 32 || codePoint > 0x10FFFF) return key::None;
  const int byte = unicodeToCp437(static_cast<char32_t>(codePoint));
  return byte >= 32 ? byte : key::None;
}

// A key given by its character code (CSI code;mods u and CSI 27;mods;code ~).
int KeyDecoder::codeKey(long code, int mods) const {
  const bool ctrl = mods & mod::Ctrl;
  const bool alt = mods & mod::Alt;
  const bool shift = mods & mod::Shift;
  switch (code) {
    case 27: return ctrl ? key::CtrlEsc : key::Esc;
    case 13: return ctrl ? key::CtrlEnter : key::Enter;
    case 9: return shift ? key::ShiftTab : key::Tab;
    case 8:
    case 127: return key::Backspace;
    default: break;
  }
  if (code >= 57344) {  // kitty's private-use codes: the keypad
    const KeyEntry* e = findKittyFunctional(static_cast<int>(code));
    if (!e) return key::None;
    return ctrl && e->ctrlKey ? e->ctrlKey : e->key;
  }
  const bool lower = code >= 'a' && code <= 'z';
  const bool upper = code >= 'A' && code <= 'Z';
  if (lower || upper) {
    if (ctrl) return key::ctrl(static_cast<char>(code));
    if (alt) return (code == 'm' || code == 'M') ? key::CtrlM : key::None;
    return shift && lower ? static_cast<int>(code - 'a' + 'A') : static_cast<int>(code);
  }
  if (code < 32 || ctrl || alt) return key::None;
  return textKey(code);
}

KeyDecoder::Step KeyDecoder::parseUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  const std::size_t len = (b0 >= 0xC2 && b0 <= 0xDF) ? 2
                          : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                          : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                       : 0;
  if (len == 0) return {true, 1, key::None};
  const std::size_t have = std::min(len, s.size());
  for (std::size_t k = 1; k < have; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1) {  // no overlong forms, surrogates or values past U+10FFFF
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (c < lo || c > hi) return {true, k, key::None};
  }
  if (s.size() < len) return {false, 0, key::None};
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  const int byte = unicodeToCp437(cp);
  return {true, len, byte >= 32 ? byte : key::None};
}

int KeyDecoder::controlKey(unsigned char byte) {
  switch (byte) {
    case 0x0D: return withCtrl(key::Enter, key::CtrlEnter, 0);
    case 0x0A: return key::Enter;  // keypad Enter of some terminals (alacritty)
    case 0x09: return key::Tab;
    case 0x08: return opt_.eraseIsCtrlH ? key::Backspace : key::ctrl('H');
    case 0x7F: return key::Backspace;
    default:
      if (byte >= 0x01 && byte <= 0x1A) return key::CtrlA + byte - 1;
      return key::None;  // NUL, and Ctrl with \ ] ^ _
  }
}

bool KeyDecoder::ctrlNow() {
  if (!opt_.linuxConsole || !opt_.ctrlHeld) return false;
  if (!ctrlSample_) ctrlSample_ = opt_.ctrlHeld();
  return *ctrlSample_;
}

int KeyDecoder::withCtrl(int key, int ctrlKey, int mods) {
  if (!ctrlKey) return key;
  const bool ctrl = (mods & mod::Ctrl) || ctrlNow();
  return ctrl ? ctrlKey : key;
}

}  // namespace dw::term
