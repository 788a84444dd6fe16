/*
 * Runs a menu window until the user leaves it. Each pass re-arms the extra keys and accepts a
 * field, then reads the key that ended it. Tab, Shift-Tab and Ctrl-Enter are handled by style.
 * Finally the field reached decides where the cursor goes next or which item runs.
 */
#include "common/menu_loop.h"

#include "common/dos_routines.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {

namespace {
constexpr int kFirstAnchor = 1;
constexpr int kSecondAnchor = 2;
constexpr int kList = 3;
}  // namespace

void runMenu(FieldWindow& w, MenuStyle style, const std::function<bool(int item)>& act) {
  w.cursorOff();
  CLRKCD();  // a menu starts with no key: the one that opened it is not for the menu
  const bool reports = style == MenuStyle::Reports;
  for (;;) {
    w.arm({key::CtrlEnter, key::CtrlEsc, key::Tab, key::ShiftTab});
    int field = w.accept();
    const int code = screen().keycode();

    if (code == key::CtrlEsc) return;
    int item = 0;  // the item to run at the list, 0: none
    if (code == key::Tab) {
      w.update(field);
      if (reports && field == kList) item = w.highlighted(kList);
    } else if (code == key::ShiftTab) {
      if (field != kFirstAnchor) {
        w.update(field);
        if (reports && field == kList) item = w.highlighted(kList);
        w.select(field - 1);
        // For Tracking, the switch below acts on the field before. From the list, field 2
        // re-selects the list. From field 2, field 1 re-selects field 2. So the cursor stays where
        // it was.
        if (!reports) field = field - 1;
      }
    } else if (code == key::CtrlEnter) {
      w.update();
      if (!reports) w.completeFromCurrent();
      continue;
    } else if (field == kList) {
      item = w.choice(kList);
    }

    switch (field) {
      case kFirstAnchor:
        if (code == key::Esc) return;
        CLRKCD();
        w.select(kSecondAnchor);
        break;
      case kSecondAnchor:
        // At the second anchor, Esc goes back to the first anchor and any other key goes on to the
        // list.
        w.select(code == key::Esc ? kFirstAnchor : kList);
        break;
      default:
        // An item whose action returns false ends the menu; otherwise the list is entered again.
        if (item > 0 && !act(item)) return;
        w.select(kList);
        break;
    }
  }
}

}  // namespace dw
