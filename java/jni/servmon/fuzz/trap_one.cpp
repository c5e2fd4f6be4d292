/*
 * Decodes the bytes into a zeroed trap and plans its calls from the specific number and two
 * variable texts; the plan is discarded.
 */
#include "trap_one.h"

#include <vector>

#include "trap_dispatch.h"

int servmonTrapOne(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    snmp_trap_infoEMS trap{};
    // These limits tell the decoder its room; maxvars must match the size of vars.
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    if (QZeDecodeTrap(data, static_cast<int>(size), &trap, vars.data()) != 0) return -1;
    std::vector<servmon::PlannedCall> calls;
    servmon::planTrap(trap.specific, servmon::variableText(trap, vars.data(), 1),
                      servmon::variableText(trap, vars.data(), 3), calls);
    return 0;
}
