// The security check of the filter editor's start-up, apart from the X
// headers (the security library has a Boolean of its own).
#include <cstdio>

#include "filter_lang.h"
#include "zrsec.h"

// True when the logged-in user may run the editor; else the refusal's two
// lines are on standard error and the security context is gone.
bool filteredAuthorized() {
    int authorized = 0, status = 0;
    zrs_isClientAuthorized("filtered", "x", &authorized, &status);
    if (status == 0 && authorized != 0) return true;
    std::fprintf(stderr, _filteredMsg(1, 34, "zrs_isClientAuthorized(): permission denied for \"%s\".\n"),
                 "filtered");
    std::fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
    zrs_deleteSecContext();
    return false;
}
