// The directory's release of a name, for programs built against it: there
// is nothing to release.
#include "qzcstubs.h"

// Weak, so that this object, xtistub and libqzc, which define it too, link
// into one program.
__attribute__((weak)) void _nostart() {}

int dn_free(...) { return 0; }
