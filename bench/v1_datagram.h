// An SNMPv1 trap PDU as the datagram an agent sends, community "public":
// the benchmarks that feed trapd from the network build their traps so.
#pragma once

#include <cstdint>
#include <string>

#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"

inline std::string v1Datagram(QZsnmpPdu* pdu) {
    static char community[] = "public";
    QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    uint8_t buf[1500];
    int len = sizeof buf;
    if (encodeEventPdu(&session, pdu, buf, &len) != 0) return "";
    return std::string(reinterpret_cast<char*>(buf), size_t(len));
}
