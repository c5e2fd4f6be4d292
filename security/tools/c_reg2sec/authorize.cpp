// The questions that c_reg2sec asks of the security library.
#include "authorize.h"
#include "zrsec.h"

namespace reg2sec {

void libraryAuthorize(const char* target, const char* perms, int* authorized, int* status) {
    *authorized = 0;
    *status = 0;
    zrs_isClientAuthorized(target, perms, authorized, status);
}

void libraryCloseContext() { zrs_deleteSecContext(); }

}  // namespace reg2sec
