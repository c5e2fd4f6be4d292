// Variable bindings on the wire, and the release of a PDU.
#include <cstdlib>
#include <cstring>

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"

const char QZsnmpDefaultCommunity[] = "tavern";

void QZsnmpFreePdu(QZsnmpPdu* pdu) {
    if (!pdu) return;
    QZsnmpVarBind* vp = pdu->variables;
    while (vp) {
        QZsnmpVarBind* next = vp->next_variable;
        free(vp->oid);
        // Every member of the union is a pointer to one malloc block.
        free(vp->val.string);
        free(vp);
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
    const uint8_t* bytes = static_cast<const uint8_t*>(var_val);
    switch (var_val_type) {
    case QZASN_INTEGER:
    case QZASN_UINTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS: {
        if (!var_val) return nullptr;
        int32_t word;
        std::memcpy(&word, var_val, sizeof word);
        p = asn_build_int(p, listlength, var_val_type, &word, sizeof word);
        break;
    }
    case QZASN_NULL:
        p = asn_build_null(p, listlength, QZASN_NULL);
        break;
    case QZASN_OBJECT_ID:
        p = asn_build_objid(p, listlength, QZASN_OBJECT_ID, static_cast<const ObjectID*>(var_val),
                            var_val_len);
        break;
    case QZASN_IPADDRESS:
        // Bindings built field by field record 1 as the length of an
        // address; the value itself always has four bytes.
        p = asn_build_string(p, listlength, QZASN_IPADDRESS, bytes, 4);
        break;
    case QZASN_OCTET_STR:
    case QZASN_OPAQUE:
        p = asn_build_string(p, listlength, var_val_type, bytes, var_val_len);
        break;
    default:
        return nullptr;
    }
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
