#pragma once
#include <string_view>

// The tracking program's procedures, each owning its window.
namespace dw {

void FST_SCRN();
void MN_MENU();
void SHOW_ASSIGN();
void COPYRIGHT();
void G_RUNPROC(std::string_view programName);

// The lists the menus lead to.
void SHO_DATE();
void SHO_DOC();
void CLIENTS();

// The assignment form and its expanded-explanation editor.
void UPD_TRACK();
void EXPAND();
// The trouble-code list, a look-up from the assignment form, and its form.
void TRBL_CODE();
void UPD_TRCODE();
// The client form, from the client list.
void UPD_CLIENT();

}  // namespace dw
