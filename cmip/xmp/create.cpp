// Making and destroying objects: om_create, om_instance, om_delete and
// om_remove, and the routines beneath them that the rest of the library uses
// to make records, destroy attribute values one by one or by exclusive
// group, and delete an object with everything it holds.
#include "mpapi_int.h"

namespace mpapi {

// Turns an application's handle into a record. A null or freed handle gives OM_POINTER_INVALID, an
// unknown one OM_NOT_PRIVATE. The output is written in either case, so callers must test the
// return code before using it.
OM_return_code privateObj(OM_object handle, IMP_OBJECT** pobj) {
    IMP_OBJECT* o = _mp_handle_obj(handle);
    *pobj = o;
    if (!o) return !handle || _mp_handle_freed(handle) ? OM_POINTER_INVALID : OM_NOT_PRIVATE;
    return _mp_priv_obj_valid(o);
}

// Like privateObj, but for calls that also take public objects: pprivate tells the caller which
// kind it got, and an unknown handle gives OM_NOT_THE_SERVICES.
OM_return_code serviceObj(OM_object handle, IMP_OBJECT** pobj, OM_boolean* pprivate) {
    IMP_OBJECT* o = _mp_handle_obj(handle);
    *pobj = o;
    if (!o) return !handle || _mp_handle_freed(handle) ? OM_POINTER_INVALID : OM_NOT_THE_SERVICES;
    return _mp_service_obj_valid(o, pprivate);
}

// Makes room for a value at index. An attribute outside any exclusive group loses only its own
// value. Otherwise the first present member of the group goes: if attributes 3 and 5 share a group
// bit and 3 is present, preparing 5 destroys 3. Stopping at the first relies on a group having at
// most one member present.
OM_return_code destroyGroup(IMP_OBJECT* pobj, OM_uint32 index, Undo* u) {
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    OM_uint32 group = a->attr_syntax & IMP_EXCLUSIVE;
    // Attribute indexes start at 1, so 0 can mean that nothing has to go.
    OM_uint32 victim = 0;
    if (!group) {
        if (_mp_attr_present(pobj, index)) victim = index;
    } else {
        OM_uint32 i = 0, present = 1;
        void* addr = nullptr;
        while (_mp_index_query(pobj, &i, &present, &addr) != OM_NO_MORE_TYPES) {
            if (_mp_obj_attr(pobj, i)->attr_syntax & group) {
                victim = i;
                break;
            }
            present = 1;
        }
    }
    if (!victim) return OM_SUCCESS;
    // A value the undo record has taken is no longer this function's to destroy.
    if (undoSaveSlot(u, pobj, victim)) return OM_SUCCESS;
    return _mp_destroy_attribute(pobj, slotOf(pobj, victim), victim, 0, OM_ALL_VALUES);
}

// Climbs the superclass chain, starting with the class itself, so a class counts as an instance of
// itself. With C under B under A, asking whether C is an A compares C, then B, then A.
OM_return_code classInstance(IMP_WS_TABLE* pws, const OM_object_identifier* cls,
                             const OM_object_identifier* pclass, OM_boolean* pinstance) {
    *pinstance = OM_FALSE;
    OM_object_identifier current;
    // The loop frees each identifier as it climbs, so it must start from a copy and not from the
    // caller's string.
    if (_mp_om_str_cpy(cls, &current) != OM_SUCCESS) return OM_MEMORY_INSUFFICIENT;
    OM_uint32 step = UTIL_E_SUCCESS;
    for (;;) {
        if (_mp_oid_match(&current, pclass)) {
            *pinstance = OM_TRUE;
            break;
        }
        OM_object_identifier super = {0, nullptr};
        step = _mp_get_super_class(current, &super, pws);
        // The lookup above still needs the old identifier, so it is freed only now, before its
        // successor takes its place.
        _mp_free(current.elements);
        current = super;
        if (step != UTIL_E_SUCCESS) break;
    }
    _mp_free(current.elements);
    // Running off the top of the chain is an ordinary negative answer. Any other stop means a
    // class could not be looked up, so the question has no answer.
    if (*pinstance || step == UTIL_E_NO_MORE_CLASSES) return OM_SUCCESS;
    return OM_NO_SUCH_CLASS;
}

}  // namespace mpapi

using mpapi::concrete;
using mpapi::hidden;

extern "C" {

OM_return_code _mp_create_serv_obj(size_t size, const OM_object_identifier* pclass,
                                   OM_boolean public_obj, IMP_WS_TABLE* pws, IMP_OBJECT** pobj) {
    OM_string copy = {0, nullptr};
    // The identifier is copied before the record is made, so running out of memory here leaves no
    // record to undo. A public object gets no class descriptor from this function.
    if (!public_obj && _mp_om_str_cpy(pclass, &copy) != OM_SUCCESS) return OM_MEMORY_INSUFFICIENT;
    IMP_OBJECT* o = _mp_malloc_obj(pws, size, public_obj);
    if (!o) {
        _mp_free(copy.elements);
        return OM_MEMORY_INSUFFICIENT;
    }
    o->int_desc.type = OM_CLASS;
    // _mp_delete_serv_obj later reads the private bit to decide whether the record owns a class
    // identifier.
    o->int_desc.syntax = public_obj ? (OM_S_OBJECT | OM_S_SERVICE_GENERATED)
                                    : (OM_S_OBJECT | OM_S_SERVICE_GENERATED | OM_S_PRIVATE);
    hidden(o)->object = pws;
    if (!public_obj) {
        o->ext_desc.type = OM_CLASS;
        o->ext_desc.syntax = OM_S_OBJECT_IDENTIFIER_STRING | OM_S_SERVICE_GENERATED | OM_S_PRIVATE;
        o->ext_desc.value.string = copy;
    }
    // Registered once the descriptors are filled in, so the handle never leads to a half-made
    // record.
    mpapi::registerHandle(o);
    *pobj = o;
    return OM_SUCCESS;
}

// Frees only the class identifier and the record. The attribute values and their storage must
// already be gone, which _mp_internal_delete sees to.
OM_return_code _mp_delete_serv_obj(IMP_OBJECT* pobj) {
    if (pobj->int_desc.syntax & OM_S_PRIVATE) _mp_free(pobj->ext_desc.value.string.elements);
    return _mp_free_obj(pobj);
}

OM_return_code _mp_ps_alloc(IMP_OBJECT* pobj) {
    // The size comes from the class entry, so pri.pce must be set before this call.
    pobj->pri.ps = _mp_malloc(_mp_ps_size(pobj->pri.pce), OM_TRUE);
    return pobj->pri.ps ? OM_SUCCESS : OM_MEMORY_INSUFFICIENT;
}

// With client set, the class must allow om_create; the library's own calls skip that test. With
// finit set, the class's init method fills in defaults. The output is written only on success, so
// callers that need a null on failure must set it themselves.
OM_return_code _mp_internal_create(const OM_object_identifier* pclass, OM_boolean finit,
                                   IMP_WS_TABLE* pws, IMP_OBJECT** pobj, OM_boolean client,
                                   OM_boolean top) {
    MPT_ENTRY1(LEVEL_UTIL, "_mp_internal_create", DT_OM_STRING, pclass);
    OM_return_code rc = OM_SUCCESS;
    const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws, pclass);
    IMP_OBJECT* o = nullptr;
    if (!ce)
        rc = OM_NO_SUCH_CLASS;
    else if (!ce->pdata)
        rc = OM_NOT_CONCRETE;
    else if (client && !(ce->pdata->public_mask & IMP_OM_CREATE))
        rc = OM_FUNCTION_DECLINED;
    else
        rc = _mp_create_serv_obj(sizeof(IMP_OBJECT), &ce->subclass, OM_FALSE, pws, &o);
    if (rc == OM_SUCCESS) {
        // om_delete accepts only records with this mark. Sub-objects go without it, since deleting
        // one directly would leave its holder with a dead handle.
        if (top) hidden(o)->padding = IMP_TOP_LEVEL_MARK;
        o->pri.pce = ce;
        rc = _mp_ps_alloc(o);
        if (rc == OM_SUCCESS && finit && ce->pdata->init_method) rc = ce->pdata->init_method(o);
        if (rc != OM_SUCCESS) {
            // Once the storage exists, an init method may have stored values, so the full delete
            // is needed. Before that there is only the record to free.
            if (o->pri.ps) _mp_internal_delete(o, OM_TRUE);
            else _mp_delete_serv_obj(o);
            o = nullptr;
        }
    }
    if (rc == OM_SUCCESS)
        *pobj = o;
    else
        MPT(LEVEL_CREATE_ERROR, DEBUG_ERROR, "_mp_internal_create", 1, DT_OM_RETURN, rc, 0, 0, 0, 0);
    MPT_RC(LEVEL_UTIL, "_mp_internal_create", rc);
    return rc;
}

OM_return_code _mp_create(OM_object_identifier class_, OM_boolean init, OM_workspace pws,
                          OM_private_object* ppriv_obj) {
    MPT_ENTRY1(LEVEL_XOM, "om_create", DT_OM_STRING, &class_);
    OM_return_code rc;
    IMP_OBJECT* o = nullptr;
    if (!_mp_ws_started(pws))
        rc = OM_NO_SUCH_WORKSPACE;
    else
        rc = _mp_internal_create(&class_, init, reinterpret_cast<IMP_WS_TABLE*>(pws), &o, OM_TRUE, OM_TRUE);
    if (rc == OM_SUCCESS && ppriv_obj) *ppriv_obj = mpapi::handleOf(o);
    MPT_RC(LEVEL_XOM, "om_create", rc);
    return rc;
}

OM_return_code _mp_internal_instance(IMP_WS_TABLE* pws, IMP_OBJECT* subject,
                                     const OM_object_identifier* pclass, OM_boolean* pinstance) {
    return mpapi::classInstance(pws, &subject->ext_desc.value.string, pclass, pinstance);
}

OM_return_code _mp_instance(OM_object subject, OM_object_identifier class_, OM_boolean* pinstance) {
    MPT_ENTRY(LEVEL_XOM, "om_instance");
    IMP_OBJECT* o;
    OM_boolean is_private = OM_FALSE;
    OM_return_code rc = mpapi::serviceObj(subject, &o, &is_private);
    if (rc == OM_SUCCESS) {
        if (!pinstance) rc = OM_POINTER_INVALID;
        // A public copy names its class only in a class descriptor it kept.
        else if (o->ext_desc.type != OM_CLASS) rc = OM_NO_SUCH_CLASS;
        else rc = _mp_internal_instance(_mp_obj_ws(o), o, &class_, pinstance);
    }
    MPT_RC(LEVEL_XOM, "om_instance", rc);
    return rc;
}

OM_return_code _mp_delete(OM_object pext) {
    MPT_ENTRY(LEVEL_XOM, "om_delete");
    IMP_OBJECT* o;
    OM_boolean is_private = OM_FALSE;
    OM_return_code rc = mpapi::serviceObj(pext, &o, &is_private);
    // A sub-object is declined here, as its holder still refers to it. The hidden mark is read
    // only after the handle has proved valid.
    if (rc == OM_SUCCESS && hidden(o)->padding != IMP_TOP_LEVEL_MARK) rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS) _mp_internal_delete(o, is_private);
    MPT_RC(LEVEL_XOM, "om_delete", rc);
    return rc;
}

// For a private object the values go first, then their storage, then the record. Sub-objects come
// back here through _mp_destroy_attribute, so a whole tree is deleted by recursion. The top-level
// mark is not tested at this level.
OM_return_code _mp_internal_delete(IMP_OBJECT* pobj, OM_boolean private_obj) {
    // Fetched now because the record is gone by the time the shutdown test needs the workspace.
    IMP_WS_TABLE* pws = _mp_obj_ws(pobj);
    if (private_obj) {
        _mp_private_structure_empty(pobj);
        _mp_free(pobj->pri.ps);
        pobj->pri.ps = nullptr;
    }
    _mp_delete_serv_obj(pobj);
    // A shutdown marked on the workspace is completed when its last public object goes.
    if (!private_obj && pws->shutdown && _mp_link_get_count(pws->ppublic_ll) == 0)
        mp_shutdown(reinterpret_cast<OM_workspace>(pws));
    return OM_SUCCESS;
}

OM_return_code _mp_private_structure_empty(IMP_OBJECT* pobj) {
    const IMP_CONCRETE_DATA* cd = concrete(pobj);
    if (!cd || !pobj->pri.ps) return OM_SUCCESS;
    // The delete method must run while the attributes are still there: a bound session reads its
    // bind identifier to decide whether to unbind.
    if (cd->delete_method) cd->delete_method(pobj);
    // Hidden bookkeeping attributes own values too: every present one goes.
    char* addr = static_cast<char*>(_mp_ps_first_slot(pobj->pri.pce, pobj->pri.ps));
    for (OM_uint32 i = 1; i <= cd->num_attr; i++) {
        if (_mp_attr_present(pobj, i)) _mp_destroy_attribute(pobj, addr, i, 0, OM_ALL_VALUES);
        // The slots lie one after another in table order, so the step is taken for absent
        // attributes too. Skipping one would shift the address of every later slot.
        addr += _mp_syntax_size(cd->pattr_table[i - 1].attr_syntax);
    }
    return OM_SUCCESS;
}

// Destroys the values in a range of a multi-valued attribute, or the one value of a single-valued
// one, for which the positions are ignored. Removing two of three values leaves the attribute
// present; removing the third makes it absent.
OM_return_code _mp_destroy_attribute(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index,
                                     OM_value_position init_value, OM_value_position limit_value) {
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    OM_return_code rc = OM_SUCCESS;
    bool absent;
    if (mpapi::isMulti(a)) {
        auto* list = static_cast<IMP_MVA*>(pattr_value);
        rc = _mp_mva_destroy(list, init_value, limit_value);
        absent = rc == OM_SUCCESS && list->count == 0;
    } else {
        OM_uint32 s = mpapi::tableSyntax(a);
        if (s == 0) {
            _mp_any_destroy(static_cast<OM_descriptor*>(pattr_value));
        } else if (s == OM_S_OBJECT) {
            OM_object h = *static_cast<OM_object*>(pattr_value);
            if (h) rc = _mp_internal_delete(mpapi::recordOf(h), OM_TRUE);
        } else if (_mp_is_string_syntax(s)) {
            _mp_free(static_cast<OM_string*>(pattr_value)->elements);
        }
        absent = rc == OM_SUCCESS;
    }
    if (absent) {
        _mp_attr_set_present(pobj, index, OM_FALSE);
        // Clearing the slot drops the pointers just freed, so a later read or destroy cannot reach
        // them.
        memset(pattr_value, 0, _mp_syntax_size(a->attr_syntax));
    }
    MPT(LEVEL_ATTR, rc == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, "_mp_destroy_attribute", 2, DT_TYPE,
        a->attr_type, DT_OM_RETURN, rc, 0, 0);
    return rc;
}

OM_return_code _mp_destroy_group(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index) {
    (void)pattr_value;
    // No undo record is passed, so the old value is destroyed outright and cannot be restored.
    return mpapi::destroyGroup(pobj, index, nullptr);
}

// Each test runs only if those before it passed, and an empty branch just keeps the code already
// in rc. Removing an absent attribute succeeds without doing anything. The class's own verify
// method may refuse, as a bound session does.
OM_return_code _mp_remove(OM_private_object pext, OM_type type, OM_value_position start_pos,
                          OM_value_position end_pos) {
    MPT_ENTRY1(LEVEL_XOM, "om_remove", DT_TYPE, type);
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(pext, &o);
    const IMP_CONCRETE_DATA* cd = rc == OM_SUCCESS ? concrete(o) : nullptr;
    OM_uint32 index = 0, present = 0;
    void* addr = nullptr;
    if (rc != OM_SUCCESS) {
    } else if (!(cd->public_mask & IMP_OM_REMOVE)) {
        rc = OM_FUNCTION_DECLINED;
    } else if (cd->func_verify && (rc = cd->func_verify(o, IMP_OM_REMOVE)) != OM_SUCCESS) {
    } else if (type == OM_CLASS) {
        rc = OM_FUNCTION_DECLINED;
    } else if ((rc = _mp_type_query(o, type, &index, &present, &addr)) == OM_SUCCESS && present) {
        // Removing a value can break a rule the object met before, so the earlier validation no
        // longer counts. The bit is cleared first and so stays cleared even if the removal fails.
        mpapi::validatedWord(o)[0] &= ~IMP_VALIDATED_BIT;
        rc = _mp_destroy_attribute(o, addr, index, start_pos, end_pos);
    }
    MPT_RC(LEVEL_XOM, "om_remove", rc);
    return rc;
}

}  // extern "C"
