#pragma once
#include <string_view>

namespace dw {

// The on-screen report viewer: shows the text file `fileName` on the whole
// screen until the user leaves with Esc (or Ctrl-Esc). A file that cannot be
// opened returns at once with nothing shown.
void VIEW_(std::string_view fileName);

// The search text offered by the viewer's search prompt. It is kept from one
// call of VIEW_ to the next while the report program runs; this blanks it, as
// at program start (tests).
void resetViewerSearch();

}  // namespace dw
