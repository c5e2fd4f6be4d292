// Variable bindings on the wire, and the release of a PDU.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"
#include "varbind_private.h"

const char QZsnmpDefaultCommunity[] = "tavern";

namespace {

// True when p points into the block of usable bytes at vp.
bool inBlock(const void* p, const QZsnmpVarBind* vp, size_t usable) {
    const char* c = static_cast<const char*>(p);
    const char* b = reinterpret_cast<const char*>(vp);
    return c >= b && c < b + usable;
}

}  // namespace

QZsnmpVarBind* _QZsnmpNewBinding(const ObjectID* name, int nameLen, uint8_t type, size_t valueBytes) {
    size_t nameBytes = static_cast<size_t>(nameLen) * sizeof(ObjectID);
    void* block = malloc(sizeof(QZsnmpVarBind) + nameBytes + valueBytes);
    if (!block) return nullptr;
    QZsnmpVarBind* vp = static_cast<QZsnmpVarBind*>(block);
    vp->next_variable = nullptr;
    vp->oid = reinterpret_cast<ObjectID*>(vp + 1);
    if (nameBytes) std::memcpy(vp->oid, name, nameBytes);
    vp->oid_length = static_cast<uint32_t>(nameLen);
    vp->type = type;
    vp->val.string = valueBytes ? reinterpret_cast<uint8_t*>(vp->oid + nameLen) : nullptr;
    vp->val_len = 0;
    return vp;
}

void _QZsnmpFreeBinding(QZsnmpVarBind* vp) {
    // The name and value of a binding made here live in its own block; one
    // that a program filled by hand (or changed) has them in blocks of
    // their own. The block's bounds tell which.
    size_t usable = malloc_usable_size(vp);
    if (!inBlock(vp->oid, vp, usable)) free(vp->oid);
    // Every member of the union is a pointer to one malloc block.
    if (!inBlock(vp->val.string, vp, usable)) free(vp->val.string);
    free(vp);
}

void QZsnmpFreePdu(QZsnmpPdu* pdu) {
    if (!pdu) return;
    QZsnmpVarBind* vp = pdu->variables;
    while (vp) {
        QZsnmpVarBind* next = vp->next_variable;
        _QZsnmpFreeBinding(vp);
        vp = next;
    }
    free(pdu->community);
    free(pdu->enterprise);
    free(pdu);
}

void shift_array(uint8_t* begin, int length, int shift_amount) {
    if (!begin || length <= 0 || shift_amount == 0) return;
    std::memmove(begin + shift_amount, begin, static_cast<size_t>(length));
}

namespace {

// Writes a binding's value element by type; null when refused.
uint8_t* buildValue(uint8_t* p, int* left, uint8_t type, int len, const void* val) {
    const uint8_t* bytes = static_cast<const uint8_t*>(val);
    switch (type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS: {
        if (!val) return nullptr;
        int32_t word;
        std::memcpy(&word, val, sizeof word);
        return asn_build_int(p, left, type, &word, sizeof word);
    }
    case QZASN_NULL:
        return asn_build_null(p, left, QZASN_NULL);
    case QZASN_OBJECT_ID:
        return asn_build_objid(p, left, QZASN_OBJECT_ID, static_cast<const ObjectID*>(val), len);
    case QZASN_IPADDRESS:
        // Bindings built field by field record 1 as the length of an
        // address; the value itself always has four bytes.
        return asn_build_string(p, left, QZASN_IPADDRESS, bytes, 4);
    case QZASN_OCTET_STR:
    case QZASN_OPAQUE:
        return asn_build_string(p, left, type, bytes, len);
    default:
        return nullptr;
    }
}

}  // namespace

uint8_t* snmp_build_var_op(uint8_t* data, const ObjectID* var_name, const int* var_name_len,
                           uint8_t var_val_type, int var_val_len, const void* var_val,
                           int* listlength) {
    if (!data || !var_name_len || !listlength) return nullptr;
    // A provisional header with a one-byte length; widened below once the
    // contents' length is known.
    uint8_t* contents = asn_build_header(data, listlength, QZASN_SEQUENCE, 0);
    if (!contents) return nullptr;
    uint8_t* p = asn_build_objid(contents, listlength, QZASN_OBJECT_ID, var_name, *var_name_len);
    if (!p) return nullptr;
    p = buildValue(p, listlength, var_val_type, var_val_len, var_val);
    if (!p) return nullptr;
    int length = static_cast<int>(p - contents);
    int extra = length < 0x80 ? 0 : length <= 0xFF ? 1 : 2;
    if (extra) {
        if (*listlength < extra) return nullptr;
        shift_array(contents, length, extra);
        *listlength -= extra;
        p += extra;
    }
    int room = 1 + 1 + extra;
    if (!asn_build_header(data, &room, QZASN_SEQUENCE, length)) return nullptr;
    return p;
}

const uint8_t* snmp_parse_var_op(const uint8_t* data, ObjectID* var_name, int* var_name_len,
                                 uint8_t* var_val_type, int* var_val_len,
                                 const uint8_t** var_val, int* listlength) {
    if (!listlength || !var_val_type || !var_val_len || !var_val) return nullptr;
    int bindingLen = *listlength;
    uint8_t type = 0;
    const uint8_t* p = asn_parse_header(data, &bindingLen, &type);
    if (!p || type != QZASN_SEQUENCE) return nullptr;
    // From here on only the binding's own contents may be read.
    p = asn_parse_objid(p, &bindingLen, &type, var_name, var_name_len);
    if (!p) return nullptr;
    int valueLen = bindingLen;
    const uint8_t* contents = asn_parse_header(p, &valueLen, var_val_type);
    if (!contents) return nullptr;
    *var_val = p;
    *var_val_len = valueLen;
    const uint8_t* after = contents + valueLen;
    *listlength -= static_cast<int>(after - data);
    return after;
}
