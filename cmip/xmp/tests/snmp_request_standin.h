// Argument classes that stand in for the SNMP package's, for the SNMP
// requests of the service primitives' tests and benchmark: one binding,
// its name an attribute (and a set's INTEGER value another), packed into
// the request's SNMP message and addressed to 127.0.0.1:g_port with
// g_community; a trap of fixed values; the set result. With the result,
// response and service-error classes of snmp_standin.h they make the
// package snmpreq::kSnmpPackage.
#pragma once

#include <arpa/inet.h>

#include <sstream>
#include <string>
#include <vector>

#include "snmp_standin.h"

namespace snmpreq {

using namespace snmpstandin;

inline const OM_uint8 kGetArgumentOid[] = SN_OID(3004);
inline const OM_uint8 kSetArgumentOid[] = SN_OID(3008);
inline const OM_uint8 kSetResultOid[] = SN_OID(3009);
inline const OM_uint8 kTrapArgumentOid[] = SN_OID(3010);
inline constexpr OM_type kName = 3200;   // the binding's name, BER contents of its identifier
inline constexpr OM_type kNumber = 3201;  // a set's INTEGER value

// Where the requests go.
inline uint16_t g_port = 0;
inline std::string g_community;

inline OM_return_code argumentPack(IMP_OBJECT* o, IMP_SAF_REQ* r, void**) {
    auto* m = static_cast<PEISNMPMsg*>(_mp_malloc_list(&r->pmem, sizeof(PEISNMPMsg), OM_TRUE));
    auto* b = static_cast<PEIVarBind*>(_mp_malloc_list(&r->pmem, sizeof(PEIVarBind), OM_TRUE));
    auto* a = static_cast<ADDR_T*>(_mp_malloc_list(&r->pmem, sizeof(ADDR_T), OM_TRUE));
    if (!m || !b || !a) return OM_MEMORY_INSUFFICIENT;
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(o, kName, &index, &present, &slot) != OM_SUCCESS || !present) return OM_NOT_PRESENT;
    const OM_string& name = *static_cast<OM_string*>(slot);
    b->name.length = static_cast<uint16_t>(name.length);
    const void* p = name.elements;
    memcpy(b->name.id, &p, sizeof p);
    b->ovalue.t = 5;
    if (_mp_type_query(o, kNumber, &index, &present, &slot) == OM_SUCCESS && present) {
        b->ovalue.t = 2;
        b->ovalue.v.snumber = *static_cast<OM_sint32*>(slot);
    }
    int op = r->preq->fu.op;
    m->t = op == 6 ? 0x4001 : op == 1 ? 0x4003 : 0x4000;
    m->v.get_request.variable_bindings.n = 1;
    m->v.get_request.variable_bindings.v[0] = b;
    r->ppeimsg = m;
    a->t = ADDR_REMOTE;
    a->u.rm_addr.t = RM_ADDR;
    a->u.rm_addr.u.addr.sin_family = AF_INET;
    a->u.rm_addr.u.addr.sin_port = htons(g_port);
    a->u.rm_addr.u.addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    r->preq->destination_address = a;
    r->preq->snmp_info.mask |= P_SNMP_COMMUNITY;
    r->preq->snmp_info.community_name.length = static_cast<int32_t>(g_community.size());
    r->preq->snmp_info.community_name.value = reinterpret_cast<unsigned char*>(&g_community[0]);
    return OM_SUCCESS;
}

// A trap of enterprise 1.3.6.1.4.1.9999 from 127.0.0.1, specific trap 17,
// time stamp 4242, with its one binding's name and a string value "hello".
inline OM_return_code trapPack(IMP_OBJECT* o, IMP_SAF_REQ* r, void** t) {
    OM_return_code rc = argumentPack(o, r, t);
    if (rc != OM_SUCCESS) return rc;
    auto* m = static_cast<PEISNMPMsg*>(r->ppeimsg);
    PEIVarBind* b = m->v.get_request.variable_bindings.v[0];
    m->v.get_request.variable_bindings = PEIVarBindList{};
    static const char kEnterprise[] = "\x2B\x06\x01\x04\x01\xCE\x0F";
    static char kHello[] = "hello";
    m->t = 0x4004;
    PEISNMPMsg_trap& trap = m->v.trap;
    trap.enterprise.length = 7;
    const void* p = kEnterprise;
    memcpy(trap.enterprise.id, &p, sizeof p);
    trap.agent_addr.v.internet.length = 4;
    memcpy(trap.agent_addr.v.internet.value, "\x7F\x00\x00\x01", 4);
    trap.generic_trap = 6;
    trap.specific_trap = 17;
    trap.time_stamp = 4242;
    b->ovalue.t = 4;
    b->ovalue.v.sstring.length = 5;
    b->ovalue.v.sstring.value = reinterpret_cast<unsigned char*>(kHello);
    trap.variable_bindings.n = 1;
    trap.variable_bindings.v[0] = b;
    return OM_SUCCESS;
}

inline const IMP_ATTRIBUTE kArgumentAttrs[] = {
    SN_ATTR(kName, OM_S_OBJECT_IDENTIFIER_STRING, IMP_ATTR_LIMITS(), 0xFF, 0),
    SN_ATTR(kNumber, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0xFF, 0),
};
inline const IMP_CONCRETE_DATA kArgumentCd = {2,       kArgumentAttrs, 0x575,   nullptr, nullptr, nullptr,
                                       nullptr, nullptr,        argumentPack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
inline const IMP_PACKAGE_CLASS_ENTRY kGetArgument = {cls10(kGetArgumentOid),
                                              OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_GET_ARGUMENT)},
                                              "MP_C_SNMP_GET_ARGUMENT", &kArgumentCd};
inline const IMP_PACKAGE_CLASS_ENTRY kSetArgument = {cls10(kSetArgumentOid),
                                              OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_SET_ARGUMENT)},
                                              "MP_C_SNMP_SET_ARGUMENT", &kArgumentCd};
inline const IMP_CONCRETE_DATA kTrapCd = {2,       kArgumentAttrs, 0x575,    nullptr,      nullptr, nullptr,
                                   nullptr, nullptr,        trapPack, resultUnpack, nullptr, IMP_CLASS_SEQUENCE};
inline const IMP_PACKAGE_CLASS_ENTRY kTrapArgument = {
    cls10(kTrapArgumentOid), OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_EVENT_REPORT_ARGUMENT)},
    "MP_C_SNMP_TRAP_ARGUMENT", &kTrapCd};
inline const IMP_PACKAGE_CLASS_ENTRY kSetResult = {cls10(kSetResultOid), kObjectTop, "MP_C_SNMP_SET_RESULT", &kResultCd};
inline const IMP_PACKAGE_CLASS_ENTRY* const kSnmpClasses[] = {&kGetArgument, &kSetArgument, &kResultEntry,
                                                       &kSetResult,   &kErrorEntry,  &kResponseEntry,
                                                       &kTrapArgument};
inline const IMP_PACKAGE_ENTRY kSnmpPackage = {
    LINK_element{}, 0xC0000100u, "SNMP", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    3004, 7, kSnmpClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

// The BER contents of a dotted identifier.
inline std::string oidOctets(const std::string& dotted) {
    std::vector<uint32_t> arcs;
    std::stringstream in(dotted);
    for (std::string part; std::getline(in, part, '.');)
        if (!part.empty()) arcs.push_back(static_cast<uint32_t>(std::stoul(part)));
    std::string out(1, static_cast<char>(arcs[0] * 40 + arcs[1]));
    for (size_t i = 2; i < arcs.size(); i++) {
        std::string rev;
        uint32_t v = arcs[i];
        do {
            rev.push_back(static_cast<char>((v & 0x7F) | (rev.empty() ? 0 : 0x80)));
            v >>= 7;
        } while (v);
        out.append(rev.rbegin(), rev.rend());
    }
    return out;
}

}  // namespace snmpreq
