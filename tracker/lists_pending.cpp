// The client and trouble-code lists come with the list mechanism; until
// then their menu item and look-ups return at once.
#include "tracker/procedures.h"

namespace dw {

void CLIENTS() {}
void TRBL_CODE() {}

}  // namespace dw
