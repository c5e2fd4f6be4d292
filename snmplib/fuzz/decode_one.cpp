/*
 * Checks the message decoder against the encoder by a round trip: bytes are decoded, encoded again
 * and decoded once more, and the two PDUs are compared. snmpDecodeOne drives the steps and owns
 * both PDUs, while samePdu walks their fields and bindings with the help of sameOid and
 * valueBytes. A mismatch aborts, so that a fuzzer sees it as a crash; refused input just gives the
 * parser's code back.
 */
#include "decode_one.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qzsnmp.h"

namespace {

// b is what a became after writing and reading back. Empty contents read as
// the lone arc 0, which is written as one zero byte and so reads back as 0.0.
bool sameOid(const ObjectID* a, uint32_t an, const ObjectID* b, uint32_t bn) {
    if (an == 1 && bn == 2) return a[0] == b[0] && b[1] == 0;
    // The test for an == 0 comes first so that memcmp is not handed the pointer of an empty
    // identifier.
    return an == bn && (an == 0 || std::memcmp(a, b, an * sizeof(ObjectID)) == 0);
}

// val_len counts in the type's own unit: an identifier of 10 arcs has val_len 10 and fills 10 *
// sizeof(ObjectID) bytes, and a counter fills 4 whatever val_len says.
size_t valueBytes(const QZsnmpVarBind* v) {
    switch (v->type) {
    case QZASN_INTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        return sizeof(int32_t);
    case QZASN_OBJECT_ID:
        return v->val_len * sizeof(ObjectID);
    case QZASN_NULL:
        return 0;
    default:
        return v->val_len;
    }
}

bool samePdu(const QZsnmpPdu* a, const QZsnmpPdu* b) {
    if (a->command != b->command || a->request_id != b->request_id ||
        a->error_status != b->error_status || a->error_index != b->error_index ||
        a->agent_addr != b->agent_addr || a->generic_type != b->generic_type ||
        a->specific_type != b->specific_type || a->time != b->time ||
        !sameOid(a->enterprise, a->enterprise_length, b->enterprise, b->enterprise_length) ||
        a->community_length != b->community_length ||
        (a->community_length && std::memcmp(a->community, b->community, a->community_length)))
        return false;
    const QZsnmpVarBind* x = a->variables;
    const QZsnmpVarBind* y = b->variables;
    for (; x && y; x = x->next_variable, y = y->next_variable) {
        if (!sameOid(x->oid, x->oid_length, y->oid, y->oid_length) || x->type != y->type)
            return false;
        // Identifier values skip the length test below, since the lone arc 0 may come back as 0.0,
        // with val_len 1 on one side and 2 on the other.
        if (x->type == QZASN_OBJECT_ID) {
            if (!sameOid(x->val.objid, x->val_len, y->val.objid, y->val_len)) return false;
            continue;
        }
        if (x->val_len != y->val_len) return false;
        size_t n = valueBytes(x);
        if (n && std::memcmp(x->val.string, y->val.string, n) != 0) return false;
    }
    // The loop stops at the shorter list, so both must have ended here; a binding left over on
    // either side is a mismatch.
    return !x && !y;
}

}  // namespace

int snmpDecodeOne(const uint8_t* data, size_t size) {
    // The parser takes an int length, so a larger size could not survive the cast below.
    if (size > INT_MAX) return -1;
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (!pdu) return -1;
    int rc = snmp_parse(nullptr, pdu, data, static_cast<int>(size));
    if (rc == 0) {
        static uint8_t out[65536];
        // Goes in as the room in out and comes back as the message length, which the second parse
        // relies on.
        int len = sizeof out;
        // Not every decodable message can be written again (no community):
        // only those that can must come back the same.
        if (snmp_build(nullptr, pdu, out, &len) == 0) {
            QZsnmpPdu* again = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
            if (!again) abort();
            if (snmp_parse(nullptr, again, out, len) != 0 || !samePdu(pdu, again)) abort();
            QZsnmpFreePdu(again);
        }
    }
    QZsnmpFreePdu(pdu);
    return rc;
}
