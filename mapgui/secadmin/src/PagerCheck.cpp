#include "PagerCheck.h"

#include <ctype.h>

#include "ProfileLines.h"

namespace zrsadmin {

namespace {

SaveError checkPin(const PagerFields& f) {
    const char* title = adminText(233, "ERROR: Pager ID Information");
    if (f.pin.empty()) return SaveError{title, adminText(232, "Please fill in Pager ID !")};
    for (unsigned char c : f.pin)
        if (f.alpha ? !isalnum(c) : !isdigit(c)) return SaveError{title, adminText(234, "Invalid character(s) in Pager ID ! ")};
    return SaveError();
}

SaveError checkCarrier(const PagerFields& f) {
    const char* title = adminText(236, "ERROR: Carrier Name Information");
    if (f.carrier.empty()) return SaveError{title, adminText(235, "Please fill in Carrier Name !")};
    for (unsigned char c : f.carrier)
        if (c <= ' ' || c == 0x7f) return SaveError{title, adminText(241, "A carrier name cannot hold a blank.")};
    return SaveError();
}

}  // namespace

SaveError checkPagerFields(const PagerFields& f) {
    SaveError e = checkPin(f);
    if (e.empty()) e = checkCarrier(f);
    return e;
}

SaveError checkSavedPager(const PagerFields& f) {
    SaveError e;
    if (!f.pin.empty()) e = checkPin(f);
    if (e.empty() && !f.carrier.empty()) e = checkCarrier(f);
    return e;
}

}  // namespace zrsadmin
