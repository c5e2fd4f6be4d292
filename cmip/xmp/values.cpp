// Attribute values: OM strings and identifiers, superclasses, ANY values and
// the arc form of identifiers.
#include "mpapi_int.h"
#include "qzutil.h"

namespace mpapi {

// The caller's syntax may carry flag bits, so it is masked down to the bare number before being
// classified. The pointer is cleared after each release, which leaves the value without a dangling
// reference, while scalar syntaxes own nothing and pass through untouched.
void releaseValue(OM_uint32 syntax, OM_value* v) {
    syntax &= OM_S_SYNTAX;
    if (_mp_is_string_syntax(syntax)) {
        _mp_free(v->string.elements);
        v->string.elements = nullptr;
    } else if (syntax == OM_S_OBJECT && v->object.object) {
        _mp_internal_delete(recordOf(v->object.object), OM_TRUE);
        v->object.object = nullptr;
    }
}

// The descriptor is first copied whole, which is already complete for the scalar syntaxes. Strings
// and objects then have their shared pointer replaced by a copy of their own, because releaseValue
// would otherwise free the source's memory through the copy.
OM_return_code anyCopyInto(const OM_descriptor* pin, OM_descriptor* pout, IMP_WS_TABLE* pws) {
    *pout = *pin;
    OM_uint32 s = syntaxNumber(pin->syntax);
    switch (s) {
        case OM_S_BOOLEAN:
        case OM_S_INTEGER:
        case OM_S_NULL:
        case OM_S_REAL:
        case OM_S_ENUMERATION:
            return OM_SUCCESS;
        case OM_S_OBJECT: {
            // Cleared before the copy is tried, so that a failing copyObjectInto leaves a null
            // handle in pout and not the source's object.
            pout->value.object.object = nullptr;
            IMP_OBJECT* copy = nullptr;
            OM_return_code rc = copyObjectInto(recordOf(pin->value.object.object), pws, &copy);
            if (rc == OM_SUCCESS) pout->value.object.object = handleOf(copy);
            return rc;
        }
        default:
            if (_mp_is_string_syntax(s)) return _mp_om_str_cpy(&pin->value.string, &pout->value.string);
            return OM_WRONG_VALUE_SYNTAX;
    }
}

// Finds the string behind an attribute without copying it: *pvalue points into the object, so it
// must not be freed and lasts no longer than the value there. The position matters only for
// multi-valued attributes, and the caller picks the code that reports an empty position.
OM_return_code stringValue(IMP_OBJECT* o, OM_type type, OM_value_position position,
                           OM_return_code no_value_there, const OM_string** pvalue, OM_uint32* psyntax) {
    // The class is kept in the object's external descriptor, not in an attribute slot, so it is
    // answered before the type query.
    if (type == OM_CLASS) {
        *pvalue = &o->ext_desc.value.string;
        *psyntax = OM_S_OBJECT_IDENTIFIER_STRING;
        return OM_SUCCESS;
    }
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    OM_return_code rc = _mp_type_query(o, type, &index, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    if (!present) return OM_NOT_PRESENT;
    const IMP_ATTRIBUTE* a = _mp_obj_attr(o, index);
    const OM_descriptor* d = nullptr;
    // The slot has one of three shapes: a list of values for a multi-valued attribute, a
    // descriptor when the table gives syntax 0 and the value carries its own, or a bare OM_string.
    // d stays null only for the last, and then the syntax comes from the table.
    if (isMulti(a)) {
        auto* e = reinterpret_cast<IMP_MVA_VALUE*>(_mp_link_get_at_pos(static_cast<IMP_MVA*>(slot), position));
        if (!e) return no_value_there;
        d = &e->element;
    } else if (tableSyntax(a) == 0) {
        d = static_cast<const OM_descriptor*>(slot);
    }
    *pvalue = d ? &d->value.string : static_cast<const OM_string*>(slot);
    *psyntax = d ? syntaxNumber(d->syntax) : tableSyntax(a);
    // An unlimited integer is stored like a string and passes _mp_is_string_syntax, so it has to
    // be turned away by name here.
    if (!_mp_is_string_syntax(*psyntax) || *psyntax == OM_S_UNLIMITED_INTEGER) return OM_WRONG_VALUE_SYNTAX;
    return OM_SUCCESS;
}

}  // namespace mpapi

extern "C" {

// Tells whether a value lives in the string member of OM_value, which decides how it is copied and
// released. The argument must be the bare syntax number, since a flag bit left in it would make
// every comparison fail.
OM_boolean _mp_is_string_syntax(OM_uint32 s) {
    return s == OM_S_BIT_STRING || s == OM_S_OCTET_STRING || s == OM_S_OBJECT_IDENTIFIER_STRING ||
                   s == OM_S_OBJECT_DESCRIPTOR_STRING || s == OM_S_ENCODING_STRING ||
                   (s >= OM_S_NUMERIC_STRING && s <= OM_S_GENERAL_STRING) || s == OM_S_UNLIMITED_INTEGER
               ? OM_TRUE
               : OM_FALSE;
}

// Resolves OM_LENGTH_UNSPECIFIED by counting up to the terminating zero, so such elements must be
// zero-terminated. Null elements with that length count as 0.
OM_string_length _mp_om_str_len(const OM_string* pstr) {
    if (pstr->length != OM_LENGTH_UNSPECIFIED) return pstr->length;
    return pstr->elements ? static_cast<OM_string_length>(strlen_new(static_cast<const char*>(pstr->elements)))
                          : 0;
}

OM_return_code _mp_om_str_cpy(const OM_string* pin_str, OM_string* pout_str) {
    // An unspecified length with no elements is kept as it is, so that the copy can still be told
    // from a present but empty string.
    if (pin_str->length == OM_LENGTH_UNSPECIFIED && !pin_str->elements) {
        pout_str->length = OM_LENGTH_UNSPECIFIED;
        pout_str->elements = nullptr;
        return OM_SUCCESS;
    }
    OM_string_length n = _mp_om_str_len(pin_str);
    const void* src = pin_str->elements;
    pout_str->length = n;
    // One octet more than the length is taken for a closing zero: "abc" with unspecified length
    // becomes length 3 in a block of 4. The sum is formed in size_t so that it does not wrap in 32
    // bits, and an empty string still gets a block of its own.
    auto* copy = static_cast<char*>(_mp_malloc(static_cast<size_t>(n) + 1, OM_FALSE));
    // Stored before the null check, so a failed allocation also overwrites the source pointer that
    // anyCopyInto has put into pout.
    pout_str->elements = copy;
    if (!copy) return OM_MEMORY_INSUFFICIENT;
    if (n) memcpy(copy, src, n);
    copy[n] = 0;
    return OM_SUCCESS;
}

OM_boolean _mp_oid_match(const OM_string* poid1, const OM_string* poid2) {
    // Both lengths are resolved first, so a zero-terminated identifier can equal a counted one.
    // Two empty ones match without memcmp, whose arguments might then be null.
    OM_string_length n1 = _mp_om_str_len(poid1), n2 = _mp_om_str_len(poid2);
    if (n1 != n2) return OM_FALSE;
    if (n1 == 0) return OM_TRUE;
    return memcmp(poid1->elements, poid2->elements, n1) == 0 ? OM_TRUE : OM_FALSE;
}

const IMP_PACKAGE_CLASS_ENTRY* _mp_class_locate(IMP_WS_TABLE* pws, const OM_object_identifier* pclass) {
    if (!pclass) return nullptr;
    // The lookup gets a local identifier with its length resolved, so pclass may be
    // zero-terminated and is not changed.
    OM_object_identifier oid = {_mp_om_str_len(pclass), pclass->elements};
    if (oid.length == 0 || !oid.elements) return nullptr;
    IMP_OIDHASH* e = _mp_locate_oid(pws, &oid);
    if (!e || e->type != IMP_OID_CLASS) return nullptr;
    return static_cast<const IMP_PACKAGE_CLASS_ENTRY*>(e->poid);
}

// On success psuper owns a fresh copy made by _mp_om_str_cpy. UTIL_E_NO_MORE_CLASSES ends a walk
// up the hierarchy, and it also answers a class that is not found.
OM_uint32 _mp_get_super_class(OM_object_identifier class_, OM_object_identifier* psuper,
                              IMP_WS_TABLE* pws) {
    const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws, &class_);
    if (!ce || ce->superclass.length == 0) return UTIL_E_NO_MORE_CLASSES;
    return _mp_om_str_cpy(&ce->superclass, psuper) == OM_SUCCESS ? UTIL_E_SUCCESS
                                                                  : UTIL_E_PACKAGE_NOT_SUPPORTED;
}

OM_uint32 _mp_bit_count(OM_uint32 value) {
    OM_uint32 n = 0;
    // Shifts until no set bit is left: 13 is binary 1101 and gives 3, while 0 skips the loop and
    // gives 0.
    for (; value; value >>= 1) n += value & 1u;
    return n;
}

OM_return_code _mp_any_copy(const OM_descriptor* pin, OM_descriptor* pout) {
    IMP_WS_TABLE* pws = nullptr;
    // Only an object value needs a workspace for its copy, and it is taken from the source object,
    // so the copy is made in the same one.
    if (mpapi::syntaxNumber(pin->syntax) == OM_S_OBJECT && pin->value.object.object)
        pws = _mp_obj_ws(mpapi::recordOf(pin->value.object.object));
    return mpapi::anyCopyInto(pin, pout, pws);
}

void _mp_any_destroy(OM_descriptor* pdata) { mpapi::releaseValue(pdata->syntax, &pdata->value); }

OM_return_code _mp_oid_pack(const OM_object_identifier* poid, IMP_PEI_OID* ppei_oid) {
    MPT_ENTRY1(LEVEL_UTIL, "_mp_oid_pack", DT_OM_STRING, poid);
    OM_uint32 count = 0;
    OM_return_code rc = _mp_oid_length(poid, &count);
    // The limit serves both arrays: at most 63 subidentifiers fit sub, and splitting the first
    // makes at most 64 arcs.
    if (rc == OM_SUCCESS && count >= 64) rc = OM_TOO_MANY_VALUES;
    if (rc != OM_SUCCESS) {
        MPT_RC(LEVEL_UTIL, "_mp_oid_pack", rc);
        return rc;
    }
    if (count == 0) {
        ppei_oid->len = 0;  // no first subidentifier, so no arc
        MPT_RC(LEVEL_UTIL, "_mp_oid_pack", OM_SUCCESS);
        return OM_SUCCESS;
    }
    OM_uint32 sub[63];
    rc = _mp_oid_decode_array(poid, count, sub);
    if (rc != OM_SUCCESS) {
        MPT_RC(LEVEL_UTIL, "_mp_oid_pack", rc);
        return rc;
    }
    OM_uint32 v = sub[0];
    // The first subidentifier holds 40 * first + second, and only a first arc of 2 can go past 79.
    // So 42 gives 1 and 2, and 1079 gives 2 and 999.
    OM_uint32 first = v < 40 ? 0 : v < 80 ? 1 : 2;
    ppei_oid->id[0] = static_cast<OM_sint32>(first);
    ppei_oid->id[1] = static_cast<OM_sint32>(v - 40 * first);
    // The split used two places, so each later subidentifier moves up by one. The octets 2A 86 48
    // hold 42 and 840, which become 1, 2, 840 with len 3.
    for (OM_uint32 i = 1; i < count; i++) ppei_oid->id[i + 1] = static_cast<OM_sint32>(sub[i]);
    ppei_oid->len = static_cast<OM_uint16>(count + 1);
    MPT_RC(LEVEL_UTIL, "_mp_oid_pack", OM_SUCCESS);
    return OM_SUCCESS;
}

}  // extern "C"
