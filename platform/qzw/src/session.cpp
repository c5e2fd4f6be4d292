// Stand-in for the map-API client's session set-up: no map program is ever
// reached, so the answer is always "no application".
#include "qzwsession.h"

#include "qzwdb.h"

extern "C" int QZwInit(void) {
    _QZwError = 1;
    return -1;
}
