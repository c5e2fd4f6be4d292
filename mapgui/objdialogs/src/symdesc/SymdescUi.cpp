/*
 * Fills message texts in a single pass over the format, so a percent sign inside the inserted text
 * is copied and never read as a placeholder.
 */
#include "SymdescUi.h"

#include <Xm/Xm.h>

namespace symdesc {

// With "50%% of %s" and "map" the result is "50% of map". A null format gives an empty text.
std::string withText(const char* format, const char* text) {
    std::string out;
    const char* insert = text != nullptr ? text : "";
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += insert;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace symdesc
