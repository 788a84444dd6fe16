#pragma once

// The report program's procedures. The report procedures live in their own
// namespace: the client report shares its name with the tracking program's
// client list.
namespace dw {

void PRT_REPORTS();

namespace report {
void CLIENTS();
void RPT_DATE();
void RPT_PROB();
void RPT_TRCODE();
void TIME_TAKEN();
}  // namespace report

}  // namespace dw
