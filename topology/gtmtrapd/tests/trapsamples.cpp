/*
 * Builds decoded traps in memory and runs them through the conversion, with no SNMP packet
 * involved. Each builder call appends one variable through add, which keeps the trap's counts in
 * step with the vector, and returns the trap for chaining. convert then passes the header and the
 * variables to var2Entry and settles the pending strings by its result.
 */
#include "trapsamples.h"

#include <cstring>

namespace traptest {

// For example, column(1, 1, 2) gives 1.3.6.1.4.1.2.5.3.1.1.1.2.
std::vector<ObjectID> column(int a, int b, int col) {
    return {1, 3, 6, 1, 4, 1, 2, 5, 3, static_cast<ObjectID>(a), static_cast<ObjectID>(b), 1,
            static_cast<ObjectID>(col)};
}

DecodedTrap::DecodedTrap(uint32_t specific, int generic) {
    memset(&trap, 0, sizeof trap);
    trap.generic = generic;
    trap.specific = static_cast<int>(specific);
}

SnmpVarBindEMS& DecodedTrap::add(const std::vector<ObjectID>& oid, int type) {
    SnmpVarBindEMS v;
    memset(&v, 0, sizeof v);
    // The length keeps the full size even when the copy below stops at QZE_MAX_OID arcs.
    v.oid_length = static_cast<int>(oid.size());
    for (size_t i = 0; i < oid.size() && i < QZE_MAX_OID; i++) v.oid[i] = oid[i];
    v.type = type;
    vars.push_back(v);
    trap.vars = trap.maxvars = static_cast<int>(vars.size());
    // The reference points into the vector, so the next add may invalidate it.
    return vars.back();
}

DecodedTrap& DecodedTrap::integer(const std::vector<ObjectID>& oid, int32_t value) {
    SnmpVarBindEMS& v = add(oid, QZASN_INTEGER);
    v.val.integer = value;
    v.val_len = 1;
    return *this;
}

DecodedTrap& DecodedTrap::octets(const std::vector<ObjectID>& oid, const std::string& value) {
    SnmpVarBindEMS& v = add(oid, QZASN_OCTET_STR);
    v.val_len = static_cast<int>(value.size());
    memcpy(v.val.string, value.data(), value.size() < QZE_MAX_VALUE ? value.size() : QZE_MAX_VALUE);
    return *this;
}

DecodedTrap& DecodedTrap::objectId(const std::vector<ObjectID>& oid, const std::vector<ObjectID>& value) {
    SnmpVarBindEMS& v = add(oid, QZASN_OBJECT_ID);
    // Counts arcs, not bytes.
    v.val_len = static_cast<int>(value.size());
    for (size_t i = 0; i < value.size(); i++) v.val.objid[i] = value[i];
    return *this;
}

DecodedTrap& DecodedTrap::typed(const std::vector<ObjectID>& oid, int type, int valLen) {
    SnmpVarBindEMS& v = add(oid, type);
    v.val_len = valLen;
    return *this;
}

std::string text(const OctetString* s) {
    if (s == nullptr) return "<null>";
    return std::string(s->getStrPtr() != nullptr ? s->getStrPtr() : "", s->getLen());
}

Converted convert(const DecodedTrap& t) {
    Converted c;
    // Clears the error first, so that the code read below cannot stem from an earlier conversion.
    GtmError(0, "");
    c.consumed = var2Entry(t.trap, t.vars.data(), c.entry);
    if (c.consumed) forgetPendingStrings();
    else deletePendingStrings();
    c.error = GtmGetError();
    resetEndpointKinds();
    return c;
}

}  // namespace traptest
