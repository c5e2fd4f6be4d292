// Attribute values into the postmaster's presentation records: the typed
// forms of the LQN CMOT system identifier and object syntax, and every other
// value as an encoded ANY made by the postmaster-form BER writers.
//
// Records that refer to octets by address refer to the object's own storage;
// an encoded ANY is copied into the request's memory chain.
#include <cstdio>

#include "mpapi_int.h"
#include "xmp_ber.h"
#include "xmp_pei_pack.h"

namespace {

#define PACK_TRACE(kind, name) MPT(LEVEL_UTIL, (kind), (name), 0, 0, 0, 0, 0, 0, 0)

static_assert(sizeof(IMP_PEI_OID) == sizeof(objid), "the arc form of the library and of the records agree");

bool sameClass(OM_object h, const OM_object_identifier& c) { return _mp_oid_match(&h->value.string, &c); }

const OM_string& str(const void* slot) { return *static_cast<const OM_string*>(slot); }

OM_return_code packOid(const void* slot, objid* out) {
    return _mp_oid_pack(static_cast<const OM_object_identifier*>(slot), reinterpret_cast<IMP_PEI_OID*>(out));
}

// A four-octet field takes at most four octets.
OM_return_code copyFour(const OM_string& s, octstgN<4>* out) {
    if (s.length > 4) return OM_WRONG_VALUE_LENGTH;
    out->length = static_cast<int16_t>(s.length);
    memcpy(out->value, s.elements, s.length);
    return OM_SUCCESS;
}

octstgv byAddress(const OM_string& s) {
    return octstgv{static_cast<int32_t>(s.length), static_cast<unsigned char*>(s.elements)};
}

// The first present attribute of a typed LQN choice, or 0.
OM_type firstPresent(IMP_OBJECT* o, void** pslot) {
    OM_uint32 i = 0, present = 1;
    return _mp_index_query(o, &i, &present, pslot);
}

OM_return_code packCmot(IMP_OBJECT* o, PEIAttributeValue* pav) {
    pav->t = IMP_AV_CMOTSYSID;
    void* slot = nullptr;
    OM_type t = firstPresent(o, &slot);
    PEICmotSysId& c = pav->v.cmotSysId;
    switch (t) {
        case 21083: c.t = 0x4000; c.v.arbitrary = byAddress(str(slot)); return OM_SUCCESS;
        case 21086: c.t = 0x4001; c.v.proxyIndex = static_cast<int16_t>(*static_cast<OM_sint32*>(slot)); return OM_SUCCESS;
        case 21089: c.t = 0x4002; return copyFour(str(slot), &c.v.inetAddr);
        case 21092: c.t = 0x4003; c.v.domainName = byAddress(str(slot)); return OM_SUCCESS;
        case 21095: c.t = 0x4004; c.v.mac802Addr = byAddress(str(slot)); return OM_SUCCESS;
        case 21098: c.t = 0x4005; c.v.x121Addr = byAddress(str(slot)); return OM_SUCCESS;
        case 21101: c.t = 0x4006; c.v.nsap = byAddress(str(slot)); return OM_SUCCESS;
        case 21104: c.t = 0x4007; c.v.netbiosName = byAddress(str(slot)); return OM_SUCCESS;
        case 21107: c.t = 0x4008; c.v.snaName = byAddress(str(slot)); return OM_SUCCESS;
        case 21110: c.t = 0x4009; return packOid(slot, &c.v.adminId);
        default: return OM_SUCCESS;
    }
}

OM_return_code packObjectSyntax(IMP_OBJECT* o, PEIAttributeValue* pav) {
    void* slot = nullptr;
    OM_type t = firstPresent(o, &slot);
    switch (t) {
        case 21142: pav->t = IMP_AV_SNUMBER; pav->v.snumber = *static_cast<OM_sint32*>(slot); return OM_SUCCESS;
        case 21145: pav->t = IMP_AV_SSTRING; pav->v.sstring = byAddress(str(slot)); return OM_SUCCESS;
        case 21148: pav->t = IMP_AV_OBJECT; return packOid(slot, &pav->v.object);
        case 21151: pav->t = IMP_AV_SEMPTY; return OM_SUCCESS;
        case 21154: pav->t = IMP_AV_INTERNET; return copyFour(str(slot), &pav->v.internet);
        case 21157: pav->t = IMP_AV_COUNTER; pav->v.counter = *static_cast<OM_uint32*>(slot); return OM_SUCCESS;
        case 21160: pav->t = IMP_AV_GAUGE; pav->v.gauge = *static_cast<OM_uint32*>(slot); return OM_SUCCESS;
        case 21163: pav->t = IMP_AV_TICKS; pav->v.ticks = *static_cast<OM_uint32*>(slot); return OM_SUCCESS;
        case 21083: {
            // An ANY attribute here: only a string has a record.
            const auto* d = static_cast<const OM_descriptor*>(slot);
            if (!_mp_is_string_syntax(mpapi::syntaxNumber(d->syntax))) return OM_WRONG_VALUE_MAKEUP;
            pav->t = IMP_AV_ARBITRARY;
            pav->v.arbitrary = byAddress(d->value.string);
            return OM_SUCCESS;
        }
        default: return OM_SUCCESS;
    }
}

// One value by its syntax; inside a sub-object UTC time is written and
// descriptor strings, encodings and generalised times are not.
OM_return_code packOne(OM_uint32 syntax, const void* value, IMP_ENCODE* e, bool inside) {
    if (syntax & ~OM_S_SYNTAX) return OM_FUNCTION_DECLINED;
    OM_return_code rc = OM_SUCCESS;
    auto open = [&](OM_uint32 tag) { return _mp_ber_id_encode(e, 0, tag); };
    switch (syntax) {
        case OM_S_BOOLEAN:
            if ((rc = open(1)) == OM_SUCCESS) rc = _mp_ber_boolean_encode(e, static_cast<const OM_boolean*>(value));
            return rc;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION:
            if ((rc = open(syntax)) == OM_SUCCESS) rc = _mp_ber_sint32_encode(e, static_cast<const OM_sint32*>(value));
            return rc;
        case OM_S_UNLIMITED_INTEGER:
            if ((rc = open(2)) == OM_SUCCESS) rc = _mp_ber_unlimited_integer_encode(e, str(value));
            return rc;
        case OM_S_NULL:
            if ((rc = open(5)) == OM_SUCCESS) rc = _mp_ber_length_encode(0, e, e->next);
            return rc;
        case OM_S_REAL:
            if ((rc = open(9)) == OM_SUCCESS) rc = _mp_ber_real_encode(e, static_cast<const double*>(value));
            return rc;
        case OM_S_OBJECT: {
            OM_object h = *static_cast<const OM_object*>(value);
            if (!h) return OM_POINTER_INVALID;
            IMP_OBJECT* o = mpapi::recordOf(h);
            const IMP_CONCRETE_DATA* cd = mpapi::concrete(o);
            return cd && cd->class_type == IMP_CLASS_CHOICE ? _mp_attr_value_pack_choice(o, e, nullptr)
                                                             : _mp_attr_value_pack_sequence(o, e, nullptr);
        }
        default:
            break;
    }
    bool allowed = syntax == 3 || syntax == 4 || syntax == 6 || (syntax >= 18 && syntax <= 22) ||
                   (syntax >= 25 && syntax <= 27) || (inside ? syntax == 23 : (syntax == 8 || syntax == 24));
    if (!allowed) return OM_FUNCTION_DECLINED;
    if ((rc = open(syntax)) == OM_SUCCESS) rc = _mp_ber_oid_encode(e, str(value), 1);
    return rc;
}

OM_return_code packMembers(IMP_OBJECT* o, IMP_ENCODE* e) {
    OM_uint32 i = 0, present = 1;
    void* slot = nullptr;
    OM_uint32 count = 0;
    OM_return_code rc = OM_SUCCESS;
    while (rc == OM_SUCCESS && _mp_index_query(o, &i, &present, &slot) != OM_NO_MORE_TYPES) {
        present = 1;
        count++;
        const IMP_ATTRIBUTE* a = _mp_obj_attr(o, i);
        // A value list is no single value: such an attribute is refused.
        if (mpapi::isMulti(a)) return OM_FUNCTION_DECLINED;
        OM_uint32 ts = mpapi::tableSyntax(a);
        if (ts == 0)
            rc = _mp_attr_value_any_pack(static_cast<const OM_descriptor*>(slot), e, nullptr);
        else
            rc = packOne(ts, slot, e, true);
    }
    if (rc == OM_SUCCESS && count == 0) rc = OM_FUNCTION_DECLINED;
    return rc;
}

}  // namespace

namespace mpapi {

OM_return_code attributeValuePack(void** ppmem, const OM_descriptor* pdesc, PEIAttributeValue* pav) {
    PACK_TRACE(DEBUG_ENTRY, "_mp_attribute_value_pack");
    if (mpapi::syntaxNumber(pdesc->syntax) == OM_S_OBJECT && pdesc->value.object.object) {
        OM_object h = pdesc->value.object.object;
        if (sameClass(h, C_LQN_CMOT_SYSTEM_ID)) return packCmot(mpapi::recordOf(h), pav);
        if (sameClass(h, C_LQN_OBJECT_SYNTAX)) return packObjectSyntax(mpapi::recordOf(h), pav);
    }
    IMP_ENCODE e;
    OM_return_code rc = _mp_encode_buffer_init(&e, 0, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    pav->t = IMP_AV_AV;
    rc = _mp_attr_value_any_pack(pdesc, &e, pav);
    if (rc == OM_SUCCESS) {
        auto* copy = static_cast<unsigned char*>(_mp_malloc_list(ppmem, static_cast<size_t>(e.next) + 1, OM_TRUE));
        if (!copy) {
            rc = OM_MEMORY_INSUFFICIENT;
        } else {
            memcpy(copy, e.penc_start, e.next);
            pav->v.av = any_type{static_cast<int32_t>(e.next), copy, 1};
        }
    }
    _mp_encode_buffer_free(&e);
    MPT_RC(LEVEL_UTIL, "_mp_attribute_value_pack", rc);
    return rc;
}

OM_return_code anyValuePack(void** ppmem, const OM_descriptor* pdesc, any_type* pav) {
    PEIAttributeValue v{};
    OM_return_code rc = attributeValuePack(ppmem, pdesc, &v);
    if (rc != OM_SUCCESS) return rc;
    // The typed forms have no encoding of their own here: such values go
    // as the encoding of their object.
    if (v.t == IMP_AV_AV) {
        *pav = v.v.av;
        return OM_SUCCESS;
    }
    IMP_ENCODE e;
    rc = _mp_encode_buffer_init(&e, 0, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    rc = _mp_attr_value_any_pack(pdesc, &e, nullptr);
    if (rc == OM_SUCCESS) {
        auto* copy = static_cast<unsigned char*>(_mp_malloc_list(ppmem, static_cast<size_t>(e.next) + 1, OM_TRUE));
        if (!copy)
            rc = OM_MEMORY_INSUFFICIENT;
        else {
            memcpy(copy, e.penc_start, e.next);
            *pav = any_type{static_cast<int32_t>(e.next), copy, 1};
        }
    }
    _mp_encode_buffer_free(&e);
    return rc;
}

}  // namespace mpapi

extern "C" {

OM_return_code _mp_attr_value_any_pack(const OM_descriptor* pdesc, IMP_ENCODE* pencode, PEIAttributeValue*) {
    OM_uint32 s = pdesc->syntax;
    if (s & ~(OM_S_SYNTAX | OM_S_PRIVATE | OM_S_SERVICE_GENERATED | OM_S_LOCAL_STRING)) return OM_FUNCTION_DECLINED;
    s &= OM_S_SYNTAX;
    const void* value = s == OM_S_OBJECT ? static_cast<const void*>(&pdesc->value.object.object)
                                         : static_cast<const void*>(&pdesc->value);
    return packOne(s, value, pencode, false);
}

OM_return_code _mp_attr_value_pack_choice(IMP_OBJECT* pobj, IMP_ENCODE* pencode, PEIAttributeValue*) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    if (!cd || cd->class_type != IMP_CLASS_CHOICE) return OM_FUNCTION_DECLINED;
    return packMembers(pobj, pencode);
}

OM_return_code _mp_attr_value_pack_sequence(IMP_OBJECT* pobj, IMP_ENCODE* pencode, PEIAttributeValue*) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    if (!cd || cd->class_type != IMP_CLASS_SEQUENCE) return OM_FUNCTION_DECLINED;
    // A SEQUENCE, which every reader takes as one.
    OM_return_code rc = _mp_ber_id_encode(pencode, 0x20, 16);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = pencode->next;
    rc = packMembers(pobj, pencode);
    if (rc == OM_SUCCESS) rc = _mp_ber_length_encode(pencode->next - start, pencode, start);
    return rc;
}

OM_return_code _mp_attribute_value_mem_pack(const OM_descriptor* pdesc, OM_sint32, PEIAttributeValue* pav,
                                            void** ppmem) {
    PACK_TRACE(DEBUG_ENTRY, "_mp_attribute_value_mem_pack");
    if (!pdesc || !pav || !ppmem) return OM_POINTER_INVALID;
    OM_return_code rc = OM_SUCCESS;
    // The whole syntax word: a value carrying flag bits has no typed form.
    switch (pdesc->syntax) {
        case OM_S_BOOLEAN:
            pav->t = IMP_AV_WYCKSMI;
            pav->v.wycksmi.t = 1;
            pav->v.wycksmi.v.boolean = static_cast<uint8_t>(pdesc->value.boolean & 0xFF);
            break;
        case OM_S_INTEGER:
            pav->t = IMP_AV_WYCKSMI;
            pav->v.wycksmi.t = 0x4002;
            pav->v.wycksmi.v.int32 = pdesc->value.integer;
            break;
        case OM_S_ENUMERATION:
            pav->t = IMP_AV_WYCKSMI;
            pav->v.wycksmi.t = 0x4003;
            pav->v.wycksmi.v.int16 = static_cast<int16_t>(pdesc->value.enumeration & 0xFFFF);
            break;
        case OM_S_REAL:
            pav->t = IMP_AV_WYCKSMI;
            pav->v.wycksmi.t = 9;
            pav->v.wycksmi.v.real = pdesc->value.real;
            break;
        case OM_S_BIT_STRING: case OM_S_OCTET_STRING: case OM_S_OBJECT_IDENTIFIER_STRING:
        case OM_S_NUMERIC_STRING: case OM_S_PRINTABLE_STRING: case OM_S_TELETEX_STRING:
        case OM_S_VIDEOTEX_STRING: case OM_S_IA5_STRING: case OM_S_GRAPHIC_STRING: case OM_S_VISIBLE_STRING:
        case OM_S_GENERAL_STRING: case OM_S_UNLIMITED_INTEGER: {
            OM_string_length n = _mp_om_str_len(&pdesc->value.string);
            if (n > 0x7FFFFFFE) {
                rc = OM_WRONG_VALUE_LENGTH;
                break;
            }
            // Zero-filled, so the copy is followed by a zero octet as the
            // library's own strings are.
            auto* copy = static_cast<unsigned char*>(_mp_malloc_list(ppmem, static_cast<size_t>(n) + 1, OM_TRUE));
            if (!copy) {
                rc = OM_MEMORY_INSUFFICIENT;
                break;
            }
            if (n) memcpy(copy, pdesc->value.string.elements, n);
            pav->t = IMP_AV_SSTRING;
            pav->v.sstring = octstgv{static_cast<int32_t>(n), copy};
            break;
        }
        default: rc = OM_WRONG_VALUE_SYNTAX;
    }
    MPT_RC(LEVEL_UTIL, "_mp_attribute_value_mem_pack", rc);
    return rc;
}

MP_status _mp_attribute_value_unpack(const PEIAttributeValue* pav, OM_sint32* ptype, OM_descriptor* pdesc) {
    *ptype = pav->t;
    pdesc->type = 1024;  // MP_NAMING_ATTRIBUTE_VALUE
    auto copyOf = [&](const void* p, size_t n) -> MP_status {
        auto* c = static_cast<char*>(_mp_malloc(n + 1, OM_TRUE));
        if (!c) return MP_INSUFFICIENT_RESOURCES;
        if (n) memcpy(c, p, n);
        pdesc->syntax = OM_S_OCTET_STRING;
        pdesc->value.string = OM_string{static_cast<OM_uint32>(n), c};
        return MP_SUCCESS;
    };
    // What arrived goes to the trace, never to the application's output.
    MPT(LEVEL_UTIL, DEBUG_PROCESS, "_mp_attribute_value_unpack", 1, DT_INT_HEX, pav->t, 0, 0, 0, 0);
    switch (pav->t) {
        case IMP_AV_SSTRING:
            if (pav->v.sstring.length < 0) return MP_INSUFFICIENT_RESOURCES;
            return copyOf(pav->v.sstring.value, static_cast<size_t>(pav->v.sstring.length));
        case IMP_AV_INTERNET:
            if (pav->v.internet.length < 0 || pav->v.internet.length > 4) return MP_INSUFFICIENT_RESOURCES;
            return copyOf(pav->v.internet.value, static_cast<size_t>(pav->v.internet.length));
        case IMP_AV_COUNTER:
            pdesc->syntax = OM_S_INTEGER;
            pdesc->value.integer = static_cast<OM_sint32>(pav->v.counter);
            return MP_SUCCESS;
        case IMP_AV_WYCKSMI:
            switch (pav->v.wycksmi.t) {
                case 1:
                    pdesc->syntax = OM_S_BOOLEAN;
                    pdesc->value.boolean = pav->v.wycksmi.v.boolean;
                    return MP_SUCCESS;
                case 0x4002:
                    pdesc->syntax = OM_S_INTEGER;
                    pdesc->value.integer = pav->v.wycksmi.v.int32;
                    return MP_SUCCESS;
                case 0x4003:
                    pdesc->syntax = OM_S_ENUMERATION;
                    pdesc->value.enumeration = pav->v.wycksmi.v.int16;
                    return MP_SUCCESS;
                case 3: case 9: case 23: case 24: case 0x4000: case 0x4001:
                    return MP_SUCCESS;
                default:
                    MPT(LEVEL_UTIL, DEBUG_ERROR, "illegal wycksmi type", 1, DT_INT_DEC, pav->v.wycksmi.t, 0, 0, 0, 0);
                    return MP_INSUFFICIENT_RESOURCES;
            }
        case IMP_AV_SNUMBER: case IMP_AV_SEMPTY: case IMP_AV_OBJECT: case IMP_AV_GAUGE: case IMP_AV_TICKS:
        case IMP_AV_ARBITRARY: case IMP_AV_AV: case IMP_AV_CMOTSYSID:
            return MP_SUCCESS;
        default:
            MPT(LEVEL_UTIL, DEBUG_ERROR, "illegal av type", 1, DT_INT_DEC, pav->t, 0, 0, 0, 0);
            return MP_INSUFFICIENT_RESOURCES;
    }
}

MP_status _mp_any_value_unpack(const any_type* pav, OM_descriptor* pdesc) {
    if (pav->len < 0) return MP_INSUFFICIENT_RESOURCES;
    size_t n = static_cast<size_t>(pav->len);
    void* c = _mp_malloc(n ? n : 1, OM_FALSE);
    if (!c) return MP_INSUFFICIENT_RESOURCES;
    if (n) memcpy(c, pav->ptr, n);
    pdesc->type = 2008;  // MP_ACTION_REPLY_INFO
    pdesc->syntax = OM_S_OCTET_STRING;
    pdesc->value.string = OM_string{static_cast<OM_uint32>(n), c};
    return MP_SUCCESS;
}

}  // extern "C"
