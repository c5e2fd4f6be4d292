// Records through their XDR routines, and the nullable string.
#include <rpc/rpc.h>

#include <cstdlib>
#include <cstring>

#include "qzdbm.h"

extern "C" {

int _QZ_encodeit_xdr(void* record, char** data, int* length, xdrproc_t proc) {
    if (!data || !length || !proc) return 0;
    *data = nullptr;
    *length = 0;
    // One pass into a buffer the thread keeps, then the bytes copied out:
    // sizing the record first walks it once more than encoding it. A record
    // that does not fit (or does not encode) takes the sized way, which
    // tells the two apart.
    thread_local char scratch[8192];
    XDR x;
    xdrmem_create(&x, scratch, sizeof scratch, XDR_ENCODE);
    if (proc(&x, &record, 0)) {
        u_int used = xdr_getpos(&x);
        xdr_destroy(&x);
        char* bytes = static_cast<char*>(malloc(used > 0 ? used : 1));
        if (!bytes) return 0;
        memcpy(bytes, scratch, used);
        *length = static_cast<int>(used);
        *data = bytes;
        return 1;
    }
    xdr_destroy(&x);
    unsigned long size = xdr_sizeof(proc, &record);
    char* bytes = static_cast<char*>(malloc(size > 0 ? size : 1));
    if (!bytes) return 0;
    xdrmem_create(&x, bytes, static_cast<u_int>(size), XDR_ENCODE);
    if (!proc(&x, &record, 0)) {
        xdr_destroy(&x);
        free(bytes);
        return 0;
    }
    *length = static_cast<int>(xdr_getpos(&x));
    xdr_destroy(&x);
    *data = bytes;
    return 1;
}

void* _QZ_decodeit_xdr(char* data, int length, xdrproc_t proc) {
    if (!data || length < 0 || !proc) return nullptr;
    void* record = nullptr;
    XDR x;
    xdrmem_create(&x, data, static_cast<u_int>(length), XDR_DECODE);
    bool_t ok = proc(&x, &record, 0);
    xdr_destroy(&x);
    if (ok) return record;
    // Whatever the routine allocated before it failed goes back through it.
    if (record) {
        XDR f;
        xdrmem_create(&f, data, 0, XDR_FREE);
        proc(&f, &record, 0);
        xdr_destroy(&f);
    }
    return nullptr;
}

bool_t _QZ_xdr_nullstring(XDR* xdrs, char** string, u_int maxlength) {
    if (!xdrs || !string) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE: {
        bool_t present = *string != nullptr;
        if (!xdr_bool(xdrs, &present)) return FALSE;
        return present ? xdr_string(xdrs, string, maxlength) : TRUE;
    }
    case XDR_DECODE: {
        bool_t present = FALSE;
        if (!xdr_bool(xdrs, &present)) return FALSE;
        // Always a new string: a caller's buffer might be shorter than the limit.
        *string = nullptr;
        return present ? xdr_string(xdrs, string, maxlength) : TRUE;
    }
    case XDR_FREE:
        if (*string) {
            free(*string);
            *string = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

}  // extern "C"
