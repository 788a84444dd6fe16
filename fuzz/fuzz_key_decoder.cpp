// The key decoder on arbitrary input: bytes in arbitrary pieces, with
// arbitrary clock advances between them. It must never crash, never hold more
// than its bound of partial bytes, never give more keys than bytes, and give
// only key codes the programs know.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/term/key_decoder.h"

namespace {

bool isKeyCode(int code) {
  if (code >= 32 && code <= 255) return true;  // printable, code page 437
  if (code >= 577 && code <= 602) return true;  // Ctrl-A..Z
  if (code >= 2049 && code <= 2058) return true;  // F1..F10
  if (code >= 3000 && code <= 3010) return true;  // keypad keys, resolved by the screen layer
  switch (code) {
    case 256: case 257: case 258: case 259: case 260: case 261: case 262: case 263:
    case 265: case 266: case 268: case 269: case 270: case 271: case 272: case 276:
    case 279: case 280: case 283: case 284: case 287: case 288:
      return true;
    default:
      return false;
  }
}

void fail(int line) {
  std::fprintf(stderr, "fuzz_key_decoder: check on line %d failed\n", line);
  std::abort();
}
#define check(ok) ((ok) ? (void)0 : fail(__LINE__))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  using dw::term::KeyDecoder;
  dw::term::DecoderOptions options;
  options.linuxConsole = data[0] & 1;
  options.eraseIsCtrlH = data[0] & 2;
  options.escDelayMs = data[1];
  bool ctrl = data[0] & 4;
  options.ctrlHeld = [&ctrl] { return ctrl = !ctrl; };
  KeyDecoder decoder(options);

  dw::term::Millis now = 0;
  // Bytes that can still become keys: fed since the keys were last taken,
  // plus the partial sequence held then.
  std::size_t undecoded = 0;
  std::size_t i = 2;
  while (i < size) {
    // A control byte: how many bytes come next, and how far the clock moves.
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>(control & 0x1F, size - i);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    i += length;
    undecoded += length;
    check(decoder.pendingBytes() <= KeyDecoder::kMaxPending);
    check(decoder.queuedKeys() <= undecoded);
    now += (control >> 5) * 13;
    if (control & 0x20) {
      for (int key = decoder.next(now); key != 0; key = decoder.next(now)) check(isKeyCode(key));
      check(decoder.queuedKeys() == 0);
      undecoded = decoder.pendingBytes();
    }
    const int wait = decoder.msUntilTimeout(now);
    check(wait >= -1 && wait <= options.escDelayMs);
  }
  // Once the delay has passed, nothing is left half-decoded.
  now += 1000;
  for (int key = decoder.next(now); key != 0; key = decoder.next(now)) check(isKeyCode(key));
  check(decoder.pendingBytes() == 0);
  check(decoder.msUntilTimeout(now) == -1);
  return 0;
}
