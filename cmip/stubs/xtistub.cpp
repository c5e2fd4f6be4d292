// The XTI transport layer's address conversions, for programs built against
// it: every conversion fails and every comparison differs.
#include "qzcstubs.h"

// Weak, so that this object, dsastub and libqzc, which define it too, link
// into one program.
__attribute__((weak)) void _nostart() {}

int gxti_string2nbuf(char*, char*) { return -1; }
int gxti_nbuf2string(char*, char*, int) { return -1; }
int gxti_naddr2nbuf(NSAPaddr*, char*) { return -1; }
int gxti_nbuf2naddr(char*, NSAPaddr*) { return -1; }
int gxti_string2naddr(char*, NSAPaddr*) { return -1; }
int gxti_naddr2string(NSAPaddr*, char*, int) { return -1; }
int gxti_nbufmatch(char*, char*) { return 0; }
int gxti_naddrmatch(NSAPaddr*, NSAPaddr*) { return 0; }
int gxti_nbufclassify(char*) { return -1; }
