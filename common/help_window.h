#pragma once
#include <string_view>

// F1: the help window. It shows a topic of the help file in a framed window
// placed by the placement rule next to the field the user is on. A topic
// longer than the window scrolls with Up, Down, PgUp, PgDn, Home and End; any
// other key (Esc too) closes the window and puts back what was beneath. A
// missing help file or topic gives a short message in the window instead.
namespace dw {

// Help window size, shadow included, and the lines of text it shows at once.
constexpr int kHelpWindowRows = 20;
constexpr int kHelpWindowCols = 64;
constexpr int kHelpVisibleLines = 15;

// Shows the topic and returns when the user closes the window.
void showHelp(std::string_view topic);

}  // namespace dw
