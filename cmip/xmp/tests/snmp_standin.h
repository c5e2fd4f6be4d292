// Classes that stand in for the SNMP package's, under its identifiers, for
// the SNMP PDU codec's tests and fuzz target: a result class whose unpack
// method keeps what it is given as text, the response (whose unpack method
// keeps the PDU) and the service error.
#pragma once

#include <qzc_pei.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mpapi_int.h"
#include "xmp_saf.h"

namespace snmpstandin {

// Spells the class number s as two base-128 groups, the high one with its top bit set. For 3005,
// 3005 >> 7 is 23 and 3005 & 0x7F is 61, so the octets are 97 3D. Two groups hold numbers up to
// 16383. The closing 0x00 is the eleventh octet, which cls10 leaves out of the length.
#define SN_OID(s) {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03, 0x80 | ((s) >> 7), (s) & 0x7F, 0x00}
inline const OM_uint8 kPkg[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03, 0x00};
inline const OM_uint8 kResultOid[] = SN_OID(3005);
inline const OM_uint8 kResponseOid[] = SN_OID(3006);
inline const OM_uint8 kServiceErrorOid[] = SN_OID(3007);
// The identifier returned points into o and copies nothing, so o must have static storage, as the
// arrays above do.
inline OM_object_identifier cls10(const OM_uint8 (&o)[11]) { return OM_object_identifier{10, const_cast<OM_uint8*>(o)}; }

inline constexpr OM_type kSeen = 3100;
inline const OM_object_identifier kObjectTop{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};

// What the unpack methods were given, as text, and what they answer.
struct Seen {
    // Written by resultUnpack only. responseUnpack writes response instead, so a test can tell
    // which of the two ran.
    std::string message;
    std::string response;
    // The control pointer of the latest call to either method. It is kept as a bare pointer and is
    // good only while the caller's record lives.
    P_OP_RSP* pctrl = nullptr;
    // Returned by resultUnpack, so a test sets it beforehand to make that method fail.
    // responseUnpack ignores it.
    MP_status answer = MP_SUCCESS;
};
// One instance shared by all translation units that include the header. Nothing here clears it, so
// text from an earlier call stays until it is overwritten or the test resets it.
inline Seen g_seen;

inline std::string octetsOf(const void* p, size_t n) {
    std::string s;
    char t[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(t, sizeof t, "%02X", static_cast<const uint8_t*>(p)[i]);
        s += t;
    }
    return s;
}

// The leading bytes of o.id hold the address of the OID's octets. memcpy lifts that address out
// without relying on the field's type or alignment.
inline std::string oidOf(const objid& o) {
    const void* p = nullptr;
    memcpy(&p, o.id, sizeof p);
    return octetsOf(p, o.length);
}

// One integer binding with the name 2B 06 01 and the value 5 gives "n1 2:2B0601=5"; an empty list
// gives "n0".
inline std::string bindings(const PEIVarBindList& l) {
    std::string s = "n" + std::to_string(l.n);
    for (int i = 0; i < l.n; i++) {
        const PEIVarBind& b = *l.v[i];
        char t[16];
        snprintf(t, sizeof t, " %X:", b.ovalue.t);
        s += t + oidOf(b.name) + "=";
        // The tag selects which union member is live. A tag without a case adds nothing after "=",
        // but its number still shows before the name.
        switch (b.ovalue.t) {
            case 2: s += std::to_string(b.ovalue.v.snumber); break;
            case 4: s += octetsOf(b.ovalue.v.sstring.value, b.ovalue.v.sstring.length); break;
            case 6: s += oidOf(b.ovalue.v.object); break;
            case 0x40: s += octetsOf(b.ovalue.v.internet.value, b.ovalue.v.internet.length); break;
            case 0x41:
            case 0x42:
            case 0x43: s += std::to_string(b.ovalue.v.counter); break;
            case 0x44: s += octetsOf(b.ovalue.v.arbitrary.value, b.ovalue.v.arbitrary.length); break;
            default: break;
        }
    }
    return s;
}

// An empty PDU with request id 7 reads "id7 st0 ix0 n0".
inline std::string pduText(const PEISNMPPDU& p) {
    return "id" + std::to_string(p.request_id) + " st" + std::to_string(p.error_status) + " ix" +
           std::to_string(p.error_index) + " " + bindings(p.variable_bindings);
}

inline MP_status resultUnpack(void* ppei, IMP_OBJECT*, OM_sint32*, P_OP_RSP* pctrl) {
    const auto* m = static_cast<const PEISNMPMsg*>(ppei);
    char t[8];
    snprintf(t, sizeof t, "%X ", m->t);
    // A trap has its own union member, with fields the other PDUs lack, so it must be told apart
    // before anything in v is read.
    if (m->t == 0xA4) {
        const PEISNMPMsg_trap& tr = m->v.trap;
        g_seen.message = std::string(t) + "ent" + oidOf(tr.enterprise) + " agent" +
                         octetsOf(tr.agent_addr.v.internet.value, tr.agent_addr.v.internet.length) + " g" +
                         std::to_string(tr.generic_trap) + " s" + std::to_string(tr.specific_trap) + " ts" +
                         std::to_string(tr.time_stamp) + " " + bindings(tr.variable_bindings);
    } else {
        g_seen.message = std::string(t) + pduText(m->v.get_request);
    }
    g_seen.pctrl = pctrl;
    return g_seen.answer;
}

inline MP_status responseUnpack(void* ppei, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP* pctrl) {
    g_seen.response = pduText(*static_cast<const PEISNMPPDU*>(ppei));
    g_seen.pctrl = pctrl;
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // The request id also goes into the object itself, so that a test can see it there. The value
    // is stored through slot first and then marked present, because describe in the package
    // fixture skips attributes that are not present.
    if (_mp_type_query(pobj, kSeen, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<OM_sint32*>(slot) = static_cast<const PEISNMPPDU*>(ppei)->request_id;
        _mp_attr_set_present(pobj, index, OM_TRUE);
    }
    return MP_SUCCESS;
}

// #type is not macro-expanded, so each attribute's name is the identifier as written, such as
// "kSeen".
#define SN_ATTR(type, syntax, limits, tag_type, tag_value) \
    {type, syntax, #type, limits, 0, nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, tag_type, tag_value}
inline const IMP_ATTRIBUTE kSeenAttrs[] = {SN_ATTR(kSeen, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0xFF, 0)};
inline const IMP_ATTRIBUTE kErrorAttrs[] = {
    SN_ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, IMP_ATTR_LIMITS(), 0x40, 0),
    SN_ATTR(MP_PARAMETER, 0, IMP_ATTR_LIMITS(IMP_ANY_DEF{8, 1030, 32}), 0x40, 1),
    SN_ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, IMP_ATTR_LIMITS(), 0x40, 2),
    SN_ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, IMP_ATTR_LIMITS(), 0x40, 3),
    SN_ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, IMP_ATTR_LIMITS(), 0x40, 4),
};
// attrs must be a real array: with a pointer the sizeof quotient would not be the attribute count.
#define SN_CD(attrs, mask, unpack) \
    {sizeof(attrs) / sizeof(attrs[0]), attrs, mask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, unpack, nullptr, IMP_CLASS_SEQUENCE}
inline const IMP_CONCRETE_DATA kResultCd = SN_CD(kSeenAttrs, 0x575, resultUnpack);
inline const IMP_CONCRETE_DATA kResponseCd = SN_CD(kSeenAttrs, 0x555, responseUnpack);
inline const IMP_CONCRETE_DATA kErrorCd = SN_CD(kErrorAttrs, 0x80000050u, nullptr);
inline const OM_object_identifier kServiceErrorSuper{10, const_cast<OM_uint8*>(IMP_D_MP_C_SERVICE_ERROR)};
inline const IMP_PACKAGE_CLASS_ENTRY kResultEntry = {cls10(kResultOid), kObjectTop, "MP_C_SNMP_GET_RESULT", &kResultCd};
inline const IMP_PACKAGE_CLASS_ENTRY kResponseEntry = {cls10(kResponseOid), kObjectTop, "MP_C_SNMP_RESPONSE", &kResponseCd};
inline const IMP_PACKAGE_CLASS_ENTRY kErrorEntry = {cls10(kServiceErrorOid), kServiceErrorSuper, "MP_C_SNMP_SERVICE_ERROR",
                                             &kErrorCd};
// In class-number order, matching the 3005 and the count 3 that kPackage gives beside this list.
inline const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kResultEntry, &kResponseEntry, &kErrorEntry};
inline const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0xC0000100u, "SNMP", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    3005, 3, kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

}  // namespace snmpstandin
