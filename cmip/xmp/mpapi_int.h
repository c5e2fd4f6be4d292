// What the library's own files share beyond the public headers: the trace
// shorthands and the few helpers on slots and values.
#pragma once

#include <cstring>

#include "xmp_tables.h"
#include "xmp_trace.h"

// Trace records of this layer. Values are passed as words; addresses as such.
#define MPT(level, kind, name, n, t1, v1, t2, v2, t3, v3)                                       \
    _mp_debug((level), (kind), (name), (n), (t1), (uintptr_t)(v1), 0, (t2), (uintptr_t)(v2), 0, \
              (t3), (uintptr_t)(v3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define MPT_ENTRY(level, name) MPT((level), DEBUG_ENTRY, (name), 0, 0, 0, 0, 0, 0, 0)
#define MPT_ENTRY1(level, name, t1, v1) MPT((level), DEBUG_ENTRY, (name), 1, (t1), (v1), 0, 0, 0, 0)
#define MPT_RC(level, name, rc)                                                          \
    MPT((level), (rc) == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, (name), 1, DT_OM_RETURN, \
        (rc), 0, 0, 0, 0)
#define MPT_EXIT(level, name) MPT((level), DEBUG_EXIT, (name), 0, 0, 0, 0, 0, 0, 0)
#define MPT_PROCESS(level, name) MPT((level), DEBUG_PROCESS, (name), 0, 0, 0, 0, 0, 0, 0)

namespace mpapi {

inline OM_uint32 syntaxNumber(OM_uint32 s) { return s & OM_S_SYNTAX; }
inline bool isMulti(const IMP_ATTRIBUTE* a) { return (a->attr_syntax & IMP_MULTIVALUE) != 0; }
inline OM_uint32 tableSyntax(const IMP_ATTRIBUTE* a) { return a->attr_syntax & OM_S_SYNTAX; }
inline const IMP_CONCRETE_DATA* concrete(const IMP_OBJECT* o) {
    return o->pri.pce ? o->pri.pce->pdata : nullptr;
}
inline IMP_HIDDEN_VALUE* hidden(IMP_OBJECT* o) {
    return reinterpret_cast<IMP_HIDDEN_VALUE*>(&o->int_desc.value.object);
}
inline const IMP_HIDDEN_VALUE* hidden(const IMP_OBJECT* o) {
    return reinterpret_cast<const IMP_HIDDEN_VALUE*>(&o->int_desc.value.object);
}
inline IMP_OBJECT* recordOf(OM_object handle) {
    return reinterpret_cast<IMP_OBJECT*>(reinterpret_cast<char*>(handle) -
                                         offsetof(IMP_OBJECT, ext_desc));
}
inline OM_object handleOf(IMP_OBJECT* o) { return &o->ext_desc; }
inline OM_uint32* validatedWord(IMP_OBJECT* o) { return _mp_ps_mask(o->pri.ps); }

// The slot of attribute number index (from 1) of a private object.
void* slotOf(IMP_OBJECT* o, OM_uint32 index);
// Registers and forgets object records in the table of live handles.
void registerHandle(IMP_OBJECT* o);
void forgetHandle(IMP_OBJECT* o);

// Releases what a value of the given syntax number owns (strings, sub-objects).
void releaseValue(OM_uint32 syntax, OM_value* v);

}  // namespace mpapi
