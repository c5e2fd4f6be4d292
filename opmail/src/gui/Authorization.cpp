// The security service's answer whether the user may run opmail. Apart from
// the X code: the security headers and the toolkit's name one type
// differently.
#include <cstdio>

#include "zrsec.h"
#include "zrsauth.h"

bool opmailAuthorized() {
    int ok = 0, status = 0;
    zrs_isClientAuthorized("opmail", "x", &ok, &status);
    if (status == 0 && ok == 1) return true;
    fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "opmail");
    fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), ok, status);
    zrs_deleteSecContext();
    return false;
}
