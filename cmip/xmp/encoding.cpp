// om_encode and om_decode: a private object to an OM_C_ENCODING object
// holding its class and its BER encoding, and back. A failing call leaves no
// new object behind.
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace {

const OM_uint8 kBer[IMP_BER_RULES_LEN] = {0x51, 0x01};

// Hands the code back unchanged, so a caller can trace a failure and return it in one statement.
OM_return_code failed(const char* name, OM_return_code rc) {
    MPT(LEVEL_XOM, DEBUG_ERROR, name, 1, DT_OM_RETURN, rc, 0, 0, 0, 0);
    return rc;
}

bool isEncodingClass(const IMP_OBJECT* o) {
    const OM_string& c = o->ext_desc.value.string;
    // The length is compared first, so memcmp never reads past a shorter identifier.
    return c.length == 6 && memcmp(c.elements, IMP_D_OM_C_ENCODING, 6) == 0;
}

// Drops the presence flag: callers get the slot even when the attribute is absent, which is what
// filling a new object needs.
OM_return_code slotOfType(IMP_OBJECT* o, OM_type type, OM_uint32* pindex, void** pslot) {
    OM_uint32 present = 0;
    return _mp_type_query(o, type, pindex, &present, pslot);
}

}  // namespace

extern "C" {

// Fills an encoding object the caller has already made. On failure the class may already be set in
// it, so the caller must discard the object.
OM_return_code _mp_internal_encode_ber(IMP_OBJECT* pobj, IMP_OBJECT* peobj) {
    OM_uint32 index = 0;
    void* slot = nullptr;
    OM_return_code rc = slotOfType(peobj, OM_OBJECT_CLASS, &index, &slot);
    if (rc != OM_SUCCESS) return rc;
    rc = _mp_om_str_cpy(&pobj->ext_desc.value.string, static_cast<OM_string*>(slot));
    if (rc != OM_SUCCESS) return rc;
    // Marked at once, because deletion frees only present attributes: if encoding fails later, the
    // copied identifier would otherwise be lost.
    _mp_attr_set_present(peobj, index, OM_TRUE);

    IMP_ENCODE enc;
    rc = _mp_encode_buffer_init(&enc, 0, OM_FALSE);
    if (rc != OM_SUCCESS) return rc;
    rc = _mp_ber_obj_encode(pobj, &enc, OM_TRUE);
    if (rc == OM_SUCCESS) rc = slotOfType(peobj, OM_OBJECT_ENCODING, &index, &slot);
    if (rc == OM_SUCCESS) rc = _mp_encode_buffer_take(&enc, static_cast<OM_string*>(slot));
    if (rc == OM_SUCCESS) _mp_attr_set_present(peobj, index, OM_TRUE);
    // Reached on success and failure alike once the buffer has been initialised.
    _mp_encode_buffer_free(&enc);
    return rc;
}

// The class attribute decides what is built, and the encoding then fills it. An encoding of length
// zero skips both decoding and validation and gives an object with no attributes set.
OM_return_code _mp_internal_decode_ber(IMP_OBJECT* pobj, IMP_OBJECT** pporig) {
    *pporig = nullptr;
    OM_uint32 index = 0;
    void* slot = nullptr;
    OM_return_code rc = slotOfType(pobj, OM_OBJECT_CLASS, &index, &slot);
    if (rc != OM_SUCCESS) return rc;
    IMP_OBJECT* orig = nullptr;
    // Made without defaults, so that it holds just what the encoding carries, and with the
    // top-level mark, so that the application can delete it.
    rc = _mp_internal_create(static_cast<const OM_object_identifier*>(slot), OM_FALSE, _mp_obj_ws(pobj), &orig,
                             OM_FALSE, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    rc = slotOfType(pobj, OM_OBJECT_ENCODING, &index, &slot);
    if (rc == OM_SUCCESS) {
        const OM_string* octets = static_cast<const OM_string*>(slot);
        OM_uint32 length = _mp_om_str_len(octets);
        if (length != 0) {
            IMP_DECODE dec;
            rc = _mp_decode_buffer_init(static_cast<const OM_uint8*>(octets->elements), length, &dec, OM_FALSE);
            if (rc == OM_SUCCESS) {
                rc = _mp_ber_obj_decode(&dec, orig, OM_TRUE);
                // The encoding holds one value: nothing may follow it.
                if (rc == OM_SUCCESS) {
                    // The probe reads from a copy of the decoder state, leaving the original as it
                    // was for the release below. OM_FUNCTION_DECLINED is taken as the end of the
                    // input; another result means octets are left. A 10-octet value in a 12-octet
                    // string is therefore rejected.
                    IMP_DECODE rest = dec;
                    OM_return_code more = _mp_ber_id_decode(&rest);
                    if (more != OM_FUNCTION_DECLINED) rc = OM_ENCODING_INVALID;
                }
                _mp_decode_buffer_free(&dec);
            }
            // Well-formed octets are not enough: the decoded object must also pass validation.
            if (rc == OM_SUCCESS && !_mp_obj_validate(orig)) rc = OM_ENCODING_INVALID;
        }
    }
    if (rc != OM_SUCCESS) {
        // Also releases the values decoded before the failure.
        _mp_internal_delete(orig, OM_TRUE);
        return rc;
    }
    *pporig = orig;
    return OM_SUCCESS;
}

// The checks run from the object to the rules, and the first that fails decides the code returned.
// The output handle is written only on success.
OM_return_code _mp_encode(OM_private_object original, OM_object_identifier rules, OM_private_object* encoding) {
    MPT_ENTRY(LEVEL_XOM, "om_encode");
    IMP_OBJECT* o = nullptr;
    OM_return_code rc = mpapi::privateObj(original, &o);
    if (rc != OM_SUCCESS) return failed("om_encode", rc);
    if (!encoding) return failed("om_encode", OM_POINTER_INVALID);
    if (!_mp_obj_validate(o)) return failed("om_encode", OM_FUNCTION_DECLINED);
    if (!(mpapi::concrete(o)->public_mask & IMP_OM_ENCODE)) return failed("om_encode", OM_FUNCTION_DECLINED);
    // Length and pointer are tested before the bytes, so memcmp gets a non-null string of the
    // right size.
    if (rules.length != IMP_BER_RULES_LEN || !rules.elements || memcmp(rules.elements, kBer, IMP_BER_RULES_LEN) != 0)
        return failed("om_encode", OM_NO_SUCH_RULES);
    IMP_OBJECT* e = nullptr;
    OM_object_identifier cls{6, const_cast<OM_uint8*>(IMP_D_OM_C_ENCODING)};
    // The result shares the original's workspace and is a top-level object, which the application
    // deletes on its own.
    rc = _mp_internal_create(&cls, OM_TRUE, _mp_obj_ws(o), &e, OM_FALSE, OM_TRUE);
    if (rc != OM_SUCCESS) return failed("om_encode", rc);
    rc = _mp_internal_encode_ber(o, e);
    if (rc != OM_SUCCESS) {
        _mp_internal_delete(e, OM_TRUE);
        return failed("om_encode", rc);
    }
    _mp_obj_validate(e);
    *encoding = mpapi::handleOf(e);
    MPT_RC(LEVEL_XOM, "om_encode", rc);
    return OM_SUCCESS;
}

OM_return_code _mp_decode(OM_private_object encoding, OM_private_object* original) {
    MPT_ENTRY(LEVEL_XOM, "om_decode");
    IMP_OBJECT* e = nullptr;
    OM_return_code rc = mpapi::privateObj(encoding, &e);
    if (rc != OM_SUCCESS) return failed("om_decode", rc);
    if (!original) return failed("om_decode", OM_POINTER_INVALID);
    // Tested before decoding, which looks for the class and encoding attributes in the object. The
    // encoding object itself is not consumed and still has to be deleted separately.
    if (!isEncodingClass(e)) return failed("om_decode", OM_NOT_AN_ENCODING);
    if (!_mp_obj_validate(e)) return failed("om_decode", OM_FUNCTION_DECLINED);
    IMP_OBJECT* o = nullptr;
    rc = _mp_internal_decode_ber(e, &o);
    if (rc != OM_SUCCESS) return failed("om_decode", rc);
    *original = mpapi::handleOf(o);
    MPT_RC(LEVEL_XOM, "om_decode", rc);
    return OM_SUCCESS;
}

}  // extern "C"
