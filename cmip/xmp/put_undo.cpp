// The undo record of an atomic put. Instead of copying the whole destination
// before every put (n puts into one object would cost n squared), the put
// records what it changes as it goes: a slot it replaces is moved out whole
// (its old values kept alive), a value it inserts into or removes from a
// list is noted. Success releases the moved-out values; failure undoes the
// changes newest first, leaving the object as it was.
#include <memory>
#include <vector>

#include "mpapi_int.h"

struct IMP_UNDO_s {
    struct Change {
        enum Kind { kSlot, kInserted, kRemoved } kind;
        OM_uint32 index;
        IMP_MVA_VALUE* element;  // kInserted, kRemoved
        OM_uint32 position;      // kRemoved
        OM_boolean present;      // kSlot: the presence bit before
        alignas(void*) unsigned char slot[sizeof(IMP_MVA) > sizeof(OM_descriptor) ? sizeof(IMP_MVA)
                                                                                 : sizeof(OM_descriptor)];
    };
    IMP_OBJECT* pobj;
    OM_uint32 validated;  // the first mask word's validated bit before the put
    std::vector<bool> saved;
    std::vector<Change> changes;
};

namespace {

// Releases what a moved-out slot holds, as destroying the attribute would.
void releaseSlot(const IMP_ATTRIBUTE* a, void* slot) {
    if (mpapi::isMulti(a)) {
        mpapi::destroyDetachedList(static_cast<IMP_MVA*>(slot));
        return;
    }
    OM_uint32 s = mpapi::tableSyntax(a);
    if (s == 0) {
        _mp_any_destroy(static_cast<OM_descriptor*>(slot));
    } else if (s == OM_S_OBJECT) {
        OM_object* h = static_cast<OM_object*>(slot);
        if (*h) _mp_internal_delete(mpapi::recordOf(*h), OM_TRUE);
    } else if (_mp_is_string_syntax(s)) {
        _mp_free(static_cast<OM_string*>(slot)->elements);
    }
}

// Every atomic put needs a record, and most change one slot or add one
// value; each thread keeps the last record for its next put, with the room
// its lists grew to, unless they grew large.
constexpr size_t kSpareChanges = 64;
thread_local std::unique_ptr<IMP_UNDO_s> tls_spare;

void undoEnd(IMP_UNDO_s* u) {
    if (tls_spare || u->changes.capacity() > kSpareChanges || u->saved.capacity() > kSpareChanges * 64) {
        delete u;
        return;
    }
    u->changes.clear();
    tls_spare.reset(u);
}

}  // namespace

namespace mpapi {

Undo* undoBegin(IMP_OBJECT* pobj) {
    IMP_UNDO_s* u = tls_spare.release();
    if (!u) u = new IMP_UNDO_s;
    if (!u) return nullptr;
    u->changes.clear();
    u->pobj = pobj;
    u->validated = validatedWord(pobj)[0] & IMP_VALIDATED_BIT;
    u->saved.assign(concrete(pobj)->num_attr + 1, false);
    return u;
}

bool undoLogs(Undo* u, OM_uint32 index) { return u && !u->saved[index]; }

bool undoSaveSlot(Undo* u, IMP_OBJECT* pobj, OM_uint32 index) {
    if (!u || u->saved[index] || pobj != u->pobj) return false;
    IMP_UNDO_s::Change c{};
    c.kind = IMP_UNDO_s::Change::kSlot;
    c.index = index;
    c.present = _mp_attr_present(pobj, index);
    void* slot = slotOf(pobj, index);
    size_t size = _mp_syntax_size(_mp_obj_attr(pobj, index)->attr_syntax);
    memcpy(c.slot, slot, size);
    memset(slot, 0, size);
    _mp_attr_set_present(pobj, index, OM_FALSE);
    u->changes.push_back(c);
    u->saved[index] = true;
    return true;
}

void undoInserted(Undo* u, OM_uint32 index, IMP_MVA_VALUE* e) {
    IMP_UNDO_s::Change c{};
    c.kind = IMP_UNDO_s::Change::kInserted;
    c.index = index;
    c.element = e;
    u->changes.push_back(c);
}

void undoRemoved(Undo* u, OM_uint32 index, IMP_MVA_VALUE* e, OM_uint32 position) {
    IMP_UNDO_s::Change c{};
    c.kind = IMP_UNDO_s::Change::kRemoved;
    c.index = index;
    c.element = e;
    c.position = position;
    u->changes.push_back(c);
}

void undoRollback(Undo* u) {
    if (!u) return;
    IMP_OBJECT* o = u->pobj;
    for (auto it = u->changes.rbegin(); it != u->changes.rend(); ++it) {
        switch (it->kind) {
            case IMP_UNDO_s::Change::kInserted:
                _mp_mva_value_destroy(it->element);
                break;
            case IMP_UNDO_s::Change::kRemoved:
                _mp_link_insert_at_pos(&it->element->link, static_cast<IMP_MVA*>(slotOf(o, it->index)),
                                       it->position);
                break;
            case IMP_UNDO_s::Change::kSlot: {
                void* slot = slotOf(o, it->index);
                if (_mp_attr_present(o, it->index))
                    _mp_destroy_attribute(o, slot, it->index, 0, OM_ALL_VALUES);
                const IMP_ATTRIBUTE* a = _mp_obj_attr(o, it->index);
                if (isMulti(a)) destroyDetachedList(static_cast<IMP_MVA*>(slot));
                memcpy(slot, it->slot, _mp_syntax_size(a->attr_syntax));
                _mp_attr_set_present(o, it->index, it->present);
                break;
            }
        }
    }
    validatedWord(o)[0] = (validatedWord(o)[0] & ~IMP_VALIDATED_BIT) | u->validated;
    undoEnd(u);
}

void undoCommit(Undo* u) {
    if (!u) return;
    for (auto& c : u->changes) {
        if (c.kind == IMP_UNDO_s::Change::kSlot) {
            releaseSlot(_mp_obj_attr(u->pobj, c.index), c.slot);
        } else if (c.kind == IMP_UNDO_s::Change::kRemoved) {
            releaseValue(c.element->element.syntax, &c.element->element.value);
            _mp_free(c.element);
        }
    }
    undoEnd(u);
}

}  // namespace mpapi
