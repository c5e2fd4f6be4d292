// SNMPv1 messages: a SEQUENCE of version, community and PDU. Outgoing
// messages are built from the inside out (bindings, list, PDU, message) so
// that every length is known before its header is written; the pieces move
// between the caller's buffer and a work area on the stack.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzsnmp_addr.h"
#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "ber_size.h"
#include "varbind_private.h"

namespace {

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

// A binding as the encoder writes it: where its name and value are, and
// the sizes measured before anything is written.
struct OutBinding {
    const ObjectID* name;
    int nameLen;
    uint8_t type;
    int valLen;
    const void* val;
    int nameContent;   // contents of the name element
    int valueContent;  // contents of the value element
    int content;       // name and value elements
    int element;       // with the binding's own header
};

// Most messages carry a few bindings; their descriptors stay on the stack.
constexpr int kInlineBindings = 32;

int32_t wordAt(const void* p) {
    int32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Sizes of a binding as snmp_build_var_op would write it; false for what it
// refuses.
bool measure(OutBinding* b) {
    int name = _QZasnObjidContentSize(b->name, b->nameLen);
    if (name < 0) return false;
    int value;
    switch (b->type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        if (!b->val) return false;
        value = _QZasnIntContentSize(b->type, wordAt(b->val));
        break;
    case QZASN_NULL:
        value = 0;
        break;
    case QZASN_OBJECT_ID:
        value = _QZasnObjidContentSize(static_cast<const ObjectID*>(b->val), b->valLen);
        if (value < 0) return false;
        break;
    case QZASN_IPADDRESS:
        if (!b->val) return false;
        value = 4;
        break;
    case QZASN_OCTET_STR:
    case QZASN_OPAQUE:
        if (b->valLen < 0 || b->valLen > 0xFFFF || (b->valLen > 0 && !b->val)) return false;
        value = b->valLen;
        break;
    default:
        return false;
    }
    int content = 1 + _QZasnLengthSize(name) + name + 1 + _QZasnLengthSize(value) + value;
    if (content > 0xFFFF) return false;
    b->nameContent = name;
    b->valueContent = value;
    b->content = content;
    b->element = 1 + _QZasnLengthSize(content) + content;
    return true;
}

// Writes a measured binding.
uint8_t* putBinding(uint8_t* p, const OutBinding& b) {
    p = _QZasnPutHeader(p, QZASN_SEQUENCE, b.content);
    p = _QZasnPutHeader(p, QZASN_OBJECT_ID, b.nameContent);
    p = _QZasnPutObjidContents(p, b.name, b.nameLen);
    switch (b.type) {
    case QZASN_INTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        return _QZasnPutInt(p, b.type, wordAt(b.val), b.valueContent);
    case QZASN_UINTEGER:  // unsigned, under the INTEGER tag
        return _QZasnPutInt(p, QZASN_INTEGER, wordAt(b.val), b.valueContent);
    case QZASN_NULL:
        return _QZasnPutHeader(p, QZASN_NULL, 0);
    case QZASN_OBJECT_ID:
        p = _QZasnPutHeader(p, QZASN_OBJECT_ID, b.valueContent);
        return _QZasnPutObjidContents(p, static_cast<const ObjectID*>(b.val), b.valLen);
    default:  // the string kinds
        p = _QZasnPutHeader(p, b.type, b.valueContent);
        if (b.valueContent) std::memcpy(p, b.val, static_cast<size_t>(b.valueContent));
        return p + b.valueContent;
    }
}

// The security package's binding that names the real agent of a relayed
// session, when there is one.
bool secPackBinding(QZsnmpSession* session, OutBinding* b, uint8_t (&value)[QZSNMP_SECPACK_ADDR_LEN]) {
    if (!secPackAvailable || !session) return false;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(session);
    if (!isp || !isp->peer_remote_ipAddr || !isp->peer_remote_port) return false;
    value[0] = 1;
    std::memcpy(value + 1, &isp->peer_remote_ipAddr, 4);
    std::memcpy(value + 5, &isp->peer_remote_port, 2);
    *b = OutBinding{spAgentAddressOID, secPack_OID_len, QZASN_OCTET_STR, sizeof value, value, 0, 0, 0, 0};
    return true;
}

ObjectID* copyOid(const ObjectID* src, int n) {
    ObjectID* o = static_cast<ObjectID*>(malloc(sizeof(ObjectID) * static_cast<size_t>(n)));
    if (o) std::memcpy(o, src, sizeof(ObjectID) * static_cast<size_t>(n));
    return o;
}

}  // namespace

uint8_t* snmp_auth_build(uint8_t* data, int* length, const uint8_t* sid, const int* slen,
                         const int32_t* version, int messagelen) {
    if (!data || !length || !slen || !version || *slen < 0 || *slen > 0xFFFF || messagelen < 0)
        return nullptr;
    int versionSize = 2 + _QZasnIntContentSize(QZASN_INTEGER, *version);
    long total = static_cast<long>(messagelen) + versionSize + 1 + _QZasnLengthSize(*slen) + *slen;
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

    // First every length, from the inside out; then the message is written
    // front to back straight into the caller's buffer, each header before
    // its contents, with no copy of anything already written.
    OutBinding small[kInlineBindings];
    std::vector<OutBinding> many;
    int count = 0;
    for (QZsnmpVarBind* vp = pdu->variables; vp; vp = vp->next_variable) ++count;
    OutBinding secPack;
    uint8_t secPackValue[QZSNMP_SECPACK_ADDR_LEN];
    bool withSecPack = secPackBinding(session, &secPack, secPackValue);
    if (withSecPack) ++count;
    OutBinding* out = small;
    if (count > kInlineBindings) {
        many.resize(static_cast<size_t>(count));
        out = many.data();
    }
    long listContent = 0;
    int n = 0;
    for (QZsnmpVarBind* vp = pdu->variables; vp; vp = vp->next_variable, ++n) {
        if (!fitsInt(vp->oid_length) || !fitsInt(vp->val_len)) return -1;
        OutBinding& b = out[n];
        b.name = vp->oid;
        b.nameLen = static_cast<int>(vp->oid_length);
        b.type = vp->type;
        b.valLen = static_cast<int>(vp->val_len);
        b.val = valuePointer(vp);
        if (!measure(&b)) return -1;
        listContent += b.element;
        if (listContent > QZSNMP_WORK_AREA) return -1;
    }
    if (withSecPack) {
        out[n] = secPack;
        if (!measure(&out[n])) return -1;
        listContent += out[n].element;
        if (listContent > QZSNMP_WORK_AREA) return -1;
    }

    int fields = 0;
    int32_t time = static_cast<int32_t>(pdu->time);
    int enterpriseContent = 0;
    if (pdu->command == QZSNMP_TRAP) {
        if (!fitsInt(pdu->enterprise_length)) return -1;
        enterpriseContent = _QZasnObjidContentSize(pdu->enterprise, static_cast<int>(pdu->enterprise_length));
        if (enterpriseContent < 0) return -1;
        fields = 1 + _QZasnLengthSize(enterpriseContent) + enterpriseContent + 6 +
                 2 + _QZasnIntContentSize(QZASN_INTEGER, pdu->generic_type) +
                 2 + _QZasnIntContentSize(QZASN_INTEGER, pdu->specific_type) +
                 2 + _QZasnIntContentSize(QZASN_TIMETICKS, time);
    } else {
        fields = 2 + _QZasnIntContentSize(QZASN_INTEGER, pdu->request_id) +
                 2 + _QZasnIntContentSize(QZASN_INTEGER, pdu->error_status) +
                 2 + _QZasnIntContentSize(QZASN_INTEGER, pdu->error_index);
    }
    int list = static_cast<int>(listContent);
    long pduContent = fields + 1 + _QZasnLengthSize(list) + list;
    if (pduContent > QZSNMP_WORK_AREA) return -1;
    int pduBytes = 1 + _QZasnLengthSize(static_cast<int>(pduContent)) + static_cast<int>(pduContent);
    // The PDU with its header must fit the work area of an outgoing message.
    if (pduBytes > QZSNMP_WORK_AREA) return -1;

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

    int left = size;
    uint8_t* p = snmp_auth_build(packet, &left, community, &slen, &version, pduBytes);
    if (!p || left < pduBytes) return -1;
    uint8_t* end = p + pduBytes;
    p = _QZasnPutHeader(p, static_cast<uint8_t>(pdu->command), static_cast<int>(pduContent));
    if (pdu->command == QZSNMP_TRAP) {
        p = _QZasnPutHeader(p, QZASN_OBJECT_ID, enterpriseContent);
        p = _QZasnPutObjidContents(p, pdu->enterprise, static_cast<int>(pdu->enterprise_length));
        p = _QZasnPutHeader(p, QZASN_IPADDRESS, 4);
        std::memcpy(p, &pdu->agent_addr, 4);
        p += 4;
        p = _QZasnPutInt(p, QZASN_INTEGER, pdu->generic_type, _QZasnIntContentSize(QZASN_INTEGER, pdu->generic_type));
        p = _QZasnPutInt(p, QZASN_INTEGER, pdu->specific_type,
                         _QZasnIntContentSize(QZASN_INTEGER, pdu->specific_type));
        p = _QZasnPutInt(p, QZASN_TIMETICKS, time, _QZasnIntContentSize(QZASN_TIMETICKS, time));
    } else {
        p = _QZasnPutInt(p, QZASN_INTEGER, pdu->request_id, _QZasnIntContentSize(QZASN_INTEGER, pdu->request_id));
        p = _QZasnPutInt(p, QZASN_INTEGER, pdu->error_status,
                         _QZasnIntContentSize(QZASN_INTEGER, pdu->error_status));
        p = _QZasnPutInt(p, QZASN_INTEGER, pdu->error_index,
                         _QZasnIntContentSize(QZASN_INTEGER, pdu->error_index));
    }
    p = _QZasnPutHeader(p, QZASN_SEQUENCE, list);
    for (int i = 0; i < count; ++i) p = putBinding(p, out[i]);
    // Every size above was measured before; a difference is a fault here.
    if (p != end) return -1;
    *out_length = static_cast<int>(p - packet);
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
    // Agents that answer in version 2c still carry readable SNMPv1 PDUs;
    // any other version (SNMPv3 above all) is a message of another form.
    // Nothing is written here: whoever reads datagrams from anyone decides
    // how much of their refusal its log can take.
    if (version != 0 && version != 1) return QZSNMP_PARSE_VERSION;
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
        int nameLen = QZSNMP_MAX_SUBID_LEN;
        int valLen = 0;
        uint8_t valType = 0;
        const uint8_t* value = nullptr;
        const uint8_t* after =
            snmp_parse_var_op(p, scratch, &nameLen, &valType, &valLen, &value, &listLen);
        if (!after) return -1;
        // Room for the value beside the name, in the binding's one block.
        size_t valueBytes;
        switch (valType) {
        case QZASN_INTEGER:
        case QZASN_COUNTER:
        case QZASN_GAUGE:
        case QZASN_TIMETICKS:
            valueBytes = sizeof(int32_t);
            break;
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
        case QZASN_OPAQUE:
            if (valType == QZASN_IPADDRESS && valLen != 4) return -1;
            valueBytes = static_cast<size_t>(valLen);
            break;
        case QZASN_NULL:
            valueBytes = 0;
            break;
        case QZASN_OBJECT_ID:
            // Received identifiers have at most 512 sub-identifiers; n
            // content bytes hold at most n + 1.
            if (valLen + 1 > QZSNMP_MAX_SUBID_LEN) return -1;
            valueBytes = (static_cast<size_t>(valLen) + 1) * sizeof(ObjectID);
            break;
        default:
            // A value we cannot represent: refuse the message rather than
            // hand the caller a binding without a value.
            return -1;
        }
        QZsnmpVarBind* vp = _QZsnmpNewBinding(scratch, nameLen, valType, valueBytes);
        if (!vp) return -1;
        *tail = vp;
        int valueElement = static_cast<int>(after - value);
        switch (valType) {
        case QZASN_INTEGER:
        case QZASN_COUNTER:
        case QZASN_GAUGE:
        case QZASN_TIMETICKS:
            vp->val_len = 1;
            if (!asn_parse_int(value, &valueElement, &type, vp->val.integer, 4)) return -1;
            break;
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
        case QZASN_OPAQUE: {
            vp->val_len = static_cast<uint32_t>(valLen);
            if (valLen > 0) {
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
                _QZsnmpFreeBinding(vp);
                p = after;
                continue;
            }
            break;
        }
        case QZASN_NULL:
            if (!asn_parse_null(value, &valueElement, &type)) return -1;
            break;
        default: {  // QZASN_OBJECT_ID
            int n = valLen + 1;
            if (!asn_parse_objid(value, &valueElement, &type, vp->val.objid, &n)) return -1;
            vp->val_len = static_cast<uint32_t>(n);
            break;
        }
        }
        tail = &vp->next_variable;
        p = after;
    }
    return 0;
}
