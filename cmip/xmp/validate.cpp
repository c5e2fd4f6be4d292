// Object validation: mandatory attributes, the class's own check, sub-objects
// and ANY values defined by another attribute, and the empty CHOICE. A
// successful answer is remembered in the object until it next changes.
#include "mpapi_int.h"

using mpapi::concrete;

namespace {

#define VALIDATE_FINDING(text) MPT(LEVEL_USER, DEBUG_PROCESS, "_mp_obj_validate - " text, 0, 0, 0, 0, 0, 0, 0)

bool subValid(OM_object h) { return h && _mp_obj_validate(mpapi::recordOf(h)); }

bool outsideUnsigned(OM_uint32 v, const IMP_LIMITS& l) {
    bool bad = false;
    if (l.min != 0xFFFFFFFFu && v < l.min) {
        VALIDATE_FINDING("Limit validation failed");
        bad = true;
    }
    if (l.max != 0xFFFFFFFFu && v > l.max) {
        VALIDATE_FINDING("Limit validation failed");
        bad = true;
    }
    return bad;
}

// A defined-by ANY value against the description its defining identifier names.
bool definedByValid(IMP_OBJECT* o, const IMP_ATTRIBUTE* a, OM_descriptor* value) {
    IMP_DEFINED_BY def;
    if (_mp_get_defined_by(o, a->attr_type, &def) != OM_SUCCESS || def.id_type != IMP_DEFINED_BY_OID)
        return true;
    const IMP_ATTRIBUTE* desc = nullptr;
    if (_mp_oid_attr(_mp_obj_ws(o), def.id.poid, a->limits.any_def.any_control & 0xFF, &desc) != OM_SUCCESS ||
        !desc)
        return true;
    OM_uint32 sn = mpapi::syntaxNumber(value->syntax);
    if (mpapi::tableSyntax(desc) != sn) {
        VALIDATE_FINDING("Any syntax mis-match");
        return false;
    }
    if (sn == OM_S_INTEGER || sn == OM_S_ENUMERATION)
        return !outsideUnsigned(static_cast<OM_uint32>(value->value.integer), desc->limits.value);
    if (sn == OM_S_OBJECT) {
        OM_object h = value->value.object.object;
        if (!h) return false;
        OM_boolean inst = OM_FALSE;
        if (_mp_internal_instance(_mp_obj_ws(o), mpapi::recordOf(h), &desc->limits.root_class.oid, &inst) ==
                OM_SUCCESS &&
            !inst) {
            VALIDATE_FINDING("improper sub-object instance");
            return false;
        }
        return subValid(h);
    }
    return true;
}

}  // namespace

extern "C" {

OM_boolean _mp_obj_validate(IMP_OBJECT* pobj) {
    MPT_ENTRY1(LEVEL_UTIL, "_mp_obj_validate", DT_OBJECT, pobj);
    OM_uint32* mask = mpapi::validatedWord(pobj);
    if (mask[0] & IMP_VALIDATED_BIT) {
        VALIDATE_FINDING("Object already validated");
        return OM_TRUE;
    }
    const IMP_CONCRETE_DATA* cd = concrete(pobj);
    bool valid = true;
    for (OM_uint32 i = 1; valid && i <= cd->num_attr; i++) {
        const IMP_ATTRIBUTE* a = &cd->pattr_table[i - 1];
        if ((a->attr_syntax & IMP_MANDATORY) && !(a->attr_syntax & IMP_EXCLUSIVE) && !_mp_attr_present(pobj, i)) {
            MPT(LEVEL_USER, DEBUG_PROCESS, "_mp_obj_validate - Mandatory attribute NOT present", 1, DT_ATTRIBUTE,
                a, 0, 0, 0, 0);
            valid = false;
        }
    }
    if (valid && cd->validation_method && !cd->validation_method(pobj)) {
        VALIDATE_FINDING("Invalid state reported by validation method");
        valid = false;
    }
    OM_uint32 present_count = 0;
    OM_uint32 i = 0, present = 1;
    void* slot = nullptr;
    while (valid && _mp_index_query(pobj, &i, &present, &slot)) {
        present = 1;
        present_count++;
        const IMP_ATTRIBUTE* a = &cd->pattr_table[i - 1];
        OM_uint32 ts = mpapi::tableSyntax(a);
        if (ts == OM_S_OBJECT) {
            if (mpapi::isMulti(a)) {
                for (LINK_element* e = static_cast<IMP_MVA*>(slot)->next; valid && e; e = e->next)
                    valid = subValid(reinterpret_cast<IMP_MVA_VALUE*>(e)->element.value.object.object);
            } else {
                valid = subValid(*static_cast<OM_object*>(slot));
            }
            if (!valid) VALIDATE_FINDING("Subobject invalid");
        } else if (ts == 0 && !mpapi::isMulti(a)) {
            auto* d = static_cast<OM_descriptor*>(slot);
            if (a->limits.any_def.any_type == 2) {
                valid = definedByValid(pobj, a, d);
            } else if (mpapi::syntaxNumber(d->syntax) == OM_S_OBJECT) {
                valid = subValid(d->value.object.object);
                if (!valid) VALIDATE_FINDING("invalid sub-object");
            }
        }
    }
    if (valid && cd->class_type == IMP_CLASS_CHOICE && present_count == 0) {
        VALIDATE_FINDING("Empty choice");
        valid = false;
    }
    if (valid) mask[0] |= IMP_VALIDATED_BIT;
    MPT(LEVEL_UTIL, DEBUG_EXIT, "_mp_obj_validate", 1, DT_BOOLEAN, valid, 0, 0, 0, 0);
    return valid ? OM_TRUE : OM_FALSE;
}

OM_return_code _mp_get_defined_by(IMP_OBJECT* pobj, OM_type attr_id, IMP_DEFINED_BY* pany_def) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    OM_return_code rc = _mp_type_query(pobj, attr_id, &index, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    const IMP_ATTRIBUTE* a = _mp_obj_attr(pobj, index);
    if (mpapi::tableSyntax(a) != 0) return OM_WRONG_VALUE_SYNTAX;
    if (a->limits.any_def.any_type != 2) return OM_WRONG_VALUE_MAKEUP;
    rc = _mp_type_query(pobj, static_cast<OM_type>(a->limits.any_def.any_defined_by), &index, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    if (!present) return OM_NOT_PRESENT;
    IMP_OBJECT* holder = pobj;
    OM_uint32 ts = mpapi::tableSyntax(_mp_obj_attr(pobj, index));
    if (ts == OM_S_OBJECT) {
        holder = mpapi::recordOf(*static_cast<OM_object*>(slot));
        OM_uint32 j = 0, p = 1;
        void* s = nullptr;
        if (!_mp_index_query(holder, &j, &p, &s)) return OM_NOT_PRESENT;
        ts = mpapi::tableSyntax(_mp_obj_attr(holder, j));
        slot = s;
    }
    if (ts == OM_S_OBJECT_IDENTIFIER_STRING) {
        pany_def->id_type = IMP_DEFINED_BY_OID;
        pany_def->id.poid = static_cast<OM_object_identifier*>(slot);
    } else if (ts == OM_S_INTEGER) {
        pany_def->id_type = IMP_DEFINED_BY_INT;
        pany_def->id.id = *static_cast<OM_uint32*>(slot);
    } else {
        return OM_WRONG_VALUE_SYNTAX;
    }
    return OM_SUCCESS;
}

}  // extern "C"
