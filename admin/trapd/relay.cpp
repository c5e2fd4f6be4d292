// Datagram checks of trapd: well-formed traps only, and relay bindings
// believed only from the relay.
#include "relay.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "qzsnmp_addr.h"
#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"

namespace {

// Walks the raw message for what the decoder does not keep: the agent
// address as sent, and whether any binding is one of the relay's.
bool scanRaw(const uint8_t* data, int len, uint32_t* agent, bool* relayBinding) {
    uint8_t community[QZSNMP_MAX_COMMUNITY_LEN + 1];
    int clen = QZSNMP_MAX_COMMUNITY_LEN;
    int32_t version = 0;
    int left = len;
    const uint8_t* p = snmp_auth_parse(data, &left, community, &clen, &version);
    uint8_t type = 0;
    if (!p || !(p = asn_parse_header(p, &left, &type)) || type != QZSNMP_TRAP) return false;
    ObjectID scratch[QZSNMP_MAX_SUBID_LEN];
    int n = QZSNMP_MAX_SUBID_LEN;
    if (!(p = asn_parse_objid(p, &left, &type, scratch, &n))) return false;
    uint8_t addr[4];
    int alen = sizeof addr;
    if (!(p = asn_parse_string(p, &left, &type, addr, &alen)) || alen != 4) return false;
    std::memcpy(agent, addr, 4);
    int32_t word;
    for (int i = 0; i < 3; ++i)
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return false;
    int listLen = left;
    if (!(p = asn_parse_header(p, &listLen, &type)) || type != QZASN_SEQUENCE) return false;
    *relayBinding = false;
    while (listLen > 0) {
        int nameLen = QZSNMP_MAX_SUBID_LEN;
        uint8_t vtype = 0;
        int vlen = 0;
        const uint8_t* value = nullptr;
        p = snmp_parse_var_op(p, scratch, &nameLen, &vtype, &vlen, &value, &listLen);
        if (!p) return false;
        if (nameLen >= secPack_OID_len &&
            (isSecPackAgentAddress(scratch) || isSecPackNotificationAddress(scratch)))
            *relayBinding = true;
    }
    return true;
}

// A trap that looks like one of the station's own events.
bool stationEnterprise(const QZsnmpPdu* pdu) {
    return pdu->generic_type == 6 && pdu->enterprise && pdu->enterprise_length >= uint32_t(QZ_EVENT_ENTERPRISE_LEN) &&
           std::memcmp(pdu->enterprise, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE) == 0;
}

}  // namespace

bool prepareTrap(const uint8_t* data, int len, const sockaddr_in& from, uint16_t relayPort,
                 PreparedTrap* out) {
    if (!out) return false;
    out->refused = "no SNMPv1 trap, SNMPv2c trap or inform";
    if (!data || len <= 0) return false;
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (!pdu) return false;
    const int parsed = snmp_parse(nullptr, pdu, data, len);
    bool ok = parsed == 0 && pdu->command == QZSNMP_TRAP;
    uint32_t sentAgent = 0;
    bool relayBinding = false;
    ok = ok && scanRaw(data, len, &sentAgent, &relayBinding);
    bool fromRelay = relayPort != 0 && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
                     ntohs(from.sin_port) == relayPort;
    // Nobody outside speaks for the station: a trap of its enterprise names
    // the address it came from (or the one the relay vouches for).
    bool claimsStation = ok && stationEnterprise(pdu) && !(relayBinding && fromRelay) &&
                         pdu->agent_addr != from.sin_addr.s_addr;
    if (ok && !relayBinding && !claimsStation) {
        out->message.assign(reinterpret_cast<const char*>(data), size_t(len));
        out->rewritten = false;
    } else if (ok) {
        // The decoder took the bindings out and, believing them, took the
        // agent address from them; a sender other than the relay gets its
        // own address back.
        if (!fromRelay) pdu->agent_addr = sentAgent;
        if (claimsStation) pdu->agent_addr = from.sin_addr.s_addr;
        QZsnmpSession noSession{};  // the PDU carries its community; an empty one needs this
        uint8_t buf[65536];
        int blen = sizeof buf;
        ok = snmp_build(&noSession, pdu, buf, &blen) == 0;
        if (ok) {
            out->message.assign(reinterpret_cast<const char*>(buf), size_t(blen));
            out->rewritten = true;
        }
    }
    QZsnmpFreePdu(pdu);
    if (ok)
        out->refused = nullptr;
    else if (parsed == QZSNMP_PARSE_VERSION)
        out->refused = "an SNMP version other than SNMPv1 and SNMPv2c";
    return ok;
}
