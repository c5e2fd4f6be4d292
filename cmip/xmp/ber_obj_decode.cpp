// BER decoding of objects, attributes and values into private objects of a
// known class, driven by the class and attribute tables.
//
// One cursor walks the octets; where the table leaves a choice the decoder
// looks ahead on a copy and adopts the copy when the attempt succeeds, so a
// failed attempt never moves the cursor. Every element of an object's
// contents must be taken by one of its attributes: what is left over (other
// than pairs of zero octets) makes the object invalid.
#include "mpapi_int.h"
#include "xmp_ber.h"

struct IMP_DECODE_CTX_s;

namespace {

#define DEC_TRACE(text) MPT(LEVEL_XOM, DEBUG_PROCESS, (text), 0, 0, 0, 0, 0, 0, 0)

// The depth of the object walk and the end of the object being read, kept
// with the state shared by all its copies.
struct Walk {
    OM_uint32 depth;
    const OM_uint8* stop;
};

OM_uint32 universalTag(OM_uint32 s) {
    if ((s >= 1 && s <= 7) || s == 9 || s == 10 || (s >= 18 && s <= 27)) return s;
    if (s == OM_S_UNLIMITED_INTEGER) return 2;
    return 0;
}

bool tagged(const IMP_ATTRIBUTE* a) { return a->tag_type != IMP_NO_TAG; }

bool matches(const IMP_DECODE& look, const IMP_ATTRIBUTE* a) {
    if (tagged(a)) return look.id_class == (a->tag_type & 0xC0) && look.id_type == a->tag_value;
    OM_uint32 u = universalTag(mpapi::tableSyntax(a));
    return u != 0 && look.id_class == 0 && look.id_type == u;
}

// Where the next identifier would be looked for.
const OM_uint8* scanPosition(const IMP_DECODE& d) {
    if (!d.pdec_id) return d.pdec_start;
    return d.id_format ? d.pdec_data : d.pdec_next;
}

OM_return_code lookAhead(const IMP_DECODE& d, IMP_DECODE* look) {
    *look = d;
    return _mp_ber_id_decode(look);
}

// Failures that say the input is broken rather than that an element is
// not the attribute's: they end the whole decoding.
bool fatal(OM_return_code rc) {
    return rc == OM_MEMORY_INSUFFICIENT || rc == OM_NETWORK_ERROR || rc == OM_NOT_THE_SERVICES ||
           rc == OM_WRONG_VALUE_LENGTH || rc == OM_TEMPORARY_ERROR;
}

// Reads an attribute on a copy of the state, adopted on success.
OM_return_code tryAttr(IMP_OBJECT* pobj, IMP_DECODE* d, const IMP_ATTRIBUTE* a) {
    IMP_DECODE copy = *d;
    OM_return_code rc = _mp_ber_attr_decode(pobj, &copy, a);
    if (rc == OM_SUCCESS) *d = copy;
    return rc;
}

// Only pairs of zero octets may stand between what was read and the end.
OM_return_code remainder(const IMP_DECODE& d, const OM_uint8* stop) {
    const OM_uint8* p = scanPosition(d);
    if (p > stop) return OM_ENCODING_INVALID;
    if ((stop - p) % 2) return OM_ENCODING_INVALID;
    for (; p < stop; p++)
        if (*p) return OM_ENCODING_INVALID;
    return OM_SUCCESS;
}

// A look-ahead that failed on octets of this object which are not merely
// zeros: a malformed element rather than padding left over.
bool brokenInside(const IMP_DECODE& d, const OM_uint8* stop) {
    for (const OM_uint8* p = scanPosition(d); p < stop; p++)
        if (*p) return true;
    return false;
}

OM_uint32* walkDepth(IMP_DECODE* d);
const OM_uint8** walkStop(IMP_DECODE* d);

OM_return_code enterObject(IMP_DECODE* d, OM_boolean fexplicit, OM_uint32 number, const char* expecting) {
    if (fexplicit) {
        OM_return_code rc = _mp_ber_id_decode(d);
        if (rc != OM_SUCCESS) return rc;
        if (d->id_class != 0 || d->id_type != number) {
            MPT(LEVEL_XOM, DEBUG_ERROR, expecting, 1, DT_INT_HEX, d->id_type, 0, 0, 0, 0);
            this_dummy_routine();
            return OM_ENCODING_INVALID;
        }
    }
    if (!d->pdec_id) return OM_ENCODING_INVALID;
    d->id_format = 0x20;
    return OM_SUCCESS;
}

OM_return_code sequenceDecode(IMP_DECODE* d, IMP_OBJECT* pobj, const IMP_CONCRETE_DATA* cd, OM_boolean fexplicit) {
    OM_uint32 number = cd->class_type == IMP_CLASS_EXTERNAL ? 8 : 16;
    OM_return_code rc = OM_SUCCESS;
    const OM_uint8* stop;
    if (cd->class_type == IMP_CLASS_NONE && !d->pdec_id) {
        // A class with no element of its own at the start of the data, as
        // om_encode writes one: its members are the whole data.
        stop = d->pdec_end;
    } else {
        rc = enterObject(d, cd->class_type == IMP_CLASS_NONE ? OM_FALSE : fexplicit, number,
                         "_mp_ber_obj_decode - Expecting SEQUENCE but got");
        if (rc != OM_SUCCESS) return rc;
        stop = d->pdec_data + d->id_len;
        if (d->id_len == 0) {
            d->id_format = 0;
            return OM_SUCCESS;
        }
    }
    const OM_uint8** pstop = walkStop(d);
    const OM_uint8* saved_stop = *pstop;
    *pstop = stop;
    IMP_DECODE look;
    OM_return_code lrc = lookAhead(*d, &look);
    bool finished = lrc != OM_SUCCESS;
    if (lrc == OM_NETWORK_ERROR && brokenInside(*d, stop)) rc = lrc;
    for (OM_uint32 i = 0; rc == OM_SUCCESS && !finished && i < cd->num_attr && look.pdec_id < stop; i++) {
        const IMP_ATTRIBUTE* a = &cd->pattr_table[i];
        if (a->attr_syntax & IMP_HIDDEN) continue;
        DEC_TRACE("_mp_ber_obj_decode - Processing attirbute");
        OM_uint32 ts = mpapi::tableSyntax(a);
        bool mandatory = (a->attr_syntax & IMP_MANDATORY) && !(a->attr_syntax & IMP_EXCLUSIVE);
        if (mandatory) {
            DEC_TRACE("_mp_ber_obj_decode - Attribute is mandatory");
            OM_return_code arc = tryAttr(pobj, d, a);
            if (arc == OM_FUNCTION_DECLINED) finished = true;
            else if (fatal(arc)) rc = arc;
        } else if (tagged(a)) {
            DEC_TRACE("_mp_ber_obj_decode - Attribute is optional");
            if (matches(look, a)) {
                OM_return_code arc = tryAttr(pobj, d, a);
                if (fatal(arc)) rc = arc;
            } else {
                DEC_TRACE("_mp_ber_obj_decode - BER sequence does not match current attribute");
            }
        } else if (!a->expand || ts == 0 || ts == OM_S_OBJECT || ts == OM_S_ENCODING_STRING) {
            // An untagged encoding has no identifier of its own to match:
            // like an ANY value it is tried, so that what was written reads back.
            DEC_TRACE("_mp_ber_obj_decode - Non-tagged attribute verifing SEQUENCE integrity");
            OM_return_code arc = tryAttr(pobj, d, a);
            if (arc == OM_SUCCESS)
                DEC_TRACE("_mp_ber_obj_decode - Non-tagged attribute success locking in changes");
            else if (fatal(arc))
                rc = arc;
            else
                DEC_TRACE("_mp_ber_obj_decode - Non-tagged attribute failure decode structure left unchanged");
        } else if (universalTag(ts)) {
            if (matches(look, a)) {
                OM_return_code arc = tryAttr(pobj, d, a);
                if (fatal(arc)) rc = arc;
            } else {
                DEC_TRACE("_mp_ber_obj_decode - Universal match failure");
            }
        }
        if (finished || rc != OM_SUCCESS) break;
        // Octets that are no element end the walk; the check of what is
        // left refuses them when they lie inside this object.
        lrc = lookAhead(*d, &look);
        if (lrc != OM_SUCCESS) finished = true;
        if (lrc == OM_NETWORK_ERROR && brokenInside(*d, stop)) rc = lrc;
    }
    if (rc == OM_SUCCESS) rc = remainder(*d, stop);
    *pstop = saved_stop;
    return rc;
}

// The attribute an element stands for, scanning the table in order; an
// untagged ANY or sub-object alternative is tried at once and *ptaken says
// it was read.
OM_return_code chooseAttr(IMP_OBJECT* pobj, IMP_DECODE* d, const IMP_CONCRETE_DATA* cd, const IMP_DECODE& look,
                          const IMP_ATTRIBUTE** pchosen, bool* ptaken, const char* continue_text) {
    *pchosen = nullptr;
    *ptaken = false;
    for (OM_uint32 i = 0; i < cd->num_attr; i++) {
        const IMP_ATTRIBUTE* a = &cd->pattr_table[i];
        if (a->attr_syntax & IMP_HIDDEN) continue;
        OM_uint32 ts = mpapi::tableSyntax(a);
        if (tagged(a) || universalTag(ts)) {
            if (matches(look, a)) {
                DEC_TRACE("_mp_ber_obj_decode - Syntax match found (!ANY TAG_NONE !OBJECT)");
                *pchosen = a;
                return OM_SUCCESS;
            }
        } else if (ts == 0 || ts == OM_S_OBJECT) {
            OM_return_code arc = tryAttr(pobj, d, a);
            if (arc == OM_SUCCESS) {
                *pchosen = a;
                *ptaken = true;
                return OM_SUCCESS;
            }
            if (fatal(arc)) return arc;
            DEC_TRACE(continue_text);
        }
    }
    return OM_FUNCTION_DECLINED;
}

OM_return_code setDecode(IMP_DECODE* d, IMP_OBJECT* pobj, const IMP_CONCRETE_DATA* cd, OM_boolean fexplicit) {
    if (fexplicit) {
        OM_return_code rc = _mp_ber_id_decode(d);
        if (rc != OM_SUCCESS) return rc;
        // An EXTERNAL-like wrapper is entered.
        while (d->id_type == 8) {
            d->id_format = 0x20;
            rc = _mp_ber_id_decode(d);
            if (rc != OM_SUCCESS) return rc;
        }
        if (d->id_class != 0) {
            MPT(LEVEL_XOM, DEBUG_ERROR, "_mp_ber_obj_decode - Expecting SET but got", 1, DT_INT_HEX, d->id_type, 0,
                0, 0, 0);
            this_dummy_routine();
            return OM_ENCODING_INVALID;
        }
    }
    if (!d->pdec_id) return OM_ENCODING_INVALID;
    const OM_uint8* stop = d->pdec_data + d->id_len;
    if (d->id_len == 0) {
        d->id_format = 0;
        return OM_SUCCESS;
    }
    d->id_format = 0x20;
    const OM_uint8** pstop = walkStop(d);
    const OM_uint8* saved_stop = *pstop;
    *pstop = stop;
    OM_return_code rc = OM_SUCCESS;
    IMP_DECODE look;
    OM_return_code lrc = lookAhead(*d, &look);
    if (lrc != OM_SUCCESS && lrc != OM_FUNCTION_DECLINED) rc = lrc;
    while (rc == OM_SUCCESS && lrc == OM_SUCCESS && look.pdec_id < stop) {
        const IMP_ATTRIBUTE* a = nullptr;
        bool taken = false;
        if (cd->num_attr <= 1) {
            a = cd->num_attr ? &cd->pattr_table[0] : nullptr;
        } else {
            OM_return_code crc = chooseAttr(pobj, d, cd, look, &a, &taken,
                                            "_mp_ber_obj_decode - Continue SET processing (object failure) (ANY | OBJECT)");
            if (fatal(crc)) {
                rc = crc;
                break;
            }
        }
        if (!a) {
            DEC_TRACE("_mp_ber_obj_decode - Attribute not found");
            rc = OM_FUNCTION_DECLINED;
            break;
        }
        const OM_uint8* before = scanPosition(*d);
        if (!taken) rc = tryAttr(pobj, d, a);
        if (rc != OM_SUCCESS) break;
        // A member that takes no octet would be taken again and again.
        if (scanPosition(*d) == before) {
            rc = OM_ENCODING_INVALID;
            break;
        }
        lrc = lookAhead(*d, &look);
        if (lrc != OM_SUCCESS && lrc != OM_FUNCTION_DECLINED) rc = lrc;
    }
    if (rc == OM_SUCCESS) rc = remainder(*d, stop);
    *pstop = saved_stop;
    return rc;
}

OM_return_code choiceDecode(IMP_DECODE* d, IMP_OBJECT* pobj, const IMP_CONCRETE_DATA* cd, OM_boolean fexplicit) {
    DEC_TRACE("_mp_ber_obj_decode - CHOICE processing");
    IMP_DECODE look;
    OM_return_code rc = lookAhead(*d, &look);
    if (rc != OM_SUCCESS) return rc;
    const IMP_ATTRIBUTE* a = nullptr;
    bool taken = false;
    rc = chooseAttr(pobj, d, cd, look, &a, &taken,
                    "_mp_ber_obj_decode - Continue CHOICE processing (object failure) (ANY | OBJECT)");
    if (fatal(rc)) return rc;
    if (taken) return OM_SUCCESS;
    if (a) return tryAttr(pobj, d, a);
    if (look.id_type == 8 && look.id_class != 0x80) {
        // An EXTERNAL wrapper around the alternative is entered.
        look.id_format = 0x20;
        *d = look;
        return _mp_ber_obj_decode(d, pobj, fexplicit);
    }
    DEC_TRACE("_mp_ber_obj_decode - No attributes found matching description");
    return OM_NOT_PRESENT;
}

OM_return_code newSubObject(IMP_OBJECT* pobj, const OM_object_identifier* cls, IMP_OBJECT** psub) {
    return _mp_internal_create(cls, OM_FALSE, _mp_obj_ws(pobj), psub, OM_FALSE, OM_FALSE);
}

}  // namespace

// The walk's bookkeeping lives in the decode context (ber_decode.cpp).
namespace mpapi {
OM_uint32* decodeDepth(IMP_DECODE* d);
const OM_uint8** decodeStop(IMP_DECODE* d);
}  // namespace mpapi

namespace {
OM_uint32* walkDepth(IMP_DECODE* d) { return mpapi::decodeDepth(d); }
const OM_uint8** walkStop(IMP_DECODE* d) { return mpapi::decodeStop(d); }
}  // namespace

namespace mpapi {

// Reads a sub-object of class cls at the current position; it belongs to the
// caller on success and is gone on failure.
OM_return_code decodeSubObject(IMP_OBJECT* pobj, IMP_DECODE* d, const OM_object_identifier* cls,
                               OM_boolean fexplicit, OM_object* pout) {
    IMP_OBJECT* sub = nullptr;
    OM_return_code rc = newSubObject(pobj, cls, &sub);
    if (rc != OM_SUCCESS) return rc;
    rc = _mp_ber_obj_decode(d, sub, fexplicit);
    if (rc != OM_SUCCESS) {
        _mp_internal_delete(sub, OM_TRUE);
        return rc;
    }
    *pout = handleOf(sub);
    return OM_SUCCESS;
}

}  // namespace mpapi

extern "C" {

OM_return_code _mp_ber_obj_decode(IMP_DECODE* pdecode, IMP_OBJECT* pobj, OM_boolean fexplicit) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_obj_decode");
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    if (!cd || cd->class_type < IMP_CLASS_CHOICE || cd->class_type > IMP_CLASS_NONE) {
        MPT_RC(LEVEL_XOM, "_mp_ber_obj_decode", OM_TEMPORARY_ERROR);
        return OM_TEMPORARY_ERROR;
    }
    OM_uint32* depth = walkDepth(pdecode);
    if (*depth >= IMP_BER_MAX_DEPTH) {
        this_dummy_routine();
        MPT_RC(LEVEL_XOM, "_mp_ber_obj_decode", OM_NETWORK_ERROR);
        return OM_NETWORK_ERROR;
    }
    (*depth)++;
    OM_return_code rc;
    switch (cd->class_type) {
        case IMP_CLASS_CHOICE: rc = choiceDecode(pdecode, pobj, cd, fexplicit); break;
        case IMP_CLASS_SET: rc = setDecode(pdecode, pobj, cd, fexplicit); break;
        default: rc = sequenceDecode(pdecode, pobj, cd, fexplicit); break;
    }
    (*depth)--;
    MPT_RC(LEVEL_XOM, "_mp_ber_obj_decode", rc);
    return rc;
}

OM_return_code _mp_ber_attr_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    OM_return_code rc = _mp_type_query(pobj, pattr->attr_type, &index, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    if (!mpapi::isMulti(pattr)) {
        DEC_TRACE("_mp_ber_attr_decode - singlevalued attribute");
        // A value met twice (a SET member repeated) is refused, not leaked.
        if (present) return OM_ENCODING_INVALID;
        rc = _mp_ber_attr_value_decode(pobj, pdecode, pattr, slot, OM_FALSE);
        if (rc == OM_SUCCESS) _mp_attr_set_present(pobj, index, OM_TRUE);
        return rc;
    }
    DEC_TRACE("_mp_ber_attr_decode - multivalued attribute");
    const OM_uint8* end;
    if (tagged(pattr)) {
        rc = _mp_ber_id_decode(pdecode);
        if (rc != OM_SUCCESS) return rc;
        end = pdecode->pdec_data + pdecode->id_len;
        pdecode->id_format = 0x20;
    } else {
        end = *walkStop(pdecode);
        if (!end) end = pdecode->pdec_end;
    }
    auto* list = static_cast<IMP_MVA*>(slot);
    IMP_DECODE look;
    OM_return_code lrc = lookAhead(*pdecode, &look);
    if (lrc != OM_SUCCESS && lrc != OM_FUNCTION_DECLINED) return lrc;
    OM_uint32 added = 0;
    while (lrc == OM_SUCCESS && look.pdec_id < end) {
        auto* e = static_cast<IMP_MVA_VALUE*>(_mp_malloc(sizeof(IMP_MVA_VALUE), OM_TRUE));
        if (!e) {
            rc = OM_MEMORY_INSUFFICIENT;
            break;
        }
        e->element.type = pattr->attr_type;
        const OM_uint8* before = scanPosition(*pdecode);
        rc = _mp_ber_attr_value_decode(pobj, pdecode, pattr, &e->element, OM_TRUE);
        // A value that takes no octet would be taken again and again.
        if (rc == OM_SUCCESS && scanPosition(*pdecode) == before) rc = OM_ENCODING_INVALID;
        if (rc == OM_SUCCESS) rc = _mp_link_add_to_end(&e->link, list);
        if (rc != OM_SUCCESS) {
            DEC_TRACE("_mp_ber_attr_decode - mva fall through");
            mpapi::releaseValue(e->element.syntax, &e->element.value);
            _mp_free(e);
            break;
        }
        added++;
        lrc = lookAhead(*pdecode, &look);
        if (lrc != OM_SUCCESS && lrc != OM_FUNCTION_DECLINED) rc = lrc;
    }
    if (rc == OM_SUCCESS && (added || present)) _mp_attr_set_present(pobj, index, OM_TRUE);
    if (rc != OM_SUCCESS && !present && list->next) {
        _mp_mva_destroy(list, 0, OM_ALL_VALUES);
    }
    return rc;
}

OM_return_code _mp_ber_attr_value_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                         void* pattr_value, OM_boolean flist) {
    OM_uint32 ts = mpapi::tableSyntax(pattr);
    if (ts == 0) return _mp_ber_any_decode(pobj, pdecode, pattr, static_cast<OM_descriptor*>(pattr_value), flist);
    OM_return_code rc = OM_SUCCESS;
    if (tagged(pattr) && !flist) rc = _mp_ber_id_decode(pdecode);
    if (rc == OM_SUCCESS && pattr->expand && ts != OM_S_OBJECT) rc = _mp_ber_id_decode(pdecode);
    if (rc != OM_SUCCESS) return rc;
    auto* desc = flist ? static_cast<OM_descriptor*>(pattr_value) : nullptr;
    void* where = desc ? static_cast<void*>(&desc->value) : pattr_value;
    bool primitive_only = ts == OM_S_BOOLEAN || ts == OM_S_INTEGER || ts == OM_S_ENUMERATION || ts == OM_S_NULL ||
                          ts == OM_S_REAL || ts == OM_S_OBJECT_IDENTIFIER_STRING || ts == OM_S_UNLIMITED_INTEGER;
    if (primitive_only && pdecode->id_format) return OM_NETWORK_ERROR;
    // A value with its own identifier must carry the one of its syntax (an
    // INTEGER and an ENUMERATED stand for each other), or it would be read
    // as something it is not.
    if (pattr->expand && ts != OM_S_OBJECT && ts != OM_S_ENCODING_STRING) {
        OM_uint32 want = universalTag(ts), got = pdecode->id_type;
        bool integer_like = (want == 2 || want == 10) && (got == 2 || got == 10);
        if (pdecode->id_class != 0 || (got != want && !integer_like)) {
            this_dummy_routine();
            return OM_ENCODING_INVALID;
        }
    }
    switch (ts) {
        case OM_S_BOOLEAN: rc = _mp_ber_boolean_decode(pdecode, static_cast<OM_boolean*>(where)); break;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION: rc = _mp_ber_sint32_decode(pdecode, static_cast<OM_sint32*>(where)); break;
        case OM_S_NULL: rc = pdecode->id_len == 0 ? (OM_return_code)OM_SUCCESS : (OM_return_code)OM_NETWORK_ERROR; break;
        case OM_S_OBJECT_IDENTIFIER_STRING: rc = _mp_ber_oid_decode(pdecode, static_cast<OM_string*>(where)); break;
        case OM_S_REAL: rc = _mp_ber_real_decode(pdecode, static_cast<double*>(where)); break;
        case OM_S_UNLIMITED_INTEGER:
            rc = _mp_ber_unlimited_integer_decode(pdecode, static_cast<OM_string*>(where));
            break;
        case OM_S_ENCODING_STRING:
            if (tagged(pattr) && !pattr->expand) {
                // The attribute's own tag holds the encoding as its contents.
                auto* c = static_cast<OM_uint8*>(_mp_malloc(static_cast<size_t>(pdecode->id_len) + 1, OM_FALSE));
                if (!c) {
                    rc = OM_MEMORY_INSUFFICIENT;
                    break;
                }
                memcpy(c, pdecode->pdec_data, pdecode->id_len);
                c[pdecode->id_len] = 0;
                *static_cast<OM_string*>(where) = OM_string{pdecode->id_len, c};
                pdecode->id_format = 0;
            } else {
                // The whole element: what om_encode wrote comes back unchanged.
                rc = _mp_ber_encoding_decode(pdecode, static_cast<OM_string*>(where));
            }
            break;
        case OM_S_OBJECT:
            // A descriptor holds the handle after its padding word.
            rc = mpapi::decodeSubObject(pobj, pdecode, &pattr->limits.root_class.oid, pattr->expand,
                                        desc ? &desc->value.object.object : static_cast<OM_object*>(where));
            break;
        default:
            if (ts == 3 || ts == 4 || ts == 7 || (ts >= 18 && ts <= 27)) {
                rc = _mp_ber_om_string_decode(pdecode, static_cast<OM_string*>(where));
            } else {
                DEC_TRACE("_mp_ber_attr_value_decode - NOT UNIVERSAL");
                this_dummy_routine();
                rc = OM_ENCODING_INVALID;
            }
    }
    if (rc == OM_SUCCESS && desc) desc->syntax = static_cast<OM_syntax>(ts);
    return rc;
}

}  // extern "C"
