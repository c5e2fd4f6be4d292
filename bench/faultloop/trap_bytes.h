// A version-1 trap as snmptrap sends it from a node of the test network:
// the node's own address as the agent and its community, the PDU's
// enterprise, types and bindings filled by the caller.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <string>

#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "test_network.h"

namespace qzbench {

inline std::string trapFrom(const qztest::TestNetwork::Node& node, QZsnmpPdu& pdu) {
    pdu.command = 0xA4;
    inet_pton(AF_INET, node.address.c_str(), &pdu.agent_addr);
    pdu.time = 12345;
    std::string community = node.community;
    QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(&community[0]);
    session.community_len = uint32_t(community.size());
    uint8_t buf[1500];
    int len = sizeof buf;
    if (encodeEventPdu(&session, &pdu, buf, &len) != 0) return "";
    return std::string(reinterpret_cast<char*>(buf), size_t(len));
}

}  // namespace qzbench
