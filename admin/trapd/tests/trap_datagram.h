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

// BER of one element.
inline std::string berElement(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else {
        std::string len;
        for (size_t v = n; v; v >>= 8) len.insert(len.begin(), static_cast<char>(v & 0xff));
        out += static_cast<char>(0x80 | len.size());
        out += len;
    }
    return out + content;
}

inline std::string berInteger(long v) {
    std::string b;
    do {
        b.insert(b.begin(), static_cast<char>(v & 0xff));
        v >>= 8;
    } while (v > 0);
    if (static_cast<unsigned char>(b[0]) & 0x80) b.insert(b.begin(), '\0');
    return berElement(0x02, b);
}

// An SNMPv1 trap as an agent sends it, of any size (the station's own
// encoder keeps to what it sends itself): enterprise 1.3.6.1.4.1.99.77,
// agent 192.0.2.9, enterprise specific, one binding sysName.0 holding text.
inline std::string v1TrapOfAnySize(int specific, const std::string& text) {
    const std::string binding =
        berElement(0x30, berElement(0x06, std::string("\x2b\x06\x01\x02\x01\x01\x05\x00", 8)) + berElement(0x04, text));
    const std::string pdu = berElement(0x06, "\x2b\x06\x01\x04\x01\x63\x4d") +
                            berElement(0x40, std::string("\xc0\x00\x02\x09", 4)) + berInteger(6) + berInteger(specific) +
                            berElement(0x43, "\x30\x39") + berElement(0x30, binding);
    return berElement(0x30, berInteger(0) + berElement(0x04, "public") + berElement(0xa4, pdu));
}
