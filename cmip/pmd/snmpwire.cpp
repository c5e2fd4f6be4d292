#include "snmpwire.h"

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"

namespace pmd {

namespace {
constexpr size_t kMaxSnmpMessage = 65535;
}

bool snmpWrap(const Octets& pdu, int32_t version, const std::string& community, Octets* message) {
    if (pdu.size() > kMaxSnmpMessage) return false;
    message->assign(pdu.size() + community.size() + 32, 0);
    int left = int(message->size());
    int slen = int(community.size());
    uint8_t* p = snmp_auth_build(message->data(), &left, reinterpret_cast<const uint8_t*>(community.data()), &slen,
                                 &version, int(pdu.size()));
    if (p == nullptr || left < int(pdu.size())) return false;
    size_t at = size_t(p - message->data());
    std::copy(pdu.begin(), pdu.end(), message->begin() + long(at));
    message->resize(at + pdu.size());
    return true;
}

bool snmpUnwrap(const uint8_t* message, size_t len, int32_t* version, std::string* community, Octets* pdu) {
    if (len < 2 || len > kMaxSnmpMessage) return false;
    // The community cannot be longer than the message that holds it.
    std::vector<uint8_t> sid(len + 1);
    int slen = int(len);
    int left = int(len);
    const uint8_t* p = snmp_auth_parse(message, &left, sid.data(), &slen, version);
    if (p == nullptr || left < 2) return false;
    // The PDU is what the message's own length holds after the community.
    int pduLen = left;
    uint8_t type = 0;
    int inner = pduLen;
    if (asn_parse_header(p, &inner, &type) == nullptr) return false;
    community->assign(reinterpret_cast<const char*>(sid.data()), size_t(slen));
    pdu->assign(p, p + pduLen);
    return true;
}

bool snmpSetRequestId(const Octets& pdu, int32_t newId, Octets* out, int32_t* oldId) {
    int left = int(pdu.size());
    uint8_t type = 0;
    const uint8_t* contents = asn_parse_header(pdu.data(), &left, &type);
    if (contents == nullptr || type == kSnmpTrapPdu || (type & 0xE0) != 0xA0) return false;
    const uint8_t* end = contents + left;
    int idLeft = left;
    uint8_t idType = 0;
    const uint8_t* rest = asn_parse_int(contents, &idLeft, &idType, oldId, sizeof *oldId);
    if (rest == nullptr || idType != 0x02) return false;
    uint8_t idBuf[8];
    int idRoom = int(sizeof idBuf);
    uint8_t* idEnd = asn_build_int(idBuf, &idRoom, 0x02, &newId, sizeof newId);
    if (idEnd == nullptr) return false;
    const size_t idLen = size_t(idEnd - idBuf);
    const size_t restLen = size_t(end - rest);
    const size_t contentLen = idLen + restLen;
    out->assign(contentLen + 8, 0);
    int room = int(out->size());
    uint8_t* p = asn_build_header(out->data(), &room, type, int(contentLen));
    if (p == nullptr) return false;
    size_t at = size_t(p - out->data());
    std::copy(idBuf, idEnd, out->begin() + long(at));
    std::copy(rest, end, out->begin() + long(at + idLen));
    out->resize(at + contentLen);
    return true;
}

}  // namespace pmd
