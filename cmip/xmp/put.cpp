// om_put: values of a source object (private, the library's public copy, or
// an application's descriptor array) placed into a private destination,
// each checked against the destination's attribute table. A put is atomic
// by default: what it changes is recorded as it goes (put_undo.cpp) and put
// back when it fails.
#include "mpapi_int.h"

using mpapi::concrete;
using mpapi::Undo;

namespace {

// The attribute must point into the table of the object's own concrete class, since the index is
// its distance from the table start plus one: the third entry gives 3.
OM_uint32 indexOf(IMP_OBJECT* pobj, const IMP_ATTRIBUTE* pattr) {
    return static_cast<OM_uint32>(pattr - concrete(pobj)->pattr_table) + 1;
}

bool outside(OM_sint32 v, const IMP_LIMITS& l) {
    // A bound of 0xFFFFFFFF means no bound on that side. Other bounds are read as signed and are
    // inclusive, so a stored min of 0xFFFFFFFB admits -5 and rejects -6.
    return (l.min != 0xFFFFFFFFu && v < static_cast<OM_sint32>(l.min)) ||
           (l.max != 0xFFFFFFFFu && v > static_cast<OM_sint32>(l.max));
}

// The value a slot holds, seen as an OM_value, for releasing it.
OM_value slotValue(OM_uint32 syntax, void* slot) {
    // Syntaxes other than strings and objects leave the value zeroed.
    OM_value v{};
    if (_mp_is_string_syntax(syntax))
        v.string = *static_cast<OM_string*>(slot);
    else if (syntax == OM_S_OBJECT)
        v.object.object = *static_cast<OM_object*>(slot);
    return v;
}

// Overwrites the slot without releasing what it held, so the caller has to take the old value out
// first. A null syntax writes nothing, and whatever is not a string, object or real goes in as one
// 32-bit word.
void storeSlot(OM_uint32 syntax, void* slot, const OM_value& v) {
    if (_mp_is_string_syntax(syntax))
        *static_cast<OM_string*>(slot) = v.string;
    else if (syntax == OM_S_OBJECT)
        *static_cast<OM_object*>(slot) = v.object.object;
    else if (syntax == OM_S_REAL)
        *static_cast<OM_real*>(slot) = v.real;
    else if (syntax != OM_S_NULL)
        *static_cast<OM_uint32*>(slot) = static_cast<OM_uint32>(v.integer);
}

// A sub-object value of a source: the library's private object, or a public
// descriptor array (the library's copy or the application's own).
OM_return_code subObjectValue(IMP_PUTSTRUCT* p, const IMP_ATTRIBUTE* pattr, bool typed, void* prev_slot,
                              OM_object* pnew) {
    OM_object h = p->psext->value.object.object;
    if (!h) return OM_POINTER_INVALID;
    // Copies and new sub-objects are made in the destination's workspace, whichever kind of source
    // the value comes from.
    IMP_WS_TABLE* pws = _mp_obj_ws(p->pdobj);
    IMP_OBJECT* sub = _mp_handle_obj(h);
    bool is_private;
    if (sub) {
        is_private = (sub->int_desc.syntax & OM_S_PRIVATE) != 0;
        if (is_private) {
            OM_return_code rc = _mp_priv_obj_valid(sub);
            if (rc != OM_SUCCESS) return rc;
        }
    } else {
        // The freed check has to come before the next line, which is the first to read through the
        // handle. A descriptor that carries the private bit but has no record behind it is then
        // refused.
        if (_mp_handle_freed(h)) return OM_POINTER_INVALID;
        if (h->syntax & OM_S_PRIVATE) return OM_NOT_PRIVATE;
        is_private = false;
    }
    const OM_string* cls;
    if (is_private) {
        cls = &sub->ext_desc.value.string;
    } else {
        // A public source must open with its class descriptor, because the class is needed before
        // anything can be created or compared.
        if (h->type != OM_CLASS || (h->syntax & OM_S_SYNTAX) != OM_S_OBJECT_IDENTIFIER_STRING)
            return OM_WRONG_VALUE_MAKEUP;
        cls = &h->value.string;
    }
    // A root class of zero length accepts a sub-object of any class. Untyped attributes skip this
    // test altogether.
    if (typed && pattr->limits.root_class.oid.length != 0) {
        OM_boolean inst = OM_FALSE;
        OM_return_code rc = mpapi::classInstance(pws, cls, &pattr->limits.root_class.oid, &inst);
        if (rc != OM_SUCCESS) return rc;
        if (!inst) return OM_WRONG_VALUE_MAKEUP;
    }
    // A private sub-object is copied whole, so the destination never shares a record with the
    // source.
    if (is_private) {
        IMP_OBJECT* copy = nullptr;
        OM_return_code rc = mpapi::copyObjectInto(sub, pws, &copy);
        if (rc == OM_SUCCESS) *pnew = mpapi::handleOf(copy);
        return rc;
    }
    // A present sub-object of the same class is filled again in place.
    IMP_OBJECT* target = nullptr;
    // Tells who owns the target if the fill fails: a reused sub-object still belongs to its slot
    // in the parent, while a new one belongs to this call.
    bool reused = false;
    if (prev_slot && *static_cast<OM_object*>(prev_slot)) {
        IMP_OBJECT* prev = mpapi::recordOf(*static_cast<OM_object*>(prev_slot));
        if (_mp_oid_match(&prev->ext_desc.value.string, cls)) {
            // The old contents go before the new ones are read in, so nothing of the earlier value
            // is merged with the new one.
            _mp_private_structure_empty(prev);
            target = prev;
            reused = true;
        }
    }
    if (!target) {
        OM_return_code rc = _mp_internal_create(cls, OM_FALSE, pws, &target, OM_FALSE, OM_FALSE);
        if (rc != OM_SUCCESS) return rc;
    }
    // The nested put applies the same modification and positions to the sub-object's own
    // attributes. Sharing ptr_list is what lets a cycle through several levels be noticed; pundo
    // stays null, so changes inside the target are not recorded one by one.
    IMP_PUTSTRUCT q = {};
    q.pdobj = target;
    q.psext = h;
    q.mod = p->mod;
    q.start_pos = p->start_pos;
    q.end_pos = p->end_pos;
    q.ptr_list = p->ptr_list;
    // A new sub-object is discarded whole on failure: it needs no undoing.
    OM_return_code rc = _mp_internal_put(&q, OM_FALSE);
    if (rc != OM_SUCCESS) {
        if (!reused) _mp_internal_delete(target, OM_TRUE);
        return rc;
    }
    *pnew = mpapi::handleOf(target);
    return OM_SUCCESS;
}

// Checks and copies one value of the current source descriptor into nv.
OM_return_code takeValue(IMP_PUTSTRUCT* p, const IMP_ATTRIBUTE* pattr, OM_uint32 sn, bool typed,
                         void* prev_slot, OM_value* nv) {
    const OM_descriptor* d = p->psext;
    // Dispatches on the source's syntax, which the callers have already matched with the table's
    // for typed attributes. Nothing in the destination slot is written here, though a sub-object
    // reused through prev_slot is refilled during this step.
    switch (sn) {
        case OM_S_BOOLEAN:
            nv->boolean = d->value.boolean;
            return OM_SUCCESS;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION:
            if (typed && outside(d->value.integer, pattr->limits.value)) return OM_WRONG_VALUE_NUMBER;
            nv->integer = d->value.integer;
            return OM_SUCCESS;
        case OM_S_REAL:
            nv->real = d->value.real;
            return OM_SUCCESS;
        case OM_S_NULL:
            return OM_SUCCESS;
        case OM_S_OBJECT:
            return subObjectValue(p, pattr, typed, prev_slot, &nv->object.object);
        default:
            break;
    }
    if (!_mp_is_string_syntax(sn)) return OM_WRONG_VALUE_SYNTAX;
    // The helper's result, not the raw length field, is used for all the checks and for the copy
    // below.
    OM_string_length len = _mp_om_str_len(&d->value.string);
    const IMP_LIMITS& l = pattr->limits.value;
    // Both bounds are inclusive and apply to typed attributes only: with min 1 and max 64, lengths
    // 0 and 65 are rejected.
    if (typed && ((l.min != 0xFFFFFFFFu && len < l.min) || (l.max != 0xFFFFFFFFu && len > l.max)))
        return OM_WRONG_VALUE_LENGTH;
    // Time strings and object identifiers have length rules of their own that hold for untyped
    // attributes too.
    if ((sn == OM_S_GENERALISED_TIME_STRING || sn == OM_S_UTC_TIME_STRING) && (len < 2 || len > 100))
        return OM_WRONG_VALUE_LENGTH;
    if (sn == OM_S_OBJECT_IDENTIFIER_STRING && len == 0) return OM_WRONG_VALUE_LENGTH;
    // A null elements pointer is accepted only together with length 0; the copy below would
    // otherwise read through it.
    if (len != 0 && !d->value.string.elements) return OM_WRONG_VALUE_MAKEUP;
    // An empty string is stored as a null pointer with no allocation, whatever pointer the source
    // had.
    if (len == 0) {
        nv->string = OM_string{0, nullptr};
        return OM_SUCCESS;
    }
    OM_string src = {len, d->value.string.elements};
    return _mp_om_str_cpy(&src, &nv->string);
}

}  // namespace

extern "C" {

// Puts the current source at the front of the list in a heap element, which _pop_ptr later unlinks
// and frees.
OM_return_code _push_ptr(IMP_PUTSTRUCT* pput_struct) {
    auto* e = static_cast<IMP_PTR_ELEMENT*>(_mp_malloc(sizeof(IMP_PTR_ELEMENT), OM_TRUE));
    if (!e) return OM_MEMORY_INSUFFICIENT;
    e->ptr = pput_struct->psext;
    return _mp_link_insert_at_pos(&e->ll, pput_struct->ptr_list, 0);
}

// Removes the newest entry, so pushes and pops must nest. The entry must have come from _push_ptr:
// those that _mp_internal_put links in live on its stack and must not be freed. An empty list
// gives OM_FUNCTION_DECLINED.
OM_return_code _pop_ptr(IMP_PUTSTRUCT* pput_struct) {
    LINK_element* e = _mp_link_get_at_pos(pput_struct->ptr_list, 0);
    if (!e) return OM_FUNCTION_DECLINED;
    _mp_link_remove(e);
    _mp_free(e);
    return OM_SUCCESS;
}

// Sources are compared by address, not by content: two equal arrays at different addresses count
// as different. The cast relies on the link being at the start of IMP_PTR_ELEMENT.
OM_boolean _search_ptr_list(IMP_PUTSTRUCT* pput_struct) {
    for (LINK_element* e = pput_struct->ptr_list->next; e; e = e->next)
        if (reinterpret_cast<IMP_PTR_ELEMENT*>(e)->ptr == pput_struct->psext) return OM_TRUE;
    return OM_FALSE;
}

// Stores one value, either as a whole descriptor or as a bare typed value. The new value is
// complete before the slot is overwritten, so an error return leaves the slot itself as it was. A
// true present means the slot owns a value that this call must release.
OM_return_code _mp_put_sva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_PUTSTRUCT* pput_struct, OM_boolean present) {
    const OM_descriptor* d = pput_struct->psext;
    OM_uint32 sn = mpapi::syntaxNumber(d->syntax);
    OM_uint32 ts = mpapi::tableSyntax(pattr);
    bool typed = ts != 0;
    // List elements and untyped attributes need the syntax kept beside the value, so their slot is
    // a full descriptor.
    bool into_desc = mpapi::isMulti(pattr) || !typed;
    // Only a typed single-valued slot holding a sub-object may be reused.
    void* prev_slot = (!into_desc && present && ts == OM_S_OBJECT) ? pattr_value : nullptr;
    OM_value nv{};
    OM_return_code rc = takeValue(pput_struct, pattr, sn, typed, prev_slot, &nv);
    if (rc != OM_SUCCESS) return rc;
    if (into_desc) {
        auto* slot = static_cast<OM_descriptor*>(pattr_value);
        OM_descriptor old = *slot;
        slot->type = pattr->attr_type;
        slot->syntax = static_cast<OM_syntax>(sn);
        slot->value = nv;
        // List elements are freshly built by _mp_put_mva_attribute and hold no earlier value to
        // destroy.
        if (present && !mpapi::isMulti(pattr)) _mp_any_destroy(&old);
        return OM_SUCCESS;
    }
    OM_value old = slotValue(ts, pattr_value);
    storeSlot(ts, pattr_value, nv);
    // When subObjectValue refilled the sub-object in place, the old and new handles are the same,
    // and releasing the old one would destroy the value just stored.
    if (present && !(ts == OM_S_OBJECT && old.object.object == nv.object.object)) mpapi::releaseValue(ts, &old);
    return OM_SUCCESS;
}

// Consumes the whole run of adjacent descriptors of this type and leaves psext on the first one
// after it, where the caller resumes. Values inserted before an error stay in the list; taking
// them out again is left to the undo record.
OM_return_code _mp_put_mva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_PUTSTRUCT* pput_struct, OM_boolean present) {
    (void)present;
    IMP_OBJECT* o = pput_struct->pdobj;
    OM_uint32 index = indexOf(o, pattr);
    Undo* u = pput_struct->pundo;
    auto* list = static_cast<IMP_MVA*>(pattr_value);
    OM_value_position pos;
    OM_return_code rc = OM_SUCCESS;
    // Each modification comes down to an optional removal and a start position. OM_ALL_VALUES as a
    // position means append.
    switch (pput_struct->mod) {
        case OM_INSERT_AT_BEGINNING:
            pos = 0;
            break;
        case OM_INSERT_AT_CERTAIN_POINT:
            pos = pput_struct->start_pos;
            break;
        case OM_INSERT_AT_END:
            pos = OM_ALL_VALUES;
            break;
        case OM_REPLACE_ALL:
            rc = mpapi::mvaRemove(o, index, 0, OM_ALL_VALUES, u);
            pos = 0;
            break;
        // Reached for OM_REPLACE_CERTAIN_VALUES, as _mp_put refuses modifications outside its
        // range. The new values start where the removed ones did.
        default:
            rc = mpapi::mvaRemove(o, index, pput_struct->start_pos, pput_struct->end_pos, u);
            pos = pput_struct->start_pos;
            break;
    }
    if (rc != OM_SUCCESS) return rc;
    // Asked once, after any removal and before the first insertion; the answer governs every
    // element added below.
    bool logged = mpapi::undoLogs(u, index);
    OM_uint32 ts = mpapi::tableSyntax(pattr);
    while (pput_struct->psext->type == pattr->attr_type) {
        // Tested before each insertion, so this loop never takes the count above mva_max. With a
        // maximum of 3 and 2 values present, one source value goes in and a second gives
        // OM_TOO_MANY_VALUES.
        if (list->count >= pattr->mva_max) return OM_TOO_MANY_VALUES;
        if (pattr->attr_verify && (rc = pattr->attr_verify(IMP_OM_PUT, pattr, pput_struct)) != OM_SUCCESS)
            return rc;
        OM_uint32 sn = mpapi::syntaxNumber(pput_struct->psext->syntax);
        // _mp_internal_put checked the syntax of the first value only; the later ones in the run
        // are checked here.
        if (ts != 0 && ts != sn) return OM_WRONG_VALUE_SYNTAX;
        // The element is built without a value, and the single-value routine then fills it with a
        // checked copy.
        OM_descriptor blank = {pattr->attr_type, static_cast<OM_syntax>(sn), OM_value{}};
        IMP_MVA_VALUE* e = _mp_build_mv_value(&blank);
        if (!e) return OM_MEMORY_INSUFFICIENT;
        rc = _mp_put_sva_attribute(pattr, &e->element, pput_struct, OM_FALSE);
        if (rc != OM_SUCCESS) {
            // The failed call stored nothing in the element, so freeing the element alone is
            // enough.
            _mp_free(e);
            return rc;
        }
        _mp_link_insert_at_pos(&e->link, list, pos);
        if (logged) mpapi::undoInserted(u, index, e);
        // Moving on by one keeps the source order: three values put at position 2 land at 2, 3 and
        // 4. With a fixed position they would end up reversed.
        if (pos != OM_ALL_VALUES) pos++;
        pput_struct->psext++;
    }
    // All values of one attribute must stand together. For source types A A B A, both leading
    // values are inserted and then the last A causes the error.
    for (const OM_descriptor* rest = pput_struct->psext; rest->type != OM_NO_MORE_TYPES; rest++)
        if (rest->type == pattr->attr_type) return OM_VALUES_NOT_ADJACENT;
    return OM_SUCCESS;
}

OM_return_code _mp_put_attribute(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index,
                                 IMP_PUTSTRUCT* pput_struct) {
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    OM_boolean present = _mp_attr_present(pobj, index);
    OM_return_code rc;
    if (mpapi::isMulti(a)) {
        rc = _mp_put_mva_attribute(a, pattr_value, pput_struct, present);
    } else {
        // Under an undo record the old value moves out whole and stays alive.
        // Saved on its first change even when absent, so that undoing removes
        // the value this put adds.
        if (mpapi::undoSaveSlot(pput_struct->pundo, pobj, index)) present = OM_FALSE;
        rc = _mp_put_sva_attribute(a, pattr_value, pput_struct, present);
    }
    // The attribute is marked present only after its value has been stored successfully.
    if (rc == OM_SUCCESS) _mp_attr_set_present(pobj, index, OM_TRUE);
    return rc;
}

// Works in one of three ways: it wraps itself in an undo record, copies from a private source, or
// walks a public descriptor array. Passing verify as true asks for the wrapping; nested puts pass
// false, so their changes stand or fall with the outer put.
OM_return_code _mp_internal_put(IMP_PUTSTRUCT* pput_struct, OM_boolean verify) {
    // The outermost put keeps the list of sources it is inside on its own
    // stack: it needs no lock and is empty again when the put returns. Each
    // put's own entry in it lives on its stack too, for as long as the put.
    LINK_list_head sources{};
    IMP_PTR_ELEMENT source{};
    source.ptr = pput_struct->psext;
    bool own_list = !pput_struct->ptr_list;
    if (own_list) pput_struct->ptr_list = &sources;
    OM_return_code rc = OM_SUCCESS;
    IMP_OBJECT* dst = pput_struct->pdobj;
    if (mpP_om_put_atomic == 1 && verify && !pput_struct->pundo) {
        Undo* u = mpapi::undoBegin(dst);
        if (!u) {
            rc = OM_MEMORY_INSUFFICIENT;
        } else {
            // The inner call works on a copy that carries the undo record, which together with the
            // false verify stops a further wrapping. The copy still points to this frame's source
            // list, so the inner call does not start its own.
            IMP_PUTSTRUCT q = *pput_struct;
            q.pundo = u;
            rc = _mp_internal_put(&q, OM_FALSE);
            if (rc == OM_SUCCESS)
                mpapi::undoCommit(u);
            else
                mpapi::undoRollback(u);
        }
    } else if (pput_struct->psobj) {
        // Cleared before anything changes, since an earlier validation says nothing about the new
        // contents.
        mpapi::validatedWord(dst)[0] &= ~IMP_VALIDATED_BIT;
        rc = _mp_private_structure_copy(pput_struct);
    } else if (_search_ptr_list(pput_struct)) {
        rc = OM_SYSTEM_ERROR;  // a public source that contains itself
    } else if ((rc = _mp_link_insert_at_pos(&source.ll, pput_struct->ptr_list, 0)) == OM_SUCCESS) {
        mpapi::validatedWord(dst)[0] &= ~IMP_VALIDATED_BIT;
        OM_descriptor* array = pput_struct->psext;
        // The terminator's type cannot match a descriptor the loop visits, so the first one is
        // never taken for a repeat.
        OM_type prev = OM_NO_MORE_TYPES;
        for (OM_descriptor* d = array; d->type != OM_NO_MORE_TYPES;) {
            OM_type type = d->type;
            // For a single-valued attribute given twice in a row, the first value is stored and
            // the second is passed over. The class descriptor and types that the type list does
            // not select are skipped as well.
            if (type == prev || type == OM_CLASS || !_mp_typelist_search(pput_struct->ptypes, type)) {
                prev = type;
                d++;
                continue;
            }
            OM_uint32 index = 0, present = 0;
            void* slot = nullptr;
            if ((rc = _mp_type_query(dst, type, &index, &present, &slot)) != OM_SUCCESS) break;
            const IMP_ATTRIBUTE* a = _mp_obj_attr(dst, index);
            OM_uint32 ts = mpapi::tableSyntax(a);
            if (ts != 0 && ts != mpapi::syntaxNumber(d->syntax)) {
                rc = OM_WRONG_VALUE_SYNTAX;
                break;
            }
            if (!present && (rc = mpapi::destroyGroup(dst, index, pput_struct->pundo)) != OM_SUCCESS) break;
            // psext is the cursor through which the verify routine and the put routines find the
            // current descriptor, so it must be moved before either is called.
            pput_struct->psext = d;
            if (a->attr_verify && (rc = a->attr_verify(IMP_OM_PUT, a, pput_struct)) != OM_SUCCESS) break;
            if ((rc = _mp_put_attribute(dst, slot, index, pput_struct)) != OM_SUCCESS) break;
            prev = type;
            // A multi-valued put has already moved the cursor past its run; a single-valued one
            // used exactly one descriptor.
            d = mpapi::isMulti(a) ? pput_struct->psext : d + 1;
        }
        // Reached after errors as well: the caller gets its array start back, and the list entry
        // is unlinked before the stack frame holding it goes away.
        pput_struct->psext = array;
        _mp_link_remove(&source.ll);
    }
    // The list head is local to this call, so the pointer to it must not outlive the call.
    if (own_list) pput_struct->ptr_list = nullptr;
    return rc;
}

OM_return_code _mp_put(OM_private_object pdext, OM_modification mod, OM_object psext,
                       OM_type_list ptypes, OM_value_position start_pos, OM_value_position end_pos) {
    MPT_ENTRY1(LEVEL_XOM, "om_put", DT_MODIFICATION, mod);
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(pdext, &o);
    // The class data is read only from a valid object. The chain below depends on this: its first
    // branch, left empty, catches the invalid object, and each later test runs only if those
    // before it passed.
    const IMP_CONCRETE_DATA* cd = rc == OM_SUCCESS ? concrete(o) : nullptr;
    IMP_PUTSTRUCT put = {};
    if (rc != OM_SUCCESS) {
    } else if (!(cd->public_mask & IMP_OM_PUT) || cd->num_attr == 0) {
        rc = OM_FUNCTION_DECLINED;
    } else if (cd->func_verify && (rc = cd->func_verify(o, IMP_OM_PUT)) != OM_SUCCESS) {
    } else if (mod < OM_INSERT_AT_BEGINNING || mod > OM_REPLACE_CERTAIN_VALUES) {
        rc = OM_NO_SUCH_MODIFICATION;
    } else if (mod == OM_REPLACE_CERTAIN_VALUES && start_pos != OM_ALL_VALUES && end_pos != OM_ALL_VALUES &&
               start_pos >= end_pos) {
        // Both positions must be real for this test: start 2 with end 2 is refused, while start 2
        // with OM_ALL_VALUES as the end passes.
        rc = OM_WRONG_VALUE_POSITION;
    } else if (!psext) {
        rc = OM_POINTER_INVALID;
    } else {
        // Finds out which kind of source this is. A handle without a record is checked for having
        // been freed before its syntax word is read.
        IMP_OBJECT* src = _mp_handle_obj(psext);
        OM_boolean src_private = OM_FALSE;
        if (src)
            rc = _mp_service_obj_valid(src, &src_private);
        else if (_mp_handle_freed(psext))
            rc = OM_POINTER_INVALID;
        else if (psext->syntax & OM_S_SERVICE_GENERATED)
            rc = OM_NOT_THE_SERVICES;  // claims to be the library's, but is not
        else
            rc = _mp_client_obj_valid(psext);
        // An object put into itself is taken from a copy of itself: the put
        // moves the values it replaces out of the very slots it reads.
        IMP_OBJECT* self_copy = nullptr;
        if (rc == OM_SUCCESS && src == o) {
            rc = mpapi::copyObjectInto(o, _mp_obj_ws(o), &self_copy);
            src = self_copy;
        }
        if (rc == OM_SUCCESS) {
            put.pdobj = o;
            // Exactly one of psobj and psext is set, and _mp_internal_put chooses its path by
            // that. The library's public copies have a record but are still read as descriptor
            // arrays.
            put.psobj = src_private ? src : nullptr;
            put.psext = src_private ? nullptr : psext;
            put.mod = mod;
            put.ptypes = ptypes;
            put.start_pos = start_pos;
            put.end_pos = end_pos;
            rc = _mp_internal_put(&put, OM_TRUE);
        }
        // Deleted whether or not the put succeeded.
        if (self_copy) _mp_internal_delete(self_copy, OM_TRUE);
    }
    MPT_RC(LEVEL_XOM, "om_put", rc);
    return rc;
}

// Moves a value into a single-valued attribute as it is, with no limit checks, verify call or undo
// record. Strings and sub-objects are not duplicated: the slot takes the caller's pointer, so the
// caller must not release it afterwards.
OM_boolean _mp_attribute_stuff(IMP_OBJECT* pobj, OM_type attr_type, void* pdata) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(pobj, attr_type, &index, &present, &slot) != OM_SUCCESS) return OM_FALSE;
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    if (mpapi::isMulti(a)) return OM_FALSE;
    OM_uint32 ts = mpapi::tableSyntax(a);
    // An unsupported syntax is refused before the present value is destroyed, so a false return
    // leaves the attribute unchanged.
    if (!(ts == 0 || ts == OM_S_BOOLEAN || ts == OM_S_INTEGER || ts == OM_S_NULL || ts == OM_S_ENUMERATION ||
          ts == OM_S_REAL || ts == OM_S_OBJECT || _mp_is_string_syntax(ts)))
        return OM_FALSE;
    // The value replaces the present one, which is released first.
    if (present) _mp_destroy_attribute(pobj, slot, index, 0, OM_ALL_VALUES);
    // What pdata must point to follows from the table syntax: a whole descriptor for an untyped
    // attribute, otherwise the bare value in the slot's own form.
    if (ts == 0) {
        *static_cast<OM_descriptor*>(slot) = *static_cast<OM_descriptor*>(pdata);
    } else if (ts == OM_S_OBJECT) {
        // For objects pdata holds a pointer to the record, not a handle; the handle is derived
        // from it. A null record is allowed and stores a null handle.
        IMP_OBJECT* sub = *static_cast<IMP_OBJECT**>(pdata);
        if (sub) mpapi::hidden(sub)->padding = 0;
        *static_cast<OM_object*>(slot) = sub ? mpapi::handleOf(sub) : nullptr;
    } else if (ts == OM_S_REAL) {
        *static_cast<OM_real*>(slot) = *static_cast<OM_real*>(pdata);
    } else if (_mp_is_string_syntax(ts)) {
        *static_cast<OM_string*>(slot) = *static_cast<OM_string*>(pdata);
    } else {
        *static_cast<OM_uint32*>(slot) = *static_cast<OM_uint32*>(pdata);
    }
    _mp_attr_set_present(pobj, index, OM_TRUE);
    return OM_TRUE;
}

}  // extern "C"
