// PDUs built field by field for the tests, owned like the library's own
// (every block from malloc, released with QZsnmpFreePdu).
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qzsnmp.h"

namespace qzsnmptest {

struct PduFree {
    void operator()(QZsnmpPdu* p) const { QZsnmpFreePdu(p); }
};
using PduPtr = std::unique_ptr<QZsnmpPdu, PduFree>;

using Oid = std::vector<ObjectID>;
using Bytes = std::vector<uint8_t>;

inline PduPtr newPdu(int command) {
    PduPtr p(static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu))));
    p->command = command;
    return p;
}

inline ObjectID* mallocOid(const Oid& oid) {
    ObjectID* o = static_cast<ObjectID*>(malloc(sizeof(ObjectID) * (oid.empty() ? 1 : oid.size())));
    if (!oid.empty()) memcpy(o, oid.data(), sizeof(ObjectID) * oid.size());
    return o;
}

inline void setCommunity(QZsnmpPdu* pdu, const std::string& c) {
    free(pdu->community);
    pdu->community = static_cast<uint8_t*>(malloc(c.empty() ? 1 : c.size()));
    if (!c.empty()) memcpy(pdu->community, c.data(), c.size());
    pdu->community_length = static_cast<uint32_t>(c.size());
}

inline void setEnterprise(QZsnmpPdu* pdu, const Oid& oid) {
    free(pdu->enterprise);
    pdu->enterprise = mallocOid(oid);
    pdu->enterprise_length = static_cast<uint32_t>(oid.size());
}

// Appends a binding. Integer kinds take their 32-bit word from `word`;
// strings, addresses and Opaque take `bytes`; OIDs take `objid`.
inline QZsnmpVarBind* addVar(QZsnmpPdu* pdu, const Oid& name, uint8_t type, int32_t word = 0,
                             const Bytes& bytes = {}, const Oid& objid = {}) {
    QZsnmpVarBind* vb = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
    vb->oid = mallocOid(name);
    vb->oid_length = static_cast<uint32_t>(name.size());
    vb->type = type;
    switch (type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        vb->val.integer = static_cast<int32_t*>(malloc(sizeof(int32_t)));
        *vb->val.integer = word;
        vb->val_len = 1;
        break;
    case QZASN_OBJECT_ID:
        vb->val.objid = mallocOid(objid);
        vb->val_len = static_cast<uint32_t>(objid.size());
        break;
    case QZASN_NULL:
        break;
    default:
        if (!bytes.empty()) {
            vb->val.string = static_cast<uint8_t*>(malloc(bytes.size()));
            memcpy(vb->val.string, bytes.data(), bytes.size());
        }
        vb->val_len = static_cast<uint32_t>(bytes.size());
        break;
    }
    QZsnmpVarBind** tail = &pdu->variables;
    while (*tail) tail = &(*tail)->next_variable;
    *tail = vb;
    return vb;
}

inline std::vector<const QZsnmpVarBind*> vars(const QZsnmpPdu* pdu) {
    std::vector<const QZsnmpVarBind*> v;
    for (const QZsnmpVarBind* p = pdu->variables; p; p = p->next_variable) v.push_back(p);
    return v;
}

inline Oid oidOf(const ObjectID* o, uint32_t n) { return o ? Oid(o, o + n) : Oid{}; }

inline std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X ", p[i]);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}
inline std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

// Encodes with snmp_build into a buffer of `room` bytes; empty when refused.
inline Bytes build(QZsnmpSession* s, QZsnmpPdu* pdu, int room = 4500) {
    Bytes out(static_cast<size_t>(room));
    int len = room;
    if (snmp_build(s, pdu, out.data(), &len) != 0) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

// Decodes bytes (from an exactly sized heap copy, so that the address
// sanitizer sees any over-read) into a fresh PDU; null when refused.
inline PduPtr parse(const Bytes& bytes, int* rc = nullptr) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
    PduPtr pdu = newPdu(0);
    int r = snmp_parse(nullptr, pdu.get(), copy.get(), static_cast<int>(bytes.size()));
    if (rc) *rc = r;
    if (r != 0) return nullptr;
    return pdu;
}

}  // namespace qzsnmptest
