#include "reports/deskprnt.h"
namespace dw {
int runDeskprnt() { return 0; }  // interim: start-up is being written
}
