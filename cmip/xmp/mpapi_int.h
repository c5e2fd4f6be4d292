// What the library's own files share beyond the public headers: the trace
// shorthands and the few helpers on slots and values.
#pragma once

#include <atomic>
#include <cstring>

#include "xmp_tables.h"
#include "xmp_trace.h"

namespace mpapi {
// The levels the trace may write: all until the trace has read its setting,
// then its mask, so that a record of a level that is off costs no call.
extern std::atomic<OM_uint32> traceGate;
// The calling thread's id as _get_tid gives it, without its trace records:
// for the trace facility, which must not write a record while it writes one.
uint32_t tarnThreadId();
}  // namespace mpapi

// Trace records of this layer. Values are passed as words; addresses as such.
#define MPT(level, kind, name, n, t1, v1, t2, v2, t3, v3)                                           \
    do {                                                                                            \
        if (((level) & mpapi::traceGate.load(std::memory_order_relaxed)) != 0)                      \
            _mp_debug((level), (kind), (name), (n), (t1), (uintptr_t)(v1), 0, (t2), (uintptr_t)(v2), 0, \
                      (t3), (uintptr_t)(v3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);                         \
    } while (0)
#define MPT_ENTRY(level, name) MPT((level), DEBUG_ENTRY, (name), 0, 0, 0, 0, 0, 0, 0)
#define MPT_ENTRY1(level, name, t1, v1) MPT((level), DEBUG_ENTRY, (name), 1, (t1), (v1), 0, 0, 0, 0)
#define MPT_RC(level, name, rc)                                                          \
    MPT((level), (rc) == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, (name), 1, DT_OM_RETURN, \
        (rc), 0, 0, 0, 0)
#define MPT_EXIT(level, name) MPT((level), DEBUG_EXIT, (name), 0, 0, 0, 0, 0, 0, 0)
#define MPT_PROCESS(level, name) MPT((level), DEBUG_PROCESS, (name), 0, 0, 0, 0, 0, 0, 0)

// The identifier {1 2 826 0 1050 1 pkg s} of a class of the management
// packages (1 common, 2 CMIS, 3 SNMP), s from 128 to 16383: the library
// names the few classes of the package modules it must know by these.
#define IMP_PKG_CLASS_OID(pkg, s) \
    {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, (pkg), 0x80 | ((s) >> 7), (s) & 0x7F}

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
// A record forgotten stays allocated while its handle is remembered as freed,
// so that no later allocation (a client's descriptor array among them) can
// take its address and be refused as a deleted object: false when the record
// was never registered and the caller frees it itself.
bool forgetHandle(IMP_OBJECT* o);

// Releases what a value of the given syntax number owns (strings, sub-objects).
void releaseValue(OM_uint32 syntax, OM_value* v);

}  // namespace mpapi

// ---- what an atomic put changed (put_undo.cpp) ---------------------------------
namespace mpapi {

typedef struct IMP_UNDO_s Undo;

Undo* undoBegin(IMP_OBJECT* pobj);
// Puts the object back as it was when undoBegin was called, and frees the record.
void undoRollback(Undo* u);
// Releases the values the put replaced, and frees the record.
void undoCommit(Undo* u);
// Moves the slot of attribute index out of the object on its first change in
// this put, leaving it empty and absent; false when there is no record or the
// slot was moved out already (its contents are then the put's own).
bool undoSaveSlot(Undo* u, IMP_OBJECT* pobj, OM_uint32 index);
// True when changes to the value list of attribute index are to be recorded.
bool undoLogs(Undo* u, OM_uint32 index);
void undoInserted(Undo* u, OM_uint32 index, IMP_MVA_VALUE* e);
void undoRemoved(Undo* u, OM_uint32 index, IMP_MVA_VALUE* e, OM_uint32 position);

// Copies that place sub-objects in the given workspace (the destination's).
OM_return_code anyCopyInto(const OM_descriptor* pin, OM_descriptor* pout, IMP_WS_TABLE* pws);
OM_return_code mvaCopyInto(IMP_MVA* psmva, IMP_MVA* pcmva, OM_modification mod,
                           OM_value_position start_pos, OM_value_position end_pos, IMP_WS_TABLE* pws,
                           IMP_OBJECT* pdobj, OM_uint32 index, Undo* u);
// Removes the values of list positions [init, limit) of attribute index.
OM_return_code mvaRemove(IMP_OBJECT* pobj, OM_uint32 index, OM_value_position init,
                         OM_value_position limit, Undo* u);
// Destroys the present member of the attribute's exclusive group (or its own
// value), moving it into the undo record instead when there is one.
OM_return_code destroyGroup(IMP_OBJECT* pobj, OM_uint32 index, Undo* u);
// Frees the values of a list taken out of its slot.
void destroyDetachedList(IMP_MVA* list);
// Creates an object of a class within an object copy or put.
OM_return_code copyObjectInto(IMP_OBJECT* psobj, IMP_WS_TABLE* pws, IMP_OBJECT** pcobj);

}  // namespace mpapi

namespace mpapi {
// The record of a handle that must be a private object of a live workspace,
// or the code that refuses it.
OM_return_code privateObj(OM_object handle, IMP_OBJECT** pobj);
// The record of a handle that must be an object the library made.
OM_return_code serviceObj(OM_object handle, IMP_OBJECT** pobj, OM_boolean* pprivate);
}  // namespace mpapi

// Static table helpers.
#define IMP_OID(octets, len) OM_object_identifier{(len), const_cast<OM_uint8*>(octets)}
#define IMP_NO_TAG 0xFFu

namespace mpapi {
// Whether an object of class cls is an instance of pclass, walking up the
// superclasses known in the workspace.
OM_return_code classInstance(IMP_WS_TABLE* pws, const OM_object_identifier* cls,
                             const OM_object_identifier* pclass, OM_boolean* pinstance);
}  // namespace mpapi

namespace mpapi {
// The string value that om_read and om_copy_value take: the class (OM_CLASS),
// a single value, or the list value at a position (no_value_there when the
// list has none there); OM_WRONG_VALUE_SYNTAX when it is no readable string.
OM_return_code stringValue(IMP_OBJECT* o, OM_type type, OM_value_position position,
                           OM_return_code no_value_there, const OM_string** pvalue, OM_uint32* psyntax);
}  // namespace mpapi
