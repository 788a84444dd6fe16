// The assignment and client lists come with the list mechanism; until then
// their menu items return straight to the menu.
#include "tracker/procedures.h"

namespace dw {

void SHO_DATE() {}
void SHO_DOC() {}
void CLIENTS() {}

}  // namespace dw
