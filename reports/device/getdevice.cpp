// The destination dialog: printer port, screen or disk file.
#include "reports/device/getdevice.h"

#include <array>
#include <string>

#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {

// Left as the caller set it (2) on every way out except the two that start the report.
std::int16_t REPORT_STATUS = 0;
MessageText DEVICE_MESSAGE;

namespace {

constexpr std::uint8_t kWindow = 0x17;
constexpr std::uint8_t kTitle = 0x30;
constexpr std::uint8_t kLabel = 0x1B;
constexpr std::uint8_t kValue = 0x1E;
constexpr std::uint8_t kSelected = 0x70;
constexpr std::uint8_t kItem = 0x13;
constexpr std::uint8_t kHighlight = 0x30;
constexpr std::uint8_t kShadow = 0x07;

// Field numbers follow the order of layout().fields: 1 the anchor, 2 the Printer/Screen/Disk
// choice, 3 the port choice, 4 the file-name entry, 5 the Begin prompt.
enum Input { kSteer = 1, kDestination, kPort, kFileName, kBegin };

const Layout& layout() {
  // Built once on the first call and shared by every later dialog.
  static const Layout l = [] {
    Layout l;
    l.row = 9;
    l.col = 17;
    l.rows = 7;
    l.cols = 50;
    l.attr = kWindow;
    l.draws = {
        FillDraw{1, 1, 6, 48, ' ', kWindow},
        BoxDraw{1, 1, 6, 48, Frame::Double, kWindow},
        ShadowDraw{1, 1, 6, 48, 2, kShadow},
        TextDraw{1, 3, " Please choose a destination for the report ", kTitle},
        TextDraw{3, 5, "Destination:", kLabel},
        TextDraw{4, 7, "Name", kLabel},
        TextDraw{4, 16, ":", kLabel},
    };
    // The one slot shows DEVICE_MESSAGE on row 2.
    l.slots = {SlotSpec{2, 10, 30, kWindow, Align::Centre}};
    l.fields = {
        anchorField(1, 1),
        choiceField(3, 17, Picture::text(7), {{3, 26, "Printer"}, {3, 34, "Screen"}, {3, 41, "Disk"}}, kItem,
                    kHighlight, 0, {}, kValue, kSelected),
        choiceField(4, 17, Picture::text(4), {{4, 26, ""}, {4, 31, ""}, {4, 36, ""}, {4, 41, ""}}, kItem,
                    kHighlight, 0, {}, kValue, kSelected),
        entryField(4, 17, Picture::text(28), 0, {}, kValue, kSelected),
        promptField(5, 14, "Press <Enter> to begin"),
    };
    return l;
  }();
  return l;
}

// With an all-blank array, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased and the result is empty.
template <std::size_t N>
std::string trimmed(const std::array<char, N>& a) {
  std::string s(a.data(), N);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Port items are labelled LPT1..LPT4 only while Printer is chosen; otherwise they are blank.
void portItems(FieldWindow& w, bool named) {
  for (int i = 1; i <= 4; ++i) w.setItemText(kPort, i, named ? "LPT" + std::to_string(i) : std::string());
}

}  // namespace

void GETDEVICE_(std::uint8_t& TO_SCREEN) {
  // Kept from one call to the next; the port and the name start blank each time.
  static std::array<char, 7> destination = [] {
    std::array<char, 7> a;
    a.fill(' ');
    return a;
  }();
  // The port and file name are static buffers bound to the window, but they are blanked on every
  // call.
  static std::array<char, 4> port;
  static std::array<char, 80> fileName;
  port.fill(' ');
  fileName.fill(' ');

  FieldWindow w(layout());
  w.bind(kDestination, Var(destination.data(), 7));
  w.bind(kPort, Var(port.data(), 4));
  // Only the first 28 of the 80 characters are edited and read.
  w.bind(kFileName, Var(fileName.data(), 28));
  port.fill(' ');
  portItems(w, false);
  w.display(kPort);

  for (;;) {
    w.showSlot(1, DEVICE_MESSAGE.trimmed());
    w.arm({key::CtrlEnter, key::CtrlEsc, key::Tab});
    w.accept();
    DEVICE_MESSAGE = "";
    const int code = screen().keycode();
    // Ctrl-Esc leaves without touching REPORT_STATUS, so the report does not run.
    if (code == key::CtrlEsc) return;
    if (code == key::CtrlEnter) {
      // Ctrl-Enter on the prompt begins the report, like Enter.
      if (w.field() == kBegin) {
        REPORT_STATUS = 0;
        return;
      }
      w.update();
      continue;
    }
    if (code == key::Tab) w.update(w.field());

    switch (w.field()) {
      case kSteer:
        // Esc on the anchor field cancels in the same way.
        if (code == key::Esc) return;
        break;
      case kDestination: {
        const std::string choice = trimmed(destination);
        // Printer moves to the port choice. Screen fixes the device to CON and jumps straight to
        // Begin. Disk moves to the file name.
        if (choice == "Printer") {
          port.fill(' ');
          TO_SCREEN = 0;
          fileName.fill(' ');
          w.display(kFileName);
          portItems(w, true);
          w.select(kPort);
        } else if (choice == "Screen") {
          port.fill(' ');
          portItems(w, false);
          fileName.fill(' ');
          w.display(kFileName);
          TO_SCREEN = 1;
          port = {'C', 'O', 'N', ' '};
          w.display(kPort);
          REPORT_DEVICE = "CON";
          w.select(kBegin);
        } else if (choice == "Disk") {
          port.fill(' ');
          portItems(w, false);
          TO_SCREEN = 0;
          w.select(kFileName);
        }
        break;
      }
      case kPort:
        // If no port is picked, LPT1 is used.
        if (trimmed(port).empty()) {
          port = {'L', 'P', 'T', '1'};
          w.display(kPort);
        }
        REPORT_DEVICE = trimmed(port);
        w.select(kBegin);
        break;
      case kFileName: {
        std::string name(fileName.data(), 28);
        name.erase(name.find_last_not_of(' ') + 1);
        std::string upper = name;
        for (char& c : upper)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The check ignores case, so "report.dat" becomes "REPORT.DAT" and is refused; the message
        // appears on the next pass through showSlot.
        if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".DAT") == 0) {
          DEVICE_MESSAGE = "Cannot be end with \".DAT\"";
          screen().beep(150, 16);
          w.select(kFileName);
        } else {
          REPORT_DEVICE = name;
          w.select(kBegin);
        }
        break;
      }
      case kBegin:
        // Only Enter on the prompt starts the report; any other key beeps and stays there.
        if (code == key::Enter) {
          REPORT_STATUS = 0;
          return;
        }
        screen().beep(150, 16);
        w.select(kBegin);
        break;
      default:
        break;
    }
  }
}

}  // namespace dw
