// XDR filters of the records that travel as message parameters.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qzwrecords.h"
#include "xdr_counted.h"

namespace {

using qzwxdr::remaining;

// Opaque bytes with a length; allocation on decode bounded by the input.
bool_t counted_bytes(XDR* x, void** value, unsigned int* length) {
    // A length without bytes cannot be encoded.
    if (x->x_op == XDR_ENCODE && *length > 0 && !*value) return FALSE;
    // A null pointer makes xdr_bytes allocate the block itself.
    if (x->x_op == XDR_DECODE) *value = nullptr;
    char* p = static_cast<char*>(*value);
    // p is stored back even on failure, so a block already allocated stays reachable for XDR_FREE.
    bool_t ok = xdr_bytes(x, &p, length, remaining(x));
    *value = p;
    return ok;
}


}  // namespace

extern "C" {

// The leading flag keeps null and empty text apart: null travels as the word 0, "" as 1 followed
// by a length of 0.
bool_t xdr_qzw_text(XDR* x, char** text) {
    bool_t present = (*text != nullptr);
    if (!xdr_bool(x, &present)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        *text = nullptr;
        if (!present) return TRUE;
    } else if (!*text) {
        return TRUE;
    }
    return xdr_string(x, text, remaining(x));
}

bool_t xdr_QZwObjectIdList(XDR* x, QZwObjectIdList* list) {
    // An id takes 4 bytes on the wire and owns nothing, so freeing skips the elements.
    return qzwxdr::countedArray<QZwObjectId>(x, &list->object_ids, &list->count, 4, xdr_u_int, false);
}

bool_t xdr_ZRSNetMsg(XDR* x, ZRSNetMsg* msg) {
    int kind = msg->type;
    if (!xdr_int(x, &kind)) return FALSE;
    // The raw int is checked before it is cast to the enumeration.
    if (kind != token_kind && kind != message_kind) return FALSE;
    msg->type = static_cast<data_kind>(kind);
    // The token travels for both kinds; the message follows it only for message_kind.
    if (!counted_bytes(x, &msg->sec_data.token.token_value, &msg->sec_data.token.token_length))
        return FALSE;
    if (kind == message_kind)
        return counted_bytes(x, &msg->sec_data.message.message_value,
                             &msg->sec_data.message.message_length);
    return TRUE;
}

bool_t xdr_zrCollectionDefn(XDR* x, zrCollectionDefn* d) {
    return xdr_qzw_text(x, &d->name) && xdr_qzw_text(x, &d->desc) && xdr_qzw_text(x, &d->rule);
}

bool_t xdr_zrCollectionList(XDR* x, zrCollectionList* l) {
    // Three texts, each at least a 4-byte flag, make 12: with 30 bytes left, a count of 3 is
    // refused.
    return qzwxdr::countedArray<zrCollectionDefn>(x, &l->collections, &l->count, 12, xdr_zrCollectionDefn,
                                          true);
}

bool_t xdr_zrCollectionChangeList(XDR* x, zrCollectionChangeList* c) {
    if (!xdr_qzw_text(x, &c->collection)) return FALSE;
    bool_t present = (c->list != nullptr);
    if (!xdr_bool(x, &present)) return FALSE;
    switch (x->x_op) {
    case XDR_ENCODE:
        return present ? xdr_QZwObjectIdList(x, c->list) : TRUE;
    case XDR_DECODE:
        c->list = nullptr;
        if (!present) return TRUE;
        // Zeroed and attached before its contents are read, so XDR_FREE can release a half-decoded
        // list.
        c->list = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
        return c->list && xdr_QZwObjectIdList(x, c->list);
    case XDR_FREE:
        if (c->list) {
            // Releases the id array inside; the list block itself is freed next.
            xdr_QZwObjectIdList(x, c->list);
            free(c->list);
            c->list = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

bool_t xdr_zrCollectionNameList(XDR* x, zrCollectionNameList* n) {
    // A null name costs just its 4-byte flag.
    return qzwxdr::countedArray<char*>(x, &n->names, &n->count, 4, xdr_qzw_text, true);
}

}  // extern "C"
