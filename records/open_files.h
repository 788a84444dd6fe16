#pragma once
#include <array>
#include <string>
#include <string_view>

#include "records/data_file.h"

// Opening the three data files at program start (and again in the tracking
// program after the report program it ran has ended).
namespace dw {

// The order in which a program handles its files: the tracking program
// TRCODE, TRACK, CLIENTS (the default); the report program TRCODE, CLIENTS,
// TRACK. The report program sets its order once at start-up.
enum class OpenOrder { Tracking, Report };
void setOpenOrder(OpenOrder order);
OpenOrder openOrder();
std::array<DataFile*, 3> filesInOpenOrder();

// Opens every data file shared, showing "Sharing File: " and the file's
// label on line 25. A missing file is created empty; a file whose keys must
// be rebuilt gets them rebuilt while "Rebuilding Key Files For " and the
// label stand in reverse colours on line 25. Any other failure goes to
// CHKERR, which ends the program.
void G_OPENFILES();

// `text` without its trailing blanks, centred in `width` columns: the extra
// blank of an odd split goes in front.
std::string centred(std::string_view text, int width);

}  // namespace dw
