// Building blocks of the record filters: the bound that keeps a hostile count
// from allocating more than the input could fill, counted arrays, optional
// pointers and null-terminated text vectors.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <climits>
#include <cstdlib>

extern "C" bool_t xdr_qzw_text(XDR* xdrs, char** text);

namespace qzwxdr {

// Bytes still unread in a decoding memory stream. Counts and lengths read from
// the wire are bounded by it before anything is allocated. (The memory stream
// keeps its remaining size in x_handy.)
inline u_int remaining(XDR* x) { return x->x_op == XDR_DECODE ? x->x_handy : UINT_MAX; }

// A counted array whose elements may own memory. Unlike xdr_array, the count
// is stored before the elements are decoded, so that a decode failing half-way
// leaves a record that XDR_FREE releases completely. Elements are filtered by
// a typed call, never through the variadic xdrproc_t. minWireSize must not
// exceed the smallest encoding of one element.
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
        *arr = nullptr;
        *count = 0;
        if (!xdr_u_int(x, &n)) return FALSE;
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

// A pointer to one record, or null: XDR bool "present", then the record. On
// decode the block is attached before its contents are read, so XDR_FREE
// releases a half-decoded one too.
template <class T>
bool_t optional(XDR* x, T** p, bool_t (*elem)(XDR*, T*)) {
    switch (x->x_op) {
    case XDR_ENCODE: {
        bool_t present = *p != nullptr;
        if (!xdr_bool(x, &present)) return FALSE;
        return present ? elem(x, *p) : TRUE;
    }
    case XDR_DECODE: {
        bool_t present = FALSE;
        *p = nullptr;
        if (!xdr_bool(x, &present)) return FALSE;
        if (!present) return TRUE;
        T* rec = static_cast<T*>(calloc(1, sizeof(T)));
        if (!rec) return FALSE;
        *p = rec;
        return elem(x, rec);
    }
    case XDR_FREE:
        if (*p) {
            elem(x, *p);
            free(*p);
            *p = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

// A text vector ending with a null entry, or a null vector: "present", the
// number of texts, then each (never null inside the vector).
inline bool_t textVector(XDR* x, char*** v) {
    switch (x->x_op) {
    case XDR_ENCODE: {
        bool_t present = *v != nullptr;
        if (!xdr_bool(x, &present)) return FALSE;
        if (!present) return TRUE;
        u_int n = 0;
        while ((*v)[n]) ++n;
        if (!xdr_u_int(x, &n)) return FALSE;
        for (u_int i = 0; i < n; ++i)
            if (!xdr_qzw_text(x, &(*v)[i])) return FALSE;
        return TRUE;
    }
    case XDR_DECODE: {
        bool_t present = FALSE;
        *v = nullptr;
        if (!xdr_bool(x, &present)) return FALSE;
        if (!present) return TRUE;
        u_int n = 0;
        if (!xdr_u_int(x, &n)) return FALSE;
        // Each text takes at least its "present" word and its length.
        if (n > remaining(x) / 8) return FALSE;
        char** out = static_cast<char**>(calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
        if (!out) return FALSE;
        *v = out;
        for (u_int i = 0; i < n; ++i)
            if (!xdr_qzw_text(x, &out[i]) || !out[i]) return FALSE;
        return TRUE;
    }
    case XDR_FREE:
        if (*v) {
            for (char** p = *v; *p; ++p) free(*p);
            free(*v);
            *v = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

// longs travel as XDR hypers, whatever the sender's long.
inline bool_t wideLong(XDR* x, long* v) {
    int64_t w = *v;
    if (!xdr_int64_t(x, &w)) return FALSE;
    if (x->x_op == XDR_DECODE) *v = static_cast<long>(w);
    return TRUE;
}

inline bool_t wideULong(XDR* x, unsigned long* v) {
    u_int64_t w = *v;
    if (!xdr_u_int64_t(x, &w)) return FALSE;
    if (x->x_op == XDR_DECODE) *v = static_cast<unsigned long>(w);
    return TRUE;
}

}  // namespace qzwxdr
