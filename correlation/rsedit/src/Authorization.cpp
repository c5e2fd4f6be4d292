// The editor's authorization.
#include "Authorization.h"

#include "esemsg.h"
#include "zrsec.h"
#include "zrsauth.h"

// Access needs both a zero status and a non-zero code; code 1 with status 5 is refused.
bool editorAuthorized(std::string* refusal) {
    int code = 0, status = 0;
    zrs_isClientAuthorized("zrrsEdit", "x", &code, &status);
    if (status == 0 && code != 0) return true;
    const char* format = _eseMsg(1, 216,
                                 "zrrsEdit: client not authorized, permission denied.  "
                                 "Authorization code = %d, authorization status = %d");
    // The catalogue's text with the two numbers in its two "%d", in order.
    std::string out;
    // The numbers are put in by hand, so a translated text with missing or extra "%d" does no
    // harm: a third one is copied as it stands.
    int used = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd' && used < 2) {
            out += std::to_string(used++ == 0 ? code : status);
            ++p;
        } else {
            out += *p;
        }
    }
    *refusal = out;
    return false;
}
