// alertdefdel: removes alerts (of one trap format, or of every format of an
// enterprise) from tralertd's configuration and tells trapd.
#include <cstdio>
#include <cstdlib>

#include "trapdef_common.h"
#include "trapdel_options.h"

int main(int argc, char** argv)
{
    trapdefStart(true);
    TrapDelRequest r = readTrapDelOptions(argc, argv, true);
    enterprise_info* e = findRequestedEnterprise(r);
    if (!e) {
        std::fputs("enterprise record not found\n", stderr);
        return 1;
    }
    if (r.haveGeneric) {
        trap_info* t = findExactTrapRecord(e, r.generic, r.specific, 0);
        if (!t) {
            std::fputs("Alert record not found\n", stderr);
            return 1;
        }
        t->alert_defined = 0;
        t->alert_id = 0;
        std::fputs("Alert has been removed.\n", stderr);
    } else if (r.label) {
        // Only the alert file is written: the format stays in trapd.conf.
        if (deleteTrapRecord(r.label) < 0) {
            std::fputs("Alert record not found\n", stderr);
            return 1;
        }
        std::fputs("Alert has been removed.\n", stderr);
    } else {
        removeEnterprise(e);
        std::fputs("Enterprise has been removed.\n", stderr);
    }
    writeAlertsOrExit();
    notifyTrapd("alertdefdel changed format file /usr/QZ/conf/tralertd.conf",
                "Warning: Format updated, but cannot connect to trapd.\nChanges won't take effect "
                "until trapd and tralertd are restarted.\n",
                "Warning: Format updated, but cannot send  to trapd.\nChanges won't take effect "
                "until trapd and tralertd are restarted.\n");
    return 0;
}
