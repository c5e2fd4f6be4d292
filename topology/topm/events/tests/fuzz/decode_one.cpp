/*
 * Decodes one input as a trap message and, when that succeeds, runs the topology event decoder
 * with a callback that reads the strings and the object identifier.
 */
#include "decode_one.h"

#include <cstring>
#include <initializer_list>

#include "topm_event.h"

namespace {

// Reads everything a callback may read, so the sanitizers see it.
size_t sink;

int touch(eventCallbackInfo* info) {
    for (const char* s : {info->objname, info->descr, info->data, info->db})
        if (s) sink += strlen(s);
    for (int i = 0; i < info->new_oid_len; ++i) sink += info->new_oid[i];
    return 0;
}

topoEventSwitch everyCallback() {
    topoEventSwitch sw;
    auto* slots = reinterpret_cast<topoEventFunc*>(&sw);
    for (size_t i = 0; i < sizeof sw / sizeof(topoEventFunc); ++i) slots[i] = touch;
    return sw;
}

}  // namespace

int decodeOneEvent(const uint8_t* data, size_t size) {
    // The largest UDP payload over IPv4: 65535 less 20 and 8 bytes of headers.
    if (size > 65507) return 1;
    static snmp_trap_infoEMS trap;
    static SnmpVarBindEMS vars[QZE_MAX_VARS];
    // The record is static, so the previous input's values are cleared before the capacities are
    // set again.
    memset(&trap, 0, sizeof trap);
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    if (QZeDecodeTrap(data, static_cast<int>(size), &trap, vars) < 0) return 1;
    topoHandle_struct th{};
    th.dbname = const_cast<char*>("campus");
    static topoEventSwitch sw = everyCallback();
    eventCallbackInfo info{};
    info.sti = &trap;
    info.snmpvars = vars;
    info.th = &th;
    return decodeTopoEvent(&sw, &info) == 0 ? 0 : 1;
}
