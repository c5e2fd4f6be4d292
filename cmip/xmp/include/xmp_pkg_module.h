// What a package module's methods share: an attribute's slot and presence,
// the record behind an object handle, a sub-object packed by its own class's
// method, and records taken from the request's memory chain. Inline, so a
// module reaches libmpapi only through the exported routines these call.
#pragma once

#include <cstddef>

#include "xmp_saf.h"
#include "xmp_tables.h"

namespace xmppkg {

struct Attr {
    void* slot = nullptr;
    bool present = false;
    OM_uint32 index = 0;
};

inline Attr query(IMP_OBJECT* o, OM_type t) {
    Attr a;
    OM_uint32 present = 0;
    if (_mp_type_query(o, t, &a.index, &present, &a.slot) == OM_SUCCESS)
        a.present = present != 0;
    else
        a.slot = nullptr;
    return a;
}

inline const OM_string& str(const Attr& a) { return *static_cast<const OM_string*>(a.slot); }
inline OM_sint32 int32(const Attr& a) { return *static_cast<const OM_sint32*>(a.slot); }
inline OM_object object(const Attr& a) { return *static_cast<const OM_object*>(a.slot); }

inline IMP_OBJECT* recordOf(OM_object handle) {
    return reinterpret_cast<IMP_OBJECT*>(reinterpret_cast<char*>(handle) - offsetof(IMP_OBJECT, ext_desc));
}
inline OM_object handleOf(IMP_OBJECT* o) { return &o->ext_desc; }
inline const IMP_CONCRETE_DATA* concrete(const IMP_OBJECT* o) { return o->pri.pce ? o->pri.pce->pdata : nullptr; }

// The sub-object held in a slot, packed by its own class's method.
inline OM_return_code packSub(OM_object sub, IMP_SAF_REQ* r, void** target) {
    if (!sub) return OM_POINTER_INVALID;
    IMP_OBJECT* o = recordOf(sub);
    const IMP_CONCRETE_DATA* cd = concrete(o);
    if (!cd || !cd->pack_method) return OM_POINTER_INVALID;
    return cd->pack_method(o, r, target);
}

// A zero-filled record released with the request.
template <class T>
T* allocate(IMP_SAF_REQ* r) {
    return static_cast<T*>(_mp_malloc_list(&r->pmem, sizeof(T), OM_TRUE));
}

}  // namespace xmppkg
