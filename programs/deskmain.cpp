#include "tracker/deskmain.h"

int main() { return dw::runDeskmain(); }
