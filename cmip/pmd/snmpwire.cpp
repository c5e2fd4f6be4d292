#include "snmpwire.h"

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"

namespace pmd {

namespace {

constexpr size_t kMaxSnmpMessage = 65535;
// A message, its PDU, the bindings, a binding and its value: far less
// than this.
constexpr int kMaxDepth = 32;

void putLength(size_t n, Octets* out) {
    if (n < 0x80) {
        out->push_back(uint8_t(n));
        return;
    }
    uint8_t octets[sizeof(size_t)];
    int k = 0;
    for (size_t v = n; v != 0; v >>= 8) octets[k++] = uint8_t(v);
    out->push_back(uint8_t(0x80 | k));
    while (k > 0) out->push_back(octets[--k]);
}

// Copies the element at b[*at] (within end) to out in definite form and
// moves *at past it, its end-of-contents octets included.
bool definiteElement(const uint8_t* b, size_t end, size_t* at, int depth, Octets* out) {
    if (depth > kMaxDepth) return false;
    size_t p = *at;
    // An identifier of 00 is end-of-contents, never an element.
    if (p >= end || b[p] == 0x00) return false;
    const size_t tagStart = p;
    const bool constructed = (b[p] & 0x20) != 0;
    if ((b[p++] & 0x1F) == 0x1F) {
        // A tag number in the octets that follow, the last without bit 8.
        for (int k = 0;; ++k) {
            if (p >= end || k > 4) return false;
            if ((b[p++] & 0x80) == 0) break;
        }
    }
    if (p >= end) return false;
    const uint8_t first = b[p++];
    out->insert(out->end(), b + tagStart, b + p - 1);
    if (first == 0x80) {
        // Indefinite: constructed only, its elements up to 00 00.
        if (!constructed) return false;
        Octets inner;
        for (;;) {
            if (p + 2 <= end && b[p] == 0x00 && b[p + 1] == 0x00) {
                p += 2;
                break;
            }
            if (!definiteElement(b, end, &p, depth + 1, &inner)) return false;
        }
        putLength(inner.size(), out);
        out->insert(out->end(), inner.begin(), inner.end());
        *at = p;
        return true;
    }
    size_t len = first;
    if (first & 0x80) {
        const size_t count = first & 0x7F;
        if (count > 4 || end - p < count) return false;
        len = 0;
        for (size_t i = 0; i < count; ++i) len = (len << 8) | b[p++];
    }
    if (end - p < len) return false;
    if (!constructed) {
        putLength(len, out);
        out->insert(out->end(), b + p, b + p + len);
        *at = p + len;
        return true;
    }
    // Definite, but an element inside may not be.
    Octets inner;
    size_t q = p;
    while (q < p + len)
        if (!definiteElement(b, p + len, &q, depth + 1, &inner)) return false;
    putLength(inner.size(), out);
    out->insert(out->end(), inner.begin(), inner.end());
    *at = p + len;
    return true;
}

}  // namespace

bool snmpDefinite(const uint8_t* bytes, size_t len, Octets* out) {
    out->clear();
    size_t at = 0;
    if (bytes == nullptr || !definiteElement(bytes, len, &at, 0, out)) return false;
    out->insert(out->end(), bytes + at, bytes + len);
    return true;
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
    Octets definite;
    if (!snmpDefinite(message, len, &definite)) return false;
    message = definite.data();
    len = definite.size();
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
