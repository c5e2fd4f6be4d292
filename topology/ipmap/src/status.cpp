// A topology row's status attributes as one map status value.
#include "Fields.h"
#include "vadodebug.h"

namespace {

enum { DISABLED = 1, ENABLED = 2 };
enum { TRUE_ = 1, FALSE_ = 2 };
enum { IN_TEST = 1, FAILED = 2, POWER_OFF = 4, OFF_LINE = 8, OFF_DUTY = 16, DEPENDENCY = 32, DEGRADED = 64,
       NOT_INSTALLED = 128 };
enum { CRITICAL_ALARM = 2 };
enum { UNKNOWN = 1, NORMAL = 2, MARGINAL = 3, CRITICAL = 4, UNMANAGED = 5 };

int mapped(int op, int unknown, int avail, int alarm, int creation) {
    if (unknown == TRUE_) return alarm & CRITICAL_ALARM ? CRITICAL : UNKNOWN;
    if (unknown != FALSE_) return 0;
    if (op == DISABLED) {
        if (avail & NOT_INSTALLED) return creation ? UNMANAGED : UNKNOWN;
        if (avail & (FAILED | POWER_OFF | DEPENDENCY)) return CRITICAL;
        if (avail & OFF_LINE) return MARGINAL;
        if (avail & OFF_DUTY) return NORMAL;
        return 0;
    }
    if (op == ENABLED) {
        if (avail == 0 || (avail & OFF_DUTY)) return NORMAL;
        if (avail & IN_TEST) return MARGINAL;
        if (avail & DEGRADED) return alarm & CRITICAL_ALARM ? CRITICAL : MARGINAL;
    }
    return 0;
}

}  // namespace

int Fields::gtmToQZwStatus(int operationalState, int unknownStatus, int availability, int alarm, int creation) {
    int s = mapped(operationalState, unknownStatus, availability, alarm, creation);
    if (s != 0) return s;
    Dbg(__FILE__, __LINE__, "Fields::gtmToQZwStatus", "The dadi status is not defined.", 2);
    return UNKNOWN;
}
