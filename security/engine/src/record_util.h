// Small helpers shared by the exchange builders and readers: fresh message
// records and the byte strings inside them, which may hold keys and so are
// wiped before they are freed.
#pragma once

#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_records.h"

namespace zelta_internal {

template <class T>
T* newRecord(zelta_msgtype type) {
    T* r = static_cast<T*>(calloc(1, sizeof(T)));
    if (r) r->tp = type;
    return r;
}

inline void wipeData(zelta_data* d) {
    if (d->data) {
        explicit_bzero(d->data, d->length);
        free(d->data);
    }
    d->data = nullptr;
    d->length = 0;
}

// Copies src into *dst, releasing what *dst held.
inline zelta_error_code replaceData(zelta_data* dst, const zelta_data* src) {
    zelta_data copy = {0, nullptr};
    zelta_error_code rc = zelta_copy_data_contents(src, &copy);
    if (rc) return rc;
    wipeData(dst);
    *dst = copy;
    return 0;
}

}  // namespace zelta_internal
