#pragma once
#include <functional>

#include "common/runtime/field_window.h"

// The loop of a menu window: two invisible anchors (fields 1 and 2) then the
// choice list (field 3). Esc in the list walks back over the anchors and
// leaves; Ctrl-Esc leaves at once; an item chosen runs its action and the
// menu waits again on the same item.
//
// The two programs' menus differ in two keys:
//   Tracking: Tab and Shift-Tab change nothing; Ctrl-Enter chooses the
//             highlighted item like Enter.
//   Reports:  Tab and Shift-Tab on the list run the highlighted item;
//             Ctrl-Enter takes the screen values and runs nothing.
namespace dw {

enum class MenuStyle { Tracking, Reports };

// `act` runs the action of item n (1-based) and returns false when the item
// leaves the menu.
void runMenu(FieldWindow& w, MenuStyle style, const std::function<bool(int item)>& act);

}  // namespace dw
