// An SNMPv1 trap datagram as an agent sends it, encoded by the station's own
// SNMP library: for the tests that flood trapd faster than snmptrap can.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "qzsnmp.h"

// Enterprise 1.3.6.1.4.1.<enterprise>, agent 10.1.2.3 (or the given one
// when not 0, network order), generic 6, the given specific number, one binding sysName.0
// holding text. Empty when it does not encode.
inline std::string v1TrapDatagram(ObjectID enterprise, int specific, const std::string& text,
                                  QZipAddr_t agent = 0) {
    ObjectID ent[] = {1, 3, 6, 1, 4, 1, enterprise};
    ObjectID name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    uint8_t community[] = "public";
    std::string value = text;
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 9;
    vb.type = QZASN_OCTET_STR;
    vb.val.string = reinterpret_cast<uint8_t*>(&value[0]);
    vb.val_len = uint32_t(value.size());
    QZsnmpPdu pdu{};
    pdu.command = QZSNMP_TRAP;
    pdu.enterprise = ent;
    pdu.enterprise_length = 7;
    if (agent) std::memcpy(&pdu.agent_addr, &agent, 4);
    else std::memcpy(&pdu.agent_addr, "\x0a\x01\x02\x03", 4);
    pdu.generic_type = 6;
    pdu.specific_type = specific;
    pdu.time = 12345;
    pdu.community = community;
    pdu.community_length = 6;
    pdu.variables = &vb;
    std::string out(text.size() + 512, '\0');
    int len = int(out.size());
    if (snmp_build(nullptr, &pdu, reinterpret_cast<uint8_t*>(&out[0]), &len) != 0) return "";
    out.resize(size_t(len));
    return out;
}
