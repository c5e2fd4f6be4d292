/*
 * Builds the on-call user's profile, saves it, then loads it again by name, so that true means the
 * stored profile was found and parsed without error.
 */
#include "day_on_call.h"

#include "zrsec.h"

namespace operatorday {

bool saveOnCall() {
    ZRUser u(kOnCall);
    u.InsertGroup("operators");
    u.InsertClient("*");
    u.InsertManager("*");
    u.setPermissibleTime("00:00", "24:00", 127);
    u.AdminSetPassKey("on-call");
    u.SetPKTimeChg();
    u.setNumericPagerId(kPagerId);
    u.setAlphNumPagerId("NONE");
    u.setPagerCarrierName("Metro");
    if (u.SaveUserProfile() != 1) return false;
    ZRUser back(kOnCall);
    return !back.IsNewUser() && back.ParserError() == 0;
}

}  // namespace operatorday
