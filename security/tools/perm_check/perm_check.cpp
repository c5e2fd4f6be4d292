// perm_check: may the logged-in user run these programs? Asks the security
// service for each program's base name in turn and reports the first
// refusal or failure through the exit status, so that a wrapper script can
// stop before it runs a program the user may not use.
//
// Usage: perm_check prog_name... [-perm string]
// Exit status: 0 all authorized; 1 usage or another security status; 2 the
// user is not logged in; 3 the security daemon cannot be reached; 4 a
// program is refused.
#include <stdio.h>
#include <string.h>

#include "permcheck.h"
#include "zrsec.h"

int main(int argc, char** argv) {
    PermCheckRequest request;
    if (!parsePermCheckArgs(argc, argv, request)) {
        printPermCheckUsage(stderr);
        return 1;
    }
    return runPermCheck(request, [](const char* target, const char* perms, int* authorized, int* status) {
        zrs_isClientAuthorized(target, perms, authorized, status);
    });
}
