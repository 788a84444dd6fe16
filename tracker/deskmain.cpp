#include "tracker/deskmain.h"
namespace dw {
int runDeskmain() { return 0; }  // interim: start-up is being written
}
