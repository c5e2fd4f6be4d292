// Layout of an input, little-endian: the specific number's low byte (added
// to 0x70000000) and the variable count (both one byte), then per variable
// the OID's length (one byte, its sub-identifiers four bytes each), the
// type tag (one byte), the value length (two bytes, signed) and the value
// bytes it names, as far as the input goes. Whatever the lengths say, the
// decoded trap never holds more than its fields' room.
#include "convert_one.h"

#include <cstring>
#include <vector>

#include "gtmtrapconv.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t left;
    bool byte(uint8_t& v) {
        if (left < 1) return false;
        v = *p++;
        left--;
        return true;
    }
    bool word(uint32_t& v) {
        if (left < 4) return false;
        v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
            static_cast<uint32_t>(p[3]) << 24;
        p += 4;
        left -= 4;
        return true;
    }
};

}  // namespace

int gtmTrapConvertOne(const uint8_t* data, size_t size) {
    Reader r{data, size};
    uint8_t specific = 0, count = 0;
    if (!r.byte(specific) || !r.byte(count)) return 0;
    snmp_trap_infoEMS trap;
    memset(&trap, 0, sizeof trap);
    trap.generic = 6;
    trap.specific = static_cast<int>(TOPO_TRAP_FIRST_SPECIFIC + specific);
    std::vector<SnmpVarBindEMS> vars(count);
    int n = 0;
    for (; n < count; n++) {
        SnmpVarBindEMS& v = vars[n];
        memset(&v, 0, sizeof v);
        uint8_t len = 0, type = 0, lo = 0, hi = 0;
        if (!r.byte(len)) break;
        v.oid_length = len;
        for (int i = 0; i < len; i++) {
            uint32_t sub = 0;
            if (!r.word(sub)) break;
            if (i < QZE_MAX_OID) v.oid[i] = sub;
        }
        if (v.oid_length > QZE_MAX_OID) v.oid_length = QZE_MAX_OID;
        if (!r.byte(type) || !r.byte(lo) || !r.byte(hi)) break;
        v.type = type;
        v.val_len = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
        size_t bytes = r.left < sizeof v.val ? r.left : sizeof v.val;
        if (v.val_len >= 0 && static_cast<size_t>(v.val_len) < bytes) bytes = static_cast<size_t>(v.val_len);
        if (type == QZASN_OBJECT_ID && v.val_len >= 0 && static_cast<size_t>(v.val_len) * 4 < bytes)
            bytes = static_cast<size_t>(v.val_len) * 4;
        memcpy(&v.val, r.p, bytes);
        r.p += bytes;
        r.left -= bytes;
    }
    trap.vars = trap.maxvars = n;
    GtmError(0, "");
    Entry* entry = nullptr;
    if (var2Entry(trap, vars.data(), entry)) forgetPendingStrings();
    else deletePendingStrings();
    resetEndpointKinds();
    // Destroying the entry walks its row by mask and binding: a number
    // held where a string is expected would show here.
    delete entry;
    return 0;
}
