// BER encoding of objects, attributes and values as the class and attribute
// tables lay them out: the class type gives the object's own identifier, the
// syntax the UNIVERSAL tag of a value, and tag_type, tag_value and expand an
// attribute's own tag, EXPLICIT or IMPLICIT.
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace {

#define ENC_TRACE(kind, name) MPT(LEVEL_XOM, (kind), (name), 0, 0, 0, 0, 0, 0, 0)

constexpr OM_uint32 kUniversalConstructed = 0x20;
constexpr OM_uint32 kContextConstructed = 0xA0;

// The UNIVERSAL tag of a syntax, or 0 when it has none of its own.
OM_uint32 universalTag(OM_uint32 s) {
    if ((s >= 1 && s <= 7) || s == 9 || s == 10 || (s >= 18 && s <= 27)) return s;
    if (s == OM_S_UNLIMITED_INTEGER) return 2;
    return 0;
}

bool isStringLike(OM_uint32 s) {
    return s == 3 || s == 4 || s == 6 || s == 7 || s == 8 || (s >= 18 && s <= 27) || s == 29;
}

OM_uint32 open(IMP_ENCODE* e) { return e->next; }

OM_return_code close(IMP_ENCODE* e, OM_uint32 start) { return _mp_ber_length_encode(e->next - start, e, start); }

bool sameClass(const OM_object_identifier& a, const OM_object_identifier& b) {
    return a.length == b.length && memcmp(a.elements, b.elements, a.length) == 0;
}

// The value of a slot or list element, with the syntax it is written by.
struct Value {
    OM_uint32 syntax;
    const void* p;           // the value itself: integer, boolean, string, real, handle
    const OM_descriptor* d;  // the descriptor of an ANY value or list element
};

Value valueOf(const IMP_ATTRIBUTE* a, void* slot) {
    OM_uint32 ts = mpapi::tableSyntax(a);
    if (mpapi::isMulti(a) || ts == 0) {
        auto* d = static_cast<const OM_descriptor*>(slot);
        OM_uint32 s = ts == 0 ? mpapi::syntaxNumber(d->syntax) : ts;
        return Value{s, &d->value, d};
    }
    return Value{ts, slot, nullptr};
}

OM_object handleIn(const Value& v) {
    return v.d ? v.d->value.object.object : *static_cast<const OM_object*>(v.p);
}

}  // namespace

extern "C" {

OM_return_code _mp_QZc_any_tag(const OM_descriptor* pattr_value, OM_uint32 value_syntax, IMP_ENCODE* pencode,
                               OM_boolean* pwrote) {
    *pwrote = OM_FALSE;
    OM_uint32 number = 0;
    switch (value_syntax) {
        case OM_S_INTEGER:
        case OM_S_OCTET_STRING:
        case OM_S_NULL:
        case OM_S_OBJECT_IDENTIFIER_STRING:
        case OM_S_REAL:
        case OM_S_UNLIMITED_INTEGER:
            return OM_SUCCESS;
        case OM_S_OBJECT: {
            OM_object h = pattr_value->value.object.object;
            const OM_object_identifier& cls = h->value.string;
            if (sameClass(cls, C_LQN_OBJECT_SYNTAX)) return OM_SUCCESS;
            if (sameClass(cls, C_LQN_CMOT_SYSTEM_ID))
                number = 2;
            else if (sameClass(cls, C_LQN_Wyck_SMI))
                number = 1;
            break;
        }
        default:
            break;
    }
    OM_return_code rc = _mp_ber_id_encode(pencode, kContextConstructed, number);
    if (rc == OM_SUCCESS) *pwrote = OM_TRUE;
    return rc;
}

OM_return_code _mp_ber_enc_attr_value(const IMP_ATTRIBUTE* pattr, void* pattr_value, IMP_ENCODE* pencode,
                                      OM_boolean fexplicit) {
    OM_sint32 was_imbedded = pencode->imbedded;
    Value v = valueOf(pattr, pattr_value);
    bool any = mpapi::tableSyntax(pattr) == 0;
    if (any && v.syntax == OM_S_OBJECT) pencode->imbedded = OM_TRUE;

    OM_return_code rc = OM_SUCCESS;
    bool wrapped = false;
    OM_uint32 wrap_start = 0;
    if (any && pencode->pm_flag) {
        OM_uint32 mode = pattr->limits.any_def.any_control & 0xF000;
        if (mode == 0x1000) {
            rc = _mp_ber_id_encode(pencode, kContextConstructed, 1);
            wrapped = rc == OM_SUCCESS;
        } else if (mode == 0x2000 && !was_imbedded) {
            OM_boolean wrote = OM_FALSE;
            rc = _mp_QZc_any_tag(v.d, v.syntax, pencode, &wrote);
            wrapped = wrote != OM_FALSE;
        }
        wrap_start = open(pencode);
    }

    OM_uint32 tag = universalTag(v.syntax);
    bool own_id = rc == OM_SUCCESS && fexplicit && tag != 0;
    OM_uint32 start = 0;
    if (own_id) {
        OM_sint32 estimate = 0;
        switch (v.syntax) {
            case OM_S_BOOLEAN: estimate = 1; break;
            case OM_S_INTEGER:
            case OM_S_ENUMERATION: estimate = 5; break;
            case OM_S_NULL: estimate = 0; break;
            case OM_S_REAL: estimate = 24; break;
            default: {
                OM_uint32 len = static_cast<const OM_string*>(v.p)->length;
                estimate = len > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<OM_sint32>(len);
            }
        }
        rc = _mp_ber_vid_encode(pencode, 0, tag, estimate);
        start = open(pencode);
    }

    if (rc == OM_SUCCESS) {
        switch (v.syntax) {
            case OM_S_BOOLEAN:
                rc = _mp_ber_boolean_encode(pencode, static_cast<const OM_boolean*>(v.p));
                break;
            case OM_S_INTEGER:
            case OM_S_ENUMERATION:
                rc = _mp_ber_sint32_encode(pencode, static_cast<const OM_sint32*>(v.p));
                break;
            case OM_S_NULL:
                break;
            case OM_S_REAL:
                rc = _mp_ber_real_encode(pencode, static_cast<const double*>(v.p));
                break;
            case OM_S_ENCODING_STRING:
                rc = _mp_ber_oid_encode(pencode, *static_cast<const OM_string*>(v.p), 0);
                break;
            case OM_S_UNLIMITED_INTEGER:
                rc = _mp_ber_unlimited_integer_encode(pencode, *static_cast<const OM_string*>(v.p));
                break;
            case OM_S_OBJECT: {
                OM_object h = handleIn(v);
                rc = h ? _mp_ber_obj_encode(mpapi::recordOf(h), pencode, fexplicit) : (OM_return_code)OM_POINTER_INVALID;
                break;
            }
            default:
                if (isStringLike(v.syntax)) rc = _mp_ber_oid_encode(pencode, *static_cast<const OM_string*>(v.p), 1);
                break;
        }
    }
    if (rc == OM_SUCCESS && own_id) rc = close(pencode, start);
    if (rc == OM_SUCCESS && wrapped) rc = close(pencode, wrap_start);
    pencode->imbedded = was_imbedded;
    return rc;
}

OM_return_code _mp_ber_attr_encode(const IMP_ATTRIBUTE* pattr, void* pattr_value, IMP_ENCODE* pencode) {
    bool tagged = pattr->tag_type != IMP_NO_TAG;
    OM_return_code rc = OM_SUCCESS;
    if (mpapi::isMulti(pattr)) {
        auto* list = static_cast<IMP_MVA*>(pattr_value);
        if (!list->next) return OM_SUCCESS;
        OM_uint32 start = 0;
        if (tagged) {
            rc = _mp_ber_id_encode(pencode, pattr->tag_type | kUniversalConstructed, pattr->tag_value);
            start = open(pencode);
        }
        for (LINK_element* e = list->next; rc == OM_SUCCESS && e; e = e->next)
            rc = _mp_ber_enc_attr_value(pattr, &reinterpret_cast<IMP_MVA_VALUE*>(e)->element, pencode, pattr->expand);
        if (rc == OM_SUCCESS && tagged) rc = close(pencode, start);
        return rc;
    }
    if (!tagged) return _mp_ber_enc_attr_value(pattr, pattr_value, pencode, pattr->expand);

    Value v = valueOf(pattr, pattr_value);
    OM_uint32 s = mpapi::tableSyntax(pattr) == 0 && v.syntax == 0 ? 0xFFFF : v.syntax;
    OM_uint32 id = pattr->expand ? (pattr->tag_type | kUniversalConstructed) : (pattr->tag_type & ~kUniversalConstructed);
    if (s == 1 || s == 2 || s == 5 || s == 9 || s == 10) {
        rc = _mp_ber_vid_encode(pencode, id, pattr->tag_value, 0);
    } else if (isStringLike(s)) {
        OM_uint32 len = static_cast<const OM_string*>(v.p)->length;
        uint64_t estimate = static_cast<uint64_t>(len) + (pattr->expand ? 2 : 0);
        rc = _mp_ber_vid_encode(pencode, id, pattr->tag_value,
                                estimate > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<OM_sint32>(estimate));
    } else {
        rc = _mp_ber_id_encode(pencode, pattr->tag_type | kUniversalConstructed, pattr->tag_value);
    }
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = open(pencode);
    rc = _mp_ber_enc_attr_value(pattr, pattr_value, pencode, pattr->expand);
    if (rc == OM_SUCCESS) rc = close(pencode, start);
    return rc;
}

OM_return_code _mp_ber_obj_encode(IMP_OBJECT* pobj, IMP_ENCODE* pencode, OM_boolean fexplicit) {
    ENC_TRACE(DEBUG_ENTRY, "_mp_ber_obj_encode");
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    if (!cd || cd->class_type < IMP_CLASS_CHOICE || cd->class_type > IMP_CLASS_NONE) {
        ENC_TRACE(DEBUG_ERROR, "_mp_ber_obj_encode - INVALID CLASS TYPE");
        return OM_FUNCTION_DECLINED;
    }
    OM_return_code rc = OM_SUCCESS;
    bool own = false;
    if (fexplicit) {
        OM_uint32 number = cd->class_type == IMP_CLASS_EXTERNAL   ? 8
                           : cd->class_type == IMP_CLASS_SEQUENCE ? 16
                           : cd->class_type == IMP_CLASS_SET      ? 17
                                                                  : 0;
        if (number) {
            rc = _mp_ber_id_encode(pencode, kUniversalConstructed, number);
            own = rc == OM_SUCCESS;
        }
    }
    OM_uint32 start = open(pencode);
    OM_uint32 i = 0, present = 1;
    void* slot = nullptr;
    while (rc == OM_SUCCESS && _mp_index_query(pobj, &i, &present, &slot) != OM_NO_MORE_TYPES) {
        present = 1;
        rc = _mp_ber_attr_encode(_mp_obj_attr(pobj, i), slot, pencode);
    }
    if (own) {
        OM_return_code lrc = close(pencode, start);
        if (rc == OM_SUCCESS) rc = lrc;
    }
    MPT_RC(LEVEL_XOM, "_mp_ber_obj_encode", rc);
    return rc;
}

}  // extern "C"
