// What the COMMON package's class methods share: an attribute's slot and
// presence, and records taken from the request's memory chain.
#pragma once

#include "mpapi_int.h"
#include "xmp_saf.h"

namespace mpapi::comn {

struct Attr {
    void* slot = nullptr;
    bool present = false;
};

inline Attr query(IMP_OBJECT* o, OM_type t) {
    Attr a;
    OM_uint32 index = 0, present = 0;
    if (_mp_type_query(o, t, &index, &present, &a.slot) == OM_SUCCESS)
        a.present = present != 0;
    else
        a.slot = nullptr;
    return a;
}

inline const OM_string& str(const Attr& a) { return *static_cast<const OM_string*>(a.slot); }

// A zero-filled record released with the request.
template <class T>
T* allocate(IMP_SAF_REQ* r) {
    return static_cast<T*>(_mp_malloc_list(&r->pmem, sizeof(T), OM_TRUE));
}

}  // namespace mpapi::comn
