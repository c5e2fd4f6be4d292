// XDR filters of the records that travel as message parameters.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qzwrecords.h"

namespace {

// Bytes still unread in a decoding memory stream. Counts and lengths read from
// the wire are bounded by it before anything is allocated. (The memory stream
// keeps its remaining size in x_handy.)
u_int remaining(XDR* x) { return x->x_op == XDR_DECODE ? x->x_handy : UINT_MAX; }

// A counted array whose elements may own memory. Unlike xdr_array, the count
// is stored before the elements are decoded, so that a decode failing half-way
// leaves a record that XDR_FREE releases completely. Elements are filtered by
// a typed call, never through the variadic xdrproc_t.
template <class T>
bool_t countedArray(XDR* x, T** arr, int* count, u_int minWireSize, bool_t (*elem)(XDR*, T*),
                    bool elemsOwnMemory) {
    switch (x->x_op) {
    case XDR_ENCODE: {
        if (*count < 0 || (*count > 0 && !*arr)) return FALSE;
        u_int n = static_cast<u_int>(*count);
        if (!xdr_u_int(x, &n)) return FALSE;
        for (u_int i = 0; i < n; ++i)
            if (!elem(x, *arr + i)) return FALSE;
        return TRUE;
    }
    case XDR_DECODE: {
        u_int n = 0;
        if (!xdr_u_int(x, &n)) return FALSE;
        *arr = nullptr;
        *count = 0;
        if (n == 0) return TRUE;
        if (n > remaining(x) / minWireSize || n > static_cast<u_int>(INT_MAX)) return FALSE;
        T* base = static_cast<T*>(calloc(n, sizeof(T)));
        if (!base) return FALSE;
        *arr = base;
        *count = static_cast<int>(n);
        for (u_int i = 0; i < n; ++i)
            if (!elem(x, base + i)) return FALSE;
        return TRUE;
    }
    case XDR_FREE:
        if (*arr) {
            if (elemsOwnMemory)
                for (int i = 0; i < *count; ++i) elem(x, *arr + i);
            free(*arr);
        }
        *arr = nullptr;
        *count = 0;
        return TRUE;
    }
    return FALSE;
}

// Opaque bytes with a length; allocation on decode bounded by the input.
bool_t counted_bytes(XDR* x, void** value, unsigned int* length) {
    if (x->x_op == XDR_ENCODE && *length > 0 && !*value) return FALSE;
    if (x->x_op == XDR_DECODE) *value = nullptr;
    char* p = static_cast<char*>(*value);
    bool_t ok = xdr_bytes(x, &p, length, remaining(x));
    *value = p;
    return ok;
}


}  // namespace

extern "C" {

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
    return countedArray<QZwObjectId>(x, &list->object_ids, &list->count, 4, xdr_u_int, false);
}

bool_t xdr_ZRSNetMsg(XDR* x, ZRSNetMsg* msg) {
    int kind = msg->type;
    if (!xdr_int(x, &kind)) return FALSE;
    if (kind != token_kind && kind != message_kind) return FALSE;
    msg->type = static_cast<data_kind>(kind);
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
    return countedArray<zrCollectionDefn>(x, &l->collections, &l->count, 12, xdr_zrCollectionDefn,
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
        c->list = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
        return c->list && xdr_QZwObjectIdList(x, c->list);
    case XDR_FREE:
        if (c->list) {
            xdr_QZwObjectIdList(x, c->list);
            free(c->list);
            c->list = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

bool_t xdr_zrCollectionNameList(XDR* x, zrCollectionNameList* n) {
    return countedArray<char*>(x, &n->names, &n->count, 4, xdr_qzw_text, true);
}

}  // extern "C"
