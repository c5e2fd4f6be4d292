/*
 * A grant needs both status 0 and authorized 1, and leaves the security context open for
 * omEndSecurity to delete. A refusal prints its reason first, then deletes the context itself.
 */
#include "om_authorize.h"

#include <cstdio>

#include "extmon_msg.h"
#include "zrsec.h"
#include "zrsauth.h"

bool omAuthorized(const char* program) {
    int authorized = 0, status = 0;
    zrs_isClientAuthorized(program, "x", &authorized, &status);
    if (status == 0 && authorized == 1) return true;
    if (status != 0)
        std::fputs(omMsg(28, "Execute permission denied: %s\n", zrs_SecErrMsg(status)).c_str(), stderr);
    else
        std::fputs(
            omMsg(29, "Execute permission denied: authorization = %d status = %d\n", authorized, status).c_str(),
            stderr);
    zrs_deleteSecContext();
    return false;
}

void omEndSecurity() { zrs_deleteSecContext(); }
