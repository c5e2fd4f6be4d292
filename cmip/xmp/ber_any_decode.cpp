// BER decoding of ANY values: the syntax of each value comes from the octets,
// from the attribute description its defining identifier names, and in
// postmaster messages from the context tags wrapped around it.
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace mpapi {
OM_return_code decodeSubObject(IMP_OBJECT* pobj, IMP_DECODE* d, const OM_object_identifier* cls,
                               OM_boolean fexplicit, OM_object* pout);
}  // namespace mpapi

namespace {

#define ANY_TRACE(text) MPT(LEVEL_XOM, DEBUG_PROCESS, (text), 0, 0, 0, 0, 0, 0, 0)

// Logs the reason and gives a single code for values whose tag and definition do not agree. It
// differs from the OM_NETWORK_ERROR of the primitive readers, which stands for malformed octets.
OM_return_code refuse(const char* why) {
    MPT(LEVEL_XOM, DEBUG_ERROR, "_mp_ber_any_decode", 1, DT_STRING, why, 0, 0, 0, 0);
    this_dummy_routine();
    return OM_ENCODING_INVALID;
}

// The length is compared first, so memcmp runs only over octets both identifiers have.
bool sameOid(const OM_object_identifier& a, const OM_object_identifier& b) {
    return a.length == b.length && memcmp(a.elements, b.elements, a.length) == 0;
}

// The numbers serve both as universal tags and as OM syntaxes, which is why a tag can be handed to
// readAs unchanged. The two meanings part at 8, the encoding string syntax, so callers that test a
// tag exclude it.
bool isString(OM_uint32 n) { return n == 3 || n == 4 || n == 6 || n == 7 || n == 8 || (n >= 18 && n <= 27); }

// Reads the contents of the current element as a value of syntax s.
OM_return_code readAs(IMP_DECODE* d, OM_uint32 s, OM_descriptor* v) {
    // These syntaxes have no constructed form. The check is made here because the boolean and
    // integer readers look at the length and contents but not at id_format. Strings are left out,
    // since they may arrive in segments.
    bool primitive_only = s == 1 || s == 2 || s == 5 || s == 6 || s == 9 || s == 10 || s == 29;
    if (primitive_only && d->id_format) return OM_NETWORK_ERROR;
    OM_return_code rc = OM_SUCCESS;
    switch (s) {
        case OM_S_BOOLEAN: rc = _mp_ber_boolean_decode(d, &v->value.boolean); break;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION: rc = _mp_ber_sint32_decode(d, &v->value.integer); break;
        case OM_S_NULL: rc = d->id_len == 0 ? (OM_return_code)OM_SUCCESS : (OM_return_code)OM_NETWORK_ERROR; break;
        case OM_S_OBJECT_IDENTIFIER_STRING: rc = _mp_ber_oid_decode(d, &v->value.string); break;
        case OM_S_REAL: rc = _mp_ber_real_decode(d, &v->value.real); break;
        case OM_S_UNLIMITED_INTEGER: rc = _mp_ber_unlimited_integer_decode(d, &v->value.string); break;
        // Callers pass syntaxes this switch handles. For any other number no reader runs and
        // v->value keeps what it held.
        default:
            if (isString(s)) rc = _mp_ber_om_string_decode(d, &v->value.string);
            break;
    }
    if (rc == OM_SUCCESS) v->syntax = static_cast<OM_syntax>(s);
    return rc;
}

// Keeps the whole element, identifier and length octets included, so the receiver can decode it
// later without other context. It works on the element last read by _mp_ber_id_decode, which must
// have succeeded.
OM_return_code readEncoding(IMP_DECODE* d, OM_descriptor* v) {
    OM_return_code rc = _mp_ber_encoding_decode(d, &v->value.string);
    if (rc == OM_SUCCESS) v->syntax = OM_S_ENCODING_STRING;
    return rc;
}

// With expand unset no identifier is read, and the value is taken from the element d already
// stands on.
OM_return_code expandId(IMP_DECODE* d, const IMP_ATTRIBUTE* pattr) {
    return pattr->expand ? _mp_ber_id_decode(d) : (OM_return_code)OM_SUCCESS;
}

// A sub-object of one of the LQN value classes read at the current position.
OM_return_code lqnObject(IMP_OBJECT* pobj, IMP_DECODE* d, const IMP_ATTRIBUTE* pattr, const IMP_ATTRIBUTE* def,
                         const OM_object_identifier& cls, bool read_wrapper, OM_descriptor* v) {
    // The tag has already chosen the class, so a definition may only confirm it. The test comes
    // before any read, and a refusal leaves d where it was.
    if (def && (mpapi::tableSyntax(def) != OM_S_OBJECT || !sameOid(def->limits.root_class.oid, cls)))
        return refuse("definition does not fit the tagged value");
    // Context tags 1 and 2 are wrappers around the object and have to be stepped over. An
    // application tag belongs to the object itself, so that caller passes false and
    // decodeSubObject meets the tag.
    if (read_wrapper) {
        OM_return_code rc = _mp_ber_id_decode(d);
        if (rc != OM_SUCCESS) return rc;
    }
    OM_object sub = nullptr;
    OM_return_code rc = mpapi::decodeSubObject(pobj, d, &cls, pattr->expand, &sub);
    if (rc != OM_SUCCESS) return rc;
    // v is filled in only after the object was decoded, so a failure never leaves it holding a
    // null object marked as OM_S_OBJECT.
    v->syntax = OM_S_OBJECT;
    v->value.object.padding = 0;
    v->value.object.object = sub;
    return OM_SUCCESS;
}

// The class switch of the tag-driven mode, on the element found by look.
OM_return_code classSwitch(IMP_OBJECT* pobj, IMP_DECODE* d, const IMP_ATTRIBUTE* pattr, const IMP_DECODE& look,
                           const IMP_ATTRIBUTE* def, OM_descriptor* v) {
    // look has read the identifier while d still stands before it. Each branch below must
    // therefore advance d itself, through expandId, a wrapper read or decodeSubObject.
    OM_uint32 n = look.id_type;
    if (look.id_class == 0x00) {
        OM_uint32 ds = def ? mpapi::tableSyntax(def) : 0;
        // Passes when there is no definition, when the definition names exactly this tag, or when
        // its syntax is 0 and so says nothing.
        auto check = [&]() { return !def || ds == n || ds == 0; };
        OM_return_code rc;
        if (n == 2) {
            if ((rc = expandId(d, pattr)) != OM_SUCCESS) return rc;
            if (def) {
                // With a definition the table decides between the two integer forms, whatever the
                // length: a one-octet value defined as unlimited is still returned as an octet
                // string.
                if (ds == OM_S_INTEGER) {
                    ANY_TRACE("_mp_ber_any_decode - ANY Integer");
                    return readAs(d, OM_S_INTEGER, v);
                }
                if (ds == OM_S_UNLIMITED_INTEGER) {
                    ANY_TRACE("_mp_ber_any_av_decode - ANY Unlimited Integer");
                    return readAs(d, OM_S_UNLIMITED_INTEGER, v);
                }
                return refuse("definition is no integer");
            }
            // Four contents octets fit OM_sint32. 4294967295 is encoded as 00 FF FF FF FF, five
            // octets, and so becomes an unlimited integer.
            return readAs(d, d->id_len <= 4 ? OM_S_INTEGER : OM_S_UNLIMITED_INTEGER, v);
        }
        // Tag 8 is kept out because readAs would take it for the encoding string syntax. It falls
        // through to the branch that keeps the element whole.
        if (n == 1 || n == 5 || n == 9 || n == 10 || (isString(n) && n != 8)) {
            if (!check()) return refuse("definition does not fit the element");
            if ((rc = expandId(d, pattr)) != OM_SUCCESS) return rc;
            return readAs(d, n, v);
        }
        // Types the postmaster does not send bare: kept whole, as the plain mode does.
        if (def && !(ds == 0 || ds == OM_S_ENCODING_STRING)) return refuse("definition does not fit the element");
        if ((rc = expandId(d, pattr)) != OM_SUCCESS) return rc;
        return readEncoding(d, v);
    }
    if (look.id_class == 0x80) {
        if (n == 0) {
            // In a postmaster message tag 0 is a wrapper to step over, and the plain reader then
            // sees the value inside. Otherwise the tag is left for the plain reader to deal with.
            if (d->pm_flag) {
                OM_return_code rc = _mp_ber_id_decode(d);
                if (rc != OM_SUCCESS) return rc;
            }
            return _mp_ber_any_av_decode(pobj, d, pattr, v, def);
        }
        if (n == 1) return lqnObject(pobj, d, pattr, def, C_LQN_Wyck_SMI, true, v);
        if (n == 2) return lqnObject(pobj, d, pattr, def, C_LQN_CMOT_SYSTEM_ID, true, v);
        return refuse("context tag of no postmaster value");
    }
    // Application tags 0 to 4 come without a wrapper. Higher application tags and the private
    // class 0xC0 are refused below.
    if (look.id_class == 0x40 && n <= 4) return lqnObject(pobj, d, pattr, def, C_LQN_OBJECT_SYNTAX, false, v);
    return refuse("application or private tag of no postmaster value");
}

}  // namespace

extern "C" {

// Works in three steps: read the attribute's own tag, look up a definition, then pick one of three
// ways to read. Control bits 0 or an enclosing ANY give the plain way, 0x1000 in a postmaster
// message demands a wrapper, and everything else goes by the tags found.
OM_return_code _mp_ber_any_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                  OM_descriptor* pattr_value, OM_boolean fmva) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_any_decode");
    OM_return_code rc = OM_SUCCESS;
    // An attribute with a tag of its own has one more identifier in front of the value. When fmva
    // is set it is not read here.
    if (pattr->tag_type != IMP_NO_TAG && !fmva) {
        rc = _mp_ber_id_decode(pdecode);
        if (rc != OM_SUCCESS) return rc;
    }
    pattr_value->type = pattr->attr_type;
    const IMP_ATTRIBUTE* def = nullptr;
    // A failed lookup is no error: def stays null and the value is read by its own tag. The
    // id_type test must come before by.id.poid is used, and the && keeps that order.
    if (pattr->limits.any_def.any_type == 2) {
        IMP_DEFINED_BY by{};
        const IMP_ATTRIBUTE* found = nullptr;
        if (_mp_get_defined_by(pobj, pattr->attr_type, &by) == OM_SUCCESS && by.id_type == IMP_DEFINED_BY_OID &&
            _mp_oid_attr(_mp_obj_ws(pobj), by.id.poid, pattr->limits.any_def.any_control & 0xFF, &found) ==
                OM_SUCCESS)
            def = found;
    }
    OM_uint32 mode = pattr->limits.any_def.any_control & 0xF000;
    // imbedded is set while _mp_ber_any_av_decode runs, so an ANY inside an object that is itself
    // an ANY value takes the plain way whatever its control bits say.
    if (mode == 0 || pdecode->imbedded) {
        rc = _mp_ber_any_av_decode(pobj, pdecode, pattr, pattr_value, def);
    } else if (mode == 0x1000 && pdecode->pm_flag) {
        // Looks ahead on a copy so d does not move. The copy shares the context by pointer, so
        // ends of indefinite elements found here are already known when d reads the same octets.
        IMP_DECODE look = *pdecode;
        rc = _mp_ber_id_decode(&look);
        if (rc == OM_SUCCESS && !(look.id_class == 0x80 && (look.id_type == 1 || look.id_type == 2)))
            rc = refuse("value without its postmaster wrapper");
        // Steps over the wrapper on the real state. As the wrapper is constructed, the next
        // identifier read goes inside it.
        if (rc == OM_SUCCESS) rc = _mp_ber_id_decode(pdecode);
        if (rc == OM_SUCCESS) rc = _mp_ber_any_av_decode(pobj, pdecode, pattr, pattr_value, def);
    } else {
        IMP_DECODE look = *pdecode;
        rc = _mp_ber_id_decode(&look);
        if (rc != OM_SUCCESS) {
            rc = refuse("no element for the value");
        } else {
            // With a definition the plain reader is tried first just for objects. Without one it
            // is tried for constructed elements and context tags, where the tag number alone does
            // not give a syntax.
            bool attempt = def ? mpapi::tableSyntax(def) == OM_S_OBJECT
                               : (look.id_format != 0 || look.id_class == 0x80);
            bool done = false;
            if (attempt) {
                // The attempt may stop halfway through the element, so the position is kept to
                // start again from the same octet.
                IMP_DECODE saved = *pdecode;
                rc = OM_SUCCESS;
                if (look.id_class == 0x80 && look.id_type == 0 && pdecode->pm_flag) rc = _mp_ber_id_decode(pdecode);
                if (rc == OM_SUCCESS) rc = _mp_ber_any_av_decode(pobj, pdecode, pattr, pattr_value, def);
                if (rc == OM_SUCCESS) {
                    done = true;
                } else {
                    *pdecode = saved;
                    look = saved;
                    // Reading the identifier again also replaces the error of the failed attempt
                    // in rc. Otherwise the test below would skip classSwitch.
                    rc = _mp_ber_id_decode(&look);
                    if (rc != OM_SUCCESS) rc = refuse("no element for the value");
                }
            }
            if (!done && rc == OM_SUCCESS) rc = classSwitch(pobj, pdecode, pattr, look, def, pattr_value);
        }
    }
    MPT_RC(LEVEL_XOM, "_mp_ber_any_decode", rc);
    return rc;
}

OM_return_code _mp_ber_any_av_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                     OM_descriptor* pattr_value, const IMP_ATTRIBUTE* any_attr) {
    // Saved rather than cleared at the end, because calls nest: an inner call must hand back
    // OM_TRUE to the outer one. Any new early return has to restore it too.
    OM_sint32 was = pdecode->imbedded;
    pdecode->imbedded = OM_TRUE;
    pattr_value->type = pattr->attr_type;
    OM_return_code rc = OM_SUCCESS;
    if (any_attr) {
        OM_uint32 s = mpapi::tableSyntax(any_attr);
        // For an object the identifier is left unread, since decodeSubObject is given the expand
        // flag and handles it.
        if (s != OM_S_OBJECT && pattr->expand) rc = _mp_ber_id_decode(pdecode);
        if (rc == OM_SUCCESS) {
            if (s == OM_S_OBJECT) {
                ANY_TRACE("_mp_ber_any_av_decode - OBJECT");
                OM_object sub = nullptr;
                rc = mpapi::decodeSubObject(pobj, pdecode, &any_attr->limits.root_class.oid, pattr->expand, &sub);
                if (rc == OM_SUCCESS) {
                    pattr_value->syntax = OM_S_OBJECT;
                    pattr_value->value.object.padding = 0;
                    pattr_value->value.object.object = sub;
                }
            } else if (s == 8) {
                rc = readEncoding(pdecode, pattr_value);
            } else if ((s >= 1 && s <= 7) || s == 9 || s == 10 || (s >= 18 && s <= 27) || s == 29) {
                if (s == 2 || s == 10) ANY_TRACE("_mp_ber_any_av_decode - ANY Integer (KNOWN)");
                if (s == 9) ANY_TRACE("_mp_ber_any_av_decode - ANY Real (KNOWN)");
                rc = readAs(pdecode, s, pattr_value);
            } else {
                // A definition of no readable syntax: kept as the element itself.
                rc = readEncoding(pdecode, pattr_value);
            }
        }
    } else {
        if (pattr->expand) rc = _mp_ber_id_decode(pdecode);
        if (rc == OM_SUCCESS) {
            OM_uint32 n = pdecode->id_type;
            // Tag numbers match syntaxes in the universal class alone. An application tag 2 is no
            // integer, so other classes are kept as whole elements.
            if (pdecode->id_class != 0) {
                rc = readEncoding(pdecode, pattr_value);
            } else if (n == 2) {
                bool small = pdecode->id_len <= 4;
                ANY_TRACE(small ? "_mp_ber_any_av_decode - ANY Integer" : "_mp_ber_any_av_decode - ANY Unlimited Integer");
                rc = readAs(pdecode, small ? OM_S_INTEGER : OM_S_UNLIMITED_INTEGER, pattr_value);
            } else if (n == 1 || n == 9 || n == 10 || (isString(n) && n != 8)) {
                // A null, tag 5, is not in this list. Without a definition it is kept as its
                // octets 05 00, while classSwitch returns it as a null value.
                rc = readAs(pdecode, n, pattr_value);
            } else {
                ANY_TRACE("_mp_ber_any_av_decode - ANY defined by lookup failure COMPLEX");
                rc = readEncoding(pdecode, pattr_value);
            }
        }
    }
    pdecode->imbedded = was;
    MPT_RC(LEVEL_XOM, "_mp_ber_any_av_decode", rc);
    return rc;
}

}  // extern "C"
