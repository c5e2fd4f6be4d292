/*
 * Asks the security library whether this client is authorized and says yes only for status 0 with
 * a nonzero answer; anything else counts as refusal.
 */
#include "Permission.h"

#include <cstdio>

#include "zrsec.h"
#include "zrsauth.h"

bool editorPermitted() {
    int authorized = 0, status = 0;
    zrs_isClientAuthorized("seteditor", "x", &authorized, &status);
    if (status == 0 && authorized != 0) return true;
    std::fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "seteditor");
    std::fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
    zrs_deleteSecContext();
    return false;
}
