/*
 * Runs the security library's checks one after another: login, the right to execute the program,
 * then the list of elements the user lacks rights to. Each stage runs only if the one before it
 * succeeded, since a refusal goes to exitMapGui, which does not return. The result outlives the
 * check in the global listOfUnauthElements.
 */
#include "Security.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "StartText.h"
#include "zrsec.h"
#include "zrslogin.h"
#include "zrstransport.h"
#include "zrsauth.h"

// The X headers cannot come in here; the declarations the check needs:
extern ListPerm* listOfUnauthElements;
[[noreturn]] void exitMapGui(int status);

namespace {
const char* const programTarget = "qzw_binary";

std::string errorText(int status) {
    // A std::string must not be built from a null pointer, so a status without a message gives an
    // empty text.
    char* text = zrs_SecErrMsg(status);
    return text ? text : "";
}
}  // namespace

void checkUserSecurity() {
    if (zrs_QZwUserSecurity("login") != 0) exitMapGui(1);

    // Starting at 0 means refusal unless the call itself grants the right; status 0 with
    // authorized 0 is still a refusal.
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized(programTarget, "x", &authorized, &status);
    if (status != 0 || authorized == 0) {
        start::log(start::logError,
                   start::format("%s permission denied: zrs_isClientAuthorized ended with authorized = %d and "
                                 "status = %d.\n",
                                 programTarget, authorized, status));
        start::say(start::format(
            start::text(17, "zrs_isClientAuthorized(): permission denied for \"%s\".\n").c_str(), programTarget));
        start::say(start::format(" %s authorized=%d, status=%d.\n", errorText(status).c_str(), authorized, status));
        // The context is released here because nothing after exitMapGui runs.
        zrs_deleteSecContext();
        exitMapGui(1);
    }

    // Writable arrays, because the string array holds char* and literals are const.
    char read[] = "r";
    char run[] = "x";
    char* names[] = {read, run};
    stringArray perms{2, names};
    status = 0;
    zrs_getUnauthPermissionsElements(&perms, &status, &listOfUnauthElements);
    if (status != 0) {
        start::log(start::logError,
                   start::format("zrs_getUnauthPermissionsElements failed with status = %d.\n", status));
        start::say(start::format("zrs_getUnauthPermissionsElements failed. Message %s\n.", errorText(status).c_str()));
        zrs_deleteSecContext();
        exitMapGui(1);
    }
}
