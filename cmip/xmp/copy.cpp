// om_copy and om_copy_value, and the attribute-by-attribute copy beneath
// om_copy that om_put also uses for private sources. Sub-objects are always
// copied into the destination's workspace, so that a copy leaves nothing
// behind in the source's.
#include "mpapi_int.h"

namespace mpapi {

// Passes false for both flags, so the class's public create mask is not consulted and the copy
// gets no top-level mark. om_delete therefore declines it, and it goes away only with the object
// that holds it.
OM_return_code copyObjectInto(IMP_OBJECT* psobj, IMP_WS_TABLE* pws, IMP_OBJECT** pcobj) {
    return _mp_internal_copy(psobj, pws, pcobj, OM_FALSE, OM_FALSE);
}

}  // namespace mpapi

using mpapi::concrete;

extern "C" {

// Returns a full copy or nothing: on failure the output stays null and the partial copy is deleted
// here.
OM_return_code _mp_internal_copy(IMP_OBJECT* psobj, IMP_WS_TABLE* pws, IMP_OBJECT** pcobj,
                                 OM_boolean client, OM_boolean top_obj) {
    *pcobj = nullptr;
    IMP_OBJECT* copy = nullptr;
    // The init method is not run, because its defaults would survive for attributes the source
    // lacks. A session whose role was removed would otherwise come back with all four role bits
    // set.
    OM_return_code rc = _mp_internal_create(&psobj->ext_desc.value.string, OM_FALSE, pws, &copy, client, top_obj);
    if (rc != OM_SUCCESS) return rc;
    IMP_PUTSTRUCT put = {};
    put.pdobj = copy;
    put.psobj = psobj;
    put.mod = OM_REPLACE_ALL;
    rc = _mp_private_structure_copy(&put);
    if (rc != OM_SUCCESS) {
        // A full delete, since attributes copied before the failure already own strings and
        // sub-objects.
        _mp_internal_delete(copy, OM_TRUE);
        return rc;
    }
    *pcobj = copy;
    return OM_SUCCESS;
}

// Copies attribute by attribute and does not stop at a failure. If the second of three attributes
// has the wrong syntax, the third is still copied and the second's code is returned. The
// destination may thus be partly changed on failure, and cleaning up is left to the caller.
OM_return_code _mp_private_structure_copy(IMP_PUTSTRUCT* pput_struct) {
    IMP_OBJECT* src = pput_struct->psobj;
    IMP_OBJECT* dst = pput_struct->pdobj;
    OM_return_code first_failure = OM_SUCCESS;
    OM_uint32 i = 0, present = 1;
    void* sslot = nullptr;
    while (OM_type type = _mp_index_query(src, &i, &present, &sslot)) {
        // The query receives the address of this flag, so it is set back to 1 before the continue
        // below can start another round.
        present = 1;
        if (!_mp_typelist_search(pput_struct->ptypes, type)) continue;
        OM_uint32 di = 0, dpresent = 0;
        void* dslot = nullptr;
        OM_return_code rc = _mp_type_query(dst, type, &di, &dpresent, &dslot);
        if (rc == OM_SUCCESS) {
            // _mp_copy_attribute reads the source slot by the destination's table entry alone.
            // Without this comparison an integer slot could be read as a string, or a single value
            // as a list.
            const IMP_ATTRIBUTE* sa = _mp_obj_attr(src, i);
            const IMP_ATTRIBUTE* da = _mp_obj_attr(dst, di);
            if (mpapi::isMulti(sa) != mpapi::isMulti(da) ||
                (mpapi::tableSyntax(da) != 0 && mpapi::tableSyntax(da) != mpapi::tableSyntax(sa)))
                rc = OM_WRONG_VALUE_SYNTAX;
        }
        // A single value replaces whatever its exclusive group holds, so that goes first.
        // Multi-valued attributes are left alone because mod and the positions decide what becomes
        // of their old values.
        if (rc == OM_SUCCESS && !mpapi::isMulti(_mp_obj_attr(dst, di)))
            rc = mpapi::destroyGroup(dst, di, pput_struct->pundo);
        if (rc == OM_SUCCESS) rc = _mp_copy_attribute(dst, sslot, dslot, pput_struct, di);
        if (rc != OM_SUCCESS && first_failure == OM_SUCCESS) first_failure = rc;
    }
    return first_failure;
}

// Copies from the source slot pdata into the slot pattr_value of attribute index in pobj. The mode
// and positions matter only for multi-valued attributes; a single value is simply replaced.
OM_return_code _mp_copy_attribute(IMP_OBJECT* pobj, void* pdata, void* pattr_value,
                                  IMP_PUTSTRUCT* pput_struct, OM_uint32 index) {
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    IMP_WS_TABLE* pws = _mp_obj_ws(pobj);
    mpapi::Undo* u = pput_struct->pundo;
    OM_return_code rc = OM_SUCCESS;
    if (mpapi::isMulti(a)) {
        rc = mpapi::mvaCopyInto(static_cast<IMP_MVA*>(pdata), static_cast<IMP_MVA*>(pattr_value),
                                pput_struct->mod, pput_struct->start_pos, pput_struct->end_pos, pws, pobj,
                                index, u);
    } else {
        // The old value must be saved or destroyed before the slot is overwritten, or the memory
        // it owns would be lost. When the undo record takes it, it must not be destroyed as well.
        if (!mpapi::undoSaveSlot(u, pobj, index) && _mp_attr_present(pobj, index))
            _mp_destroy_attribute(pobj, pattr_value, index, 0, OM_ALL_VALUES);
        OM_uint32 s = mpapi::tableSyntax(a);
        if (s == 0) {
            rc = mpapi::anyCopyInto(static_cast<OM_descriptor*>(pdata), static_cast<OM_descriptor*>(pattr_value), pws);
            // Leaves the slot zeroed, as _mp_destroy_attribute leaves an emptied one, so no
            // half-copied descriptor remains.
            if (rc != OM_SUCCESS) memset(pattr_value, 0, sizeof(OM_descriptor));
        } else if (s == OM_S_BOOLEAN || s == OM_S_INTEGER || s == OM_S_ENUMERATION) {
            *static_cast<OM_uint32*>(pattr_value) = *static_cast<OM_uint32*>(pdata);
        } else if (s == OM_S_REAL) {
            *static_cast<OM_real*>(pattr_value) = *static_cast<OM_real*>(pdata);
        } else if (_mp_is_string_syntax(s)) {
            rc = _mp_om_str_cpy(static_cast<OM_string*>(pdata), static_cast<OM_string*>(pattr_value));
        } else if (s == OM_S_OBJECT) {
            OM_object src = *static_cast<OM_object*>(pdata);
            IMP_OBJECT* copy = nullptr;
            // Sub-objects are copied in depth, as each is deleted with its holder and so cannot be
            // shared. A null handle gives OM_POINTER_INVALID and leaves the attribute unmarked.
            rc = src ? mpapi::copyObjectInto(mpapi::recordOf(src), pws, &copy) : (OM_return_code)OM_POINTER_INVALID;
            *static_cast<OM_object*>(pattr_value) = rc == OM_SUCCESS ? mpapi::handleOf(copy) : nullptr;
        }
    }
    // Presence is set last: deletion destroys the values of present attributes, so a failed copy
    // must not be marked.
    if (rc == OM_SUCCESS) _mp_attr_set_present(pobj, index, OM_TRUE);
    return rc;
}

OM_return_code _mp_copy(OM_private_object psext, OM_workspace pws, OM_private_object* pcext) {
    MPT_ENTRY(LEVEL_XOM, "om_copy");
    IMP_OBJECT* o;
    IMP_OBJECT* copy = nullptr;
    OM_return_code rc = mpapi::privateObj(psext, &o);
    // The internal copy below runs as a client call, so the class must allow om_create as well as
    // om_copy. A class without attributes is declined.
    if (rc == OM_SUCCESS && (!(concrete(o)->public_mask & IMP_OM_COPY) || concrete(o)->num_attr == 0))
        rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS && !_mp_ws_started(pws)) rc = OM_NO_SUCH_WORKSPACE;
    if (rc == OM_SUCCESS && !pcext) rc = OM_POINTER_INVALID;
    if (rc == OM_SUCCESS)
        rc = _mp_internal_copy(o, reinterpret_cast<IMP_WS_TABLE*>(pws), &copy, OM_TRUE, OM_TRUE);
    if (rc == OM_SUCCESS) {
        mpapi::validatedWord(copy)[0] &= ~IMP_VALIDATED_BIT;
        *pcext = mpapi::handleOf(copy);
    }
    MPT_RC(LEVEL_XOM, "om_copy", rc);
    return rc;
}

OM_return_code _mp_copy_value(OM_private_object source, OM_type source_type,
                              OM_value_position source_value_position,
                              OM_private_object destination, OM_type destination_type,
                              OM_value_position destination_value_position) {
    // Works as a read followed by a write, so the source needs the get permission, not the copy
    // one. Checks on the destination are left to _mp_write.
    MPT_ENTRY(LEVEL_XOM, "om_copy_value");
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(source, &o);
    OM_uint32 syntax = 0;
    const OM_string* value = nullptr;
    if (rc == OM_SUCCESS && (!(concrete(o)->public_mask & IMP_OM_GET) || destination_type == OM_CLASS))
        rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS)
        rc = mpapi::stringValue(o, source_type, source_value_position, OM_NOT_PRESENT, &value, &syntax);
    if (rc == OM_SUCCESS) {
        // The value may be the destination's own: write from a copy.
        OM_string seg;
        rc = _mp_om_str_cpy(value, &seg);
        if (rc == OM_SUCCESS) {
            // The unspecified-length marker must not reach _mp_write as if it were a count.
            if (seg.length == OM_LENGTH_UNSPECIFIED) seg.length = 0;
            OM_string_length offset = 0;
            rc = _mp_write(destination, destination_type, destination_value_position,
                           static_cast<OM_syntax>(syntax), &offset, seg);
        }
        // The temporary belongs to this function and is released whether or not the write
        // succeeded.
        _mp_free(seg.elements);
    }
    MPT_RC(LEVEL_XOM, "om_copy_value", rc);
    return rc;
}

}  // extern "C"
