// SNMPv1 messages: a SEQUENCE of version, community and PDU. Outgoing
// messages are built from the inside out (bindings, list, PDU, message) so
// that every length is known before its header is written; the pieces move
// between the caller's buffer and a work area on the stack.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzsnmp_addr.h"
#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"

namespace {

int encodedIntSize(const int32_t* value) {
    uint8_t tmp[8];
    int room = sizeof tmp;
    return asn_build_int(tmp, &room, QZASN_INTEGER, value, sizeof *value) ? int(sizeof tmp) - room
                                                                         : -1;
}

int lengthFieldSize(int length) { return length < 0x80 ? 1 : length <= 0xFF ? 2 : 3; }

// Where the value of a binding lies, by its type.
const void* valuePointer(const QZsnmpVarBind* vp) {
    switch (vp->type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        return vp->val.integer;
    case QZASN_OBJECT_ID:
        return vp->val.objid;
    default:
        return vp->val.string;
    }
}

bool fitsInt(uint32_t n) { return n <= static_cast<uint32_t>(INT_MAX); }

// Appends the security package's binding that names the real agent of a
// relayed session.
uint8_t* appendSecPackBinding(QZsnmpSession* session, uint8_t* p, int* left) {
    if (!secPackAvailable || !session) return p;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(session);
    if (!isp || !isp->peer_remote_ipAddr || !isp->peer_remote_port) return p;
    uint8_t value[QZSNMP_SECPACK_ADDR_LEN];
    value[0] = 1;
    std::memcpy(value + 1, &isp->peer_remote_ipAddr, 4);
    std::memcpy(value + 5, &isp->peer_remote_port, 2);
    int n = secPack_OID_len;
    return snmp_build_var_op(p, spAgentAddressOID, &n, QZASN_OCTET_STR, sizeof value, value, left);
}

ObjectID* copyOid(const ObjectID* src, int n) {
    ObjectID* o = static_cast<ObjectID*>(malloc(sizeof(ObjectID) * static_cast<size_t>(n)));
    if (o) std::memcpy(o, src, sizeof(ObjectID) * static_cast<size_t>(n));
    return o;
}

void freeBinding(QZsnmpVarBind* vp) {
    free(vp->oid);
    free(vp->val.string);
    free(vp);
}

}  // namespace

uint8_t* snmp_auth_build(uint8_t* data, int* length, const uint8_t* sid, const int* slen,
                         const int32_t* version, int messagelen) {
    if (!data || !length || !slen || !version || *slen < 0 || *slen > 0xFFFF || messagelen < 0)
        return nullptr;
    int versionSize = encodedIntSize(version);
    if (versionSize < 0) return nullptr;
    long total = static_cast<long>(messagelen) + versionSize + 1 + lengthFieldSize(*slen) + *slen;
    if (total > 0xFFFF) return nullptr;
    uint8_t* p = asn_build_header(data, length, QZASN_SEQUENCE, static_cast<int>(total));
    if (!p) return nullptr;
    p = asn_build_int(p, length, QZASN_INTEGER, version, sizeof *version);
    if (!p) return nullptr;
    return asn_build_string(p, length, QZASN_OCTET_STR, sid, *slen);
}

const uint8_t* snmp_auth_parse(const uint8_t* data, int* length, uint8_t* sid, int* slen,
                               int32_t* version) {
    if (!length || !sid || !slen || !version) return nullptr;
    uint8_t type = 0;
    const uint8_t* p = asn_parse_header(data, length, &type);
    if (!p || type != QZASN_SEQUENCE) return nullptr;
    p = asn_parse_int(p, length, &type, version, sizeof *version);
    if (!p) return nullptr;
    p = asn_parse_string(p, length, &type, sid, slen);
    if (!p) return nullptr;
    sid[*slen] = 0;
    return p;
}

int snmp_build(QZsnmpSession* session, QZsnmpPdu* pdu, uint8_t* packet, int* out_length) {
    if (!pdu || !packet || !out_length || *out_length <= 0) return -1;
    if (pdu->command < 0 || pdu->command > 0xFF) return -1;
    const int size = *out_length;

    // The bindings, one after the other, at the start of the caller's buffer.
    int left = size;
    uint8_t* p = packet;
    for (QZsnmpVarBind* vp = pdu->variables; vp; vp = vp->next_variable) {
        if (!fitsInt(vp->oid_length) || !fitsInt(vp->val_len)) return -1;
        int nameLen = static_cast<int>(vp->oid_length);
        p = snmp_build_var_op(p, vp->oid, &nameLen, vp->type, static_cast<int>(vp->val_len),
                              valuePointer(vp), &left);
        if (!p) return -1;
    }
    p = appendSecPackBinding(session, p, &left);
    if (!p) return -1;
    int bindingBytes = static_cast<int>(p - packet);

    // The binding list, in the work area.
    uint8_t work[QZSNMP_WORK_AREA];
    int wleft = sizeof work;
    uint8_t* w = asn_build_header(work, &wleft, QZASN_SEQUENCE, bindingBytes);
    if (!w || wleft < bindingBytes) return -1;
    std::memcpy(w, packet, static_cast<size_t>(bindingBytes));
    int listBytes = static_cast<int>(w - work) + bindingBytes;

    // The PDU's fields and the list, back at the start of the buffer.
    left = size;
    p = packet;
    int32_t word;
    if (pdu->command == QZSNMP_TRAP) {
        if (!fitsInt(pdu->enterprise_length)) return -1;
        p = asn_build_objid(p, &left, QZASN_OBJECT_ID, pdu->enterprise,
                            static_cast<int>(pdu->enterprise_length));
        if (p) {
            uint8_t addr[4];
            std::memcpy(addr, &pdu->agent_addr, 4);
            p = asn_build_string(p, &left, QZASN_IPADDRESS, addr, 4);
        }
        if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &pdu->generic_type, 4);
        if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &pdu->specific_type, 4);
        word = static_cast<int32_t>(pdu->time);
        if (p) p = asn_build_int(p, &left, QZASN_TIMETICKS, &word, 4);
    } else {
        p = asn_build_int(p, &left, QZASN_INTEGER, &pdu->request_id, 4);
        if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &pdu->error_status, 4);
        if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &pdu->error_index, 4);
    }
    if (!p || left < listBytes) return -1;
    std::memcpy(p, work, static_cast<size_t>(listBytes));
    int fieldBytes = static_cast<int>(p - packet) + listBytes;

    // The PDU with its header, in the work area.
    wleft = sizeof work;
    w = asn_build_header(work, &wleft, static_cast<uint8_t>(pdu->command), fieldBytes);
    if (!w || wleft < fieldBytes) return -1;
    std::memcpy(w, packet, static_cast<size_t>(fieldBytes));
    int pduBytes = static_cast<int>(w - work) + fieldBytes;

    const uint8_t* community;
    uint32_t communityLen;
    if (pdu->community && pdu->community_length) {
        community = pdu->community;
        communityLen = pdu->community_length;
    } else if (!session) {
        return -1;
    } else if (pdu->command == QZSNMP_SET_REQ && session->setCommunity &&
               session->setCommunity_len) {
        community = session->setCommunity;
        communityLen = session->setCommunity_len;
    } else {
        community = session->community;
        communityLen = session->community ? session->community_len : 0;
    }
    if (communityLen > 0xFFFF) return -1;
    int slen = static_cast<int>(communityLen);
    const int32_t version = 0;

    left = size;
    p = snmp_auth_build(packet, &left, community, &slen, &version, pduBytes);
    if (!p || left < pduBytes) return -1;
    std::memcpy(p, work, static_cast<size_t>(pduBytes));
    *out_length = static_cast<int>(p - packet) + pduBytes;
    return 0;
}

int snmp_parse(QZsnmpSession* /*session*/, QZsnmpPdu* pdu, const uint8_t* data, int length) {
    if (!pdu || !data || length <= 0) return -1;
    uint8_t community[QZSNMP_MAX_COMMUNITY_LEN + 1];
    int communityLen = QZSNMP_MAX_COMMUNITY_LEN;
    int32_t version = 0;
    int left = length;
    const uint8_t* p = snmp_auth_parse(data, &left, community, &communityLen, &version);
    if (!p) return -1;
    if (version != 0) {
        // Agents that answer in version 2c still carry readable SNMPv1 PDUs.
        fprintf(stderr, "Wrong version: %d\n", version);
        fprintf(stderr, "Continuing anyway\n");
    }
    if (communityLen > 0) {
        pdu->community = static_cast<uint8_t*>(malloc(static_cast<size_t>(communityLen)));
        if (!pdu->community) return -1;
        std::memcpy(pdu->community, community, static_cast<size_t>(communityLen));
        pdu->community_length = static_cast<uint32_t>(communityLen);
    }

    uint8_t type = 0;
    p = asn_parse_header(p, &left, &type);
    if (!p) return -1;
    pdu->command = type;

    ObjectID scratch[QZSNMP_MAX_SUBID_LEN];
    int32_t word = 0;
    if (pdu->command == QZSNMP_TRAP) {
        int n = QZSNMP_MAX_SUBID_LEN;
        p = asn_parse_objid(p, &left, &type, scratch, &n);
        if (!p) return -1;
        pdu->enterprise = copyOid(scratch, n);
        if (!pdu->enterprise) return -1;
        pdu->enterprise_length = static_cast<uint32_t>(n);
        uint8_t addr[4];
        int addrLen = sizeof addr;
        p = asn_parse_string(p, &left, &type, addr, &addrLen);
        // An agent address shorter than four bytes is no address at all.
        if (!p || addrLen != 4) return -1;
        std::memcpy(&pdu->agent_addr, addr, 4);
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->generic_type = word;
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->specific_type = word;
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->time = static_cast<uint32_t>(word);
    } else {
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->request_id = word;
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->error_status = word;
        if (!(p = asn_parse_int(p, &left, &type, &word, 4))) return -1;
        pdu->error_index = word;
    }

    int listLen = left;
    p = asn_parse_header(p, &listLen, &type);
    if (!p || type != QZASN_SEQUENCE) return -1;

    QZsnmpVarBind** tail = &pdu->variables;
    while (*tail) tail = &(*tail)->next_variable;
    while (listLen > 0) {
        QZsnmpVarBind* vp = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
        if (!vp) return -1;
        *tail = vp;
        int nameLen = QZSNMP_MAX_SUBID_LEN;
        int valLen = 0;
        const uint8_t* value = nullptr;
        const uint8_t* after =
            snmp_parse_var_op(p, scratch, &nameLen, &vp->type, &valLen, &value, &listLen);
        if (!after) return -1;
        vp->oid = copyOid(scratch, nameLen);
        if (!vp->oid) return -1;
        vp->oid_length = static_cast<uint32_t>(nameLen);
        int valueElement = static_cast<int>(after - value);
        switch (vp->type) {
        case QZASN_INTEGER:
        case QZASN_COUNTER:
        case QZASN_GAUGE:
        case QZASN_TIMETICKS:
            vp->val.integer = static_cast<int32_t*>(malloc(sizeof(int32_t)));
            if (!vp->val.integer) return -1;
            vp->val_len = 1;
            if (!asn_parse_int(value, &valueElement, &type, vp->val.integer, 4)) return -1;
            break;
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
        case QZASN_OPAQUE: {
            if (vp->type == QZASN_IPADDRESS && valLen != 4) return -1;
            vp->val_len = static_cast<uint32_t>(valLen);
            if (valLen > 0) {
                vp->val.string = static_cast<uint8_t*>(malloc(static_cast<size_t>(valLen)));
                if (!vp->val.string) return -1;
                int cap = valLen;
                if (!asn_parse_string(value, &valueElement, &type, vp->val.string, &cap))
                    return -1;
            }
            // The security package names the real agent in a binding of its
            // own; it is no variable of the caller's.
            if (nameLen >= secPack_OID_len &&
                (isSecPackAgentAddress(vp->oid) || isSecPackNotificationAddress(vp->oid))) {
                if (pdu->command == QZSNMP_TRAP && valLen >= 5)
                    std::memcpy(&pdu->agent_addr, vp->val.string + 1, 4);
                *tail = nullptr;
                freeBinding(vp);
                p = after;
                continue;
            }
            break;
        }
        case QZASN_NULL:
            if (!asn_parse_null(value, &valueElement, &type)) return -1;
            break;
        case QZASN_OBJECT_ID: {
            int n = QZSNMP_MAX_SUBID_LEN;
            if (!asn_parse_objid(value, &valueElement, &type, scratch, &n)) return -1;
            vp->val.objid = copyOid(scratch, n);
            if (!vp->val.objid) return -1;
            vp->val_len = static_cast<uint32_t>(n);
            break;
        }
        default:
            // A value we cannot represent: refuse the message rather than
            // hand the caller a binding without a value.
            fprintf(stderr, "bad type returned (%x)\n", vp->type);
            return -1;
        }
        tail = &vp->next_variable;
        p = after;
    }
    return 0;
}
