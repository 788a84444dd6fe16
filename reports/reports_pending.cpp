// The five reports come with the report writer; until then their menu items
// return straight to the menu.
#include "reports/procedures.h"

namespace dw::report {

void CLIENTS() {}
void RPT_DATE() {}
void RPT_PROB() {}
void RPT_TRCODE() {}
void TIME_TAKEN() {}

}  // namespace dw::report
