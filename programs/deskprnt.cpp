#include "reports/deskprnt.h"

int main() { return dw::runDeskprnt(); }
