// The security library's answers for c_reg2sec.
#pragma once

namespace reg2sec {

// zrs_isClientAuthorized of the security library.
void libraryAuthorize(const char* target, const char* perms, int* authorized, int* status);
// zrs_deleteSecContext of the security library.
void libraryCloseContext();

}  // namespace reg2sec
