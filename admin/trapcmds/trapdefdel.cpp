// trapdefdel: removes a trap format, or an enterprise with its formats, from
// trapd's configuration and tells trapd.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trapdef_common.h"
#include "trapdel_options.h"

int main(int argc, char** argv)
{
    TrapdConfLock* lock = trapdefStart(true);
    TrapDelRequest r = readTrapDelOptions(argc, argv, false);
    enterprise_info* e = findRequestedEnterprise(r);
    if (!e) {
        // Asked by its label alone, it is the trap that is not there.
        if (r.label && !r.name && !r.haveGeneric)
            std::fprintf(stderr, "Trap %s record not found\n", r.label);
        else
            std::fputs("enterprise record not found\n", stderr);
        return 1;
    }
    // Said only once the file no longer holds it.
    std::string done;
    if (r.haveGeneric) {
        if (delete_trap_record(e, r.generic, r.specific) < 0) {
            std::fputs("trap record not found\n", stderr);
            return 1;
        }
        done = "Trap has been removed.\n";
    } else if (r.label) {
        if (deleteTrapRecord(r.label) < 0) {
            std::fprintf(stderr, "Trap %s record not found\n", r.label);
            return 1;
        }
        done = std::string("Trap ") + r.label + " has been removed.\n";
    } else {
        removeEnterprise(e);
        done = "Enterprise has been removed.\n";
    }
    writeTrapdConfOrExit(lock);
    std::fputs(done.c_str(), stderr);
    writeAlertsOrExit();
    notifyTrapd("trapdefdel changed format file /usr/QZ/conf/C/trapd.conf",
                "Warning: Format updated, but cannot connect to trapd.\nChanges won't take effect "
                "until trapd and tralertd are restarted.\n",
                "Warning: Format updated, but cannot send  to trapd.\nChanges won't take effect "
                "until trapd and tralertd are restarted.\n");
    return 0;
}
