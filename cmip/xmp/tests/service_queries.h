// What the service primitives' tests ask of the objects they are handed:
// the class, an integer attribute, the integer parameter of an error.
#pragma once

#include <cstring>

#include "mpapi_int.h"

namespace svctest {

inline bool isClass(OM_object o, const OM_uint8* id) {
    IMP_OBJECT* r = o ? _mp_handle_obj(o) : nullptr;
    return r && r->ext_desc.value.string.length == 10 && memcmp(r->ext_desc.value.string.elements, id, 10) == 0;
}

// The attribute's integer, -999 when it is absent.
inline OM_sint32 intOf(OM_object o, OM_type t) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    IMP_OBJECT* r = o ? _mp_handle_obj(o) : nullptr;
    if (!r || _mp_type_query(r, t, &index, &present, &slot) != OM_SUCCESS || !present) return -999;
    return *static_cast<OM_sint32*>(slot);
}

// The integer of an error's MP_PARAMETER, -1 when it has none.
inline OM_sint32 paramOf(OM_object e) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    IMP_OBJECT* r = e ? _mp_handle_obj(e) : nullptr;
    if (!r || _mp_type_query(r, MP_PARAMETER, &index, &present, &slot) != OM_SUCCESS || !present) return -1;
    return static_cast<OM_descriptor*>(slot)->value.integer;
}

}  // namespace svctest
