#pragma once
#include <functional>
#include <string>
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

// Where the names of the viewer's line index come from: by default "$T", six
// random digits and ".TMP". Tests put their own names first; an empty
// function restores the default.
void setViewerIndexNames(std::function<std::string()> draw);

}  // namespace dw
