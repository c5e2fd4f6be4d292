// The error element of a postmaster error message, written and read. The
// error object's class picks the element: a CMIS service error becomes the
// context element numbered by its problem, holding its parameter in the
// form that problem's CMIP error takes; the other CMIS error classes are
// elements of fixed numbers holding the error object itself.
//
// The classes are those of the CMIS package module, which the library
// cannot link against; it knows them by their identifiers.
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace {

const OM_uint8 kServiceError[10] = IMP_PKG_CLASS_OID(2, 2026);
const OM_uint8 kGetListError[10] = IMP_PKG_CLASS_OID(2, 2023);
const OM_uint8 kSetListError[10] = IMP_PKG_CLASS_OID(2, 2028);
const OM_uint8 kProcessingFailure[10] = IMP_PKG_CLASS_OID(2, 2049);
const OM_uint8 kActionError[10] = IMP_PKG_CLASS_OID(2, 2001);
const OM_uint8 kDeleteError[10] = IMP_PKG_CLASS_OID(2, 2032);

const OM_uint8 kObjectClass[10] = IMP_PKG_CLASS_OID(2, 2047);
const OM_uint8 kObjectInstance[10] = IMP_PKG_CLASS_OID(2, 2048);
const OM_uint8 kCmisFilter[10] = IMP_PKG_CLASS_OID(2, 2021);
const OM_uint8 kAttributeId[10] = IMP_PKG_CLASS_OID(2, 2008);
const OM_uint8 kAttribute[10] = IMP_PKG_CLASS_OID(2, 2006);
const OM_uint8 kNoSuchAction[10] = IMP_PKG_CLASS_OID(2, 2042);
const OM_uint8 kNoSuchEventType[10] = IMP_PKG_CLASS_OID(2, 2046);
const OM_uint8 kNoSuchArgument[10] = IMP_PKG_CLASS_OID(2, 2044);
const OM_uint8 kInvalidArgumentValue[10] = IMP_PKG_CLASS_OID(2, 2038);
const OM_uint8 kScope[10] = IMP_PKG_CLASS_OID(2, 2050);
const OM_uint8 kMissingAttributeValue[10] = IMP_PKG_CLASS_OID(2, 2039);
const OM_uint8 kBaseManagedObjectId[10] = IMP_PKG_CLASS_OID(2, 2011);
const OM_uint8 kComplexityLimitation[10] = IMP_PKG_CLASS_OID(2, 2030);

constexpr OM_type kProblem = 1030;
constexpr OM_type kParameter = 1027;
constexpr OM_uint32 kContextConstructed = 0xA0;

// How a parameter travels: a NULL, an object with its own identifier, an
// INTEGER, an ENUMERATED, or an object inside a SEQUENCE.
enum Rule { kNull = 0, kObject = 1, kInteger = 2, kEnumerated = 3, kWrapped = 4 };

struct ProblemForm {
    Rule rule;
    const OM_uint8* param;  // the parameter's class when it is an object
};

// By CMIP error number.
const ProblemForm kProblems[24] = {
    {kObject, kObjectClass},          {kObject, kObjectInstance},     {kNull, nullptr},
    {kEnumerated, nullptr},           {kObject, kCmisFilter},         {kObject, kAttributeId},
    {kObject, kAttribute},            {kObject, kGetListError},       {kObject, kSetListError},
    {kObject, kNoSuchAction},         {kWrapped, kProcessingFailure}, {kObject, kObjectInstance},
    {kObject, kObjectInstance},       {kObject, kNoSuchEventType},    {kObject, kNoSuchArgument},
    {kObject, kInvalidArgumentValue}, {kObject, kScope},              {kObject, kObjectInstance},
    {kObject, kMissingAttributeValue}, {kObject, kBaseManagedObjectId}, {kWrapped, kComplexityLimitation},
    {kNull, nullptr},                 {kInteger, nullptr},            {kNull, nullptr},
};

struct ErrorClass {
    const OM_uint8* cls;
    OM_uint32 number;
    Rule rule;
};

const ErrorClass kErrorClasses[] = {
    {kGetListError, 7, kObject}, {kSetListError, 8, kObject},  {kProcessingFailure, 10, kWrapped},
    {kActionError, 100, kObject}, {kDeleteError, 101, kObject},
};

bool isClass(const IMP_OBJECT* pobj, const OM_uint8* cls) {
    const OM_string& c = pobj->ext_desc.value.string;
    return c.length == 10 && memcmp(c.elements, cls, 10) == 0;
}

OM_return_code closeFrom(IMP_ENCODE* e, OM_uint32 start) { return _mp_ber_length_encode(e->next - start, e, start); }

// An object with its own identifier, or inside a SEQUENCE of its own; an
// absent object leaves the SEQUENCE empty.
OM_return_code writeObject(IMP_ENCODE* e, IMP_OBJECT* obj, Rule rule) {
    if (rule != kWrapped) return _mp_ber_obj_encode(obj, e, OM_TRUE);
    OM_return_code rc = _mp_ber_id_encode(e, 0x20, 16);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = e->next;
    if (obj) rc = _mp_ber_obj_encode(obj, e, OM_TRUE);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

OM_return_code writeNull(IMP_ENCODE* e) { return _mp_ber_vid_encode(e, 0, 5, 0); }

OM_return_code writeInteger(IMP_ENCODE* e, OM_uint32 tag, OM_sint32 v) {
    OM_return_code rc = _mp_ber_vid_encode(e, 0, tag, 5);
    OM_uint32 start = e->next;
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_encode(e, &v);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// The parameter of a service error by its problem's rule.
OM_return_code writeServiceParameter(IMP_ENCODE* e, Rule rule, const OM_descriptor* param) {
    if (!param) return rule == kWrapped ? writeObject(e, nullptr, kWrapped) : writeNull(e);
    OM_uint32 syntax = mpapi::syntaxNumber(param->syntax);
    switch (rule) {
        case kNull:
            return writeNull(e);
        case kInteger:
        case kEnumerated:
            if (syntax != OM_S_INTEGER && syntax != OM_S_ENUMERATION) return OM_WRONG_VALUE_SYNTAX;
            return writeInteger(e, rule == kInteger ? 2 : 10, param->value.integer);
        default:
            if (syntax != OM_S_OBJECT || !param->value.object.object) return OM_WRONG_VALUE_SYNTAX;
            return writeObject(e, mpapi::recordOf(param->value.object.object), rule);
    }
}

// The value slot of an attribute, and whether it is present.
OM_return_code slotOf(IMP_OBJECT* pobj, OM_type type, OM_uint32* index, bool* present, void** slot) {
    OM_uint32 p = 0;
    OM_return_code rc = _mp_type_query(pobj, type, index, &p, slot);
    *present = p != 0;
    return rc;
}

OM_return_code lookAhead(const IMP_DECODE& d, IMP_DECODE* look) {
    *look = d;
    return _mp_ber_id_decode(look);
}

// The SEQUENCE that wraps a processing failure or complexity limitation.
bool isSequence(const IMP_DECODE& d) {
    if (d.id_class == 0 && d.id_format == 0x20 && d.id_type == 16) return true;
    this_dummy_routine();
    return false;
}

OM_return_code readServiceError(IMP_DECODE* d, IMP_OBJECT* pobj, OM_uint32 type) {
    OM_uint32 pi = 0;
    bool present = false;
    void* slot = nullptr;
    OM_return_code rc = slotOf(pobj, kProblem, &pi, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    if (type >= sizeof(kProblems) / sizeof(kProblems[0])) {
        this_dummy_routine();
        return OM_WRONG_VALUE_NUMBER;
    }
    const ProblemForm& form = kProblems[type];
    *static_cast<OM_sint32*>(slot) = static_cast<OM_sint32>(type);
    _mp_attr_set_present(pobj, pi, OM_TRUE);

    // The parameter is looked for only inside the error element, and a
    // missing one is malformed. A NULL stands for no parameter whatever the
    // rule, as the encoder writes an absent one.
    const OM_uint8* end = d->pdec_data + d->id_len;
    IMP_DECODE look;
    if (lookAhead(*d, &look) != OM_SUCCESS || look.pdec_id >= end) {
        this_dummy_routine();
        return OM_NETWORK_ERROR;
    }
    if (form.rule == kWrapped) {
        *d = look;
        if (!isSequence(*d)) return OM_ENCODING_INVALID;
        end = d->pdec_data + d->id_len;
        rc = lookAhead(*d, &look);
        if (rc == OM_FUNCTION_DECLINED || (rc == OM_SUCCESS && look.pdec_id >= end)) return OM_SUCCESS;
        if (rc != OM_SUCCESS) return rc;
    } else {
        bool null = look.id_class == 0 && look.id_format == 0 && look.id_type == 5;
        if (null || form.rule == kNull) {
            if (!null || look.id_len != 0) {
                this_dummy_routine();
                return OM_NETWORK_ERROR;
            }
            *d = look;
            return OM_SUCCESS;
        }
        if (form.rule != kObject) *d = look;
    }
    OM_uint32 ai = 0;
    rc = slotOf(pobj, kParameter, &ai, &present, &slot);
    if (rc != OM_SUCCESS) return rc;
    auto* param = static_cast<OM_descriptor*>(slot);
    d->imbedded = 0;
    switch (form.rule) {
        case kInteger:
        case kEnumerated: {
            OM_sint32 v = 0;
            rc = _mp_ber_sint32_decode(d, &v);
            if (rc != OM_SUCCESS) return rc;
            param->type = kParameter;
            param->syntax = form.rule == kInteger ? OM_S_INTEGER : OM_S_ENUMERATION;
            param->value.integer = v;
            break;
        }
        default: {
            IMP_OBJECT* sub = nullptr;
            OM_object_identifier cls{10, const_cast<OM_uint8*>(form.param)};
            rc = _mp_internal_create(&cls, OM_TRUE, _mp_obj_ws(pobj), &sub, OM_FALSE, OM_FALSE);
            if (rc != OM_SUCCESS) return rc;
            rc = _mp_ber_obj_decode(d, sub, OM_TRUE);
            // The parameter must lie inside the error element.
            if (rc == OM_SUCCESS && d->pdec_data + d->id_len > end) {
                this_dummy_routine();
                rc = OM_NETWORK_ERROR;
            }
            if (rc != OM_SUCCESS) {
                _mp_internal_delete(sub, OM_TRUE);
                return rc;
            }
            param->type = kParameter;
            param->syntax = OM_S_OBJECT;
            param->value.object.padding = 0;
            param->value.object.object = mpapi::handleOf(sub);
            break;
        }
    }
    _mp_attr_set_present(pobj, ai, OM_TRUE);
    return OM_SUCCESS;
}

}  // namespace

extern "C" {

OM_return_code _mp_ber_error_encode(IMP_OBJECT* pobj, IMP_ENCODE* pencode) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_error_encode");
    OM_uint32 number = 0;
    Rule rule = kNull;
    const OM_descriptor* param = nullptr;
    bool service = isClass(pobj, kServiceError);
    OM_return_code rc = OM_NO_SUCH_CLASS;
    if (service) {
        OM_uint32 index = 0;
        bool present = false;
        void* slot = nullptr;
        rc = slotOf(pobj, kProblem, &index, &present, &slot);
        // A problem is mandatory; without one there is no element to write.
        if (rc == OM_SUCCESS && (!present || static_cast<OM_uint32>(*static_cast<OM_sint32*>(slot)) > 23))
            rc = OM_WRONG_VALUE_NUMBER;
        if (rc == OM_SUCCESS) {
            number = static_cast<OM_uint32>(*static_cast<OM_sint32*>(slot));
            rule = kProblems[number].rule;
            rc = slotOf(pobj, kParameter, &index, &present, &slot);
            if (rc == OM_SUCCESS && present) param = static_cast<const OM_descriptor*>(slot);
        }
    } else {
        for (const ErrorClass& c : kErrorClasses)
            if (isClass(pobj, c.cls)) {
                number = c.number;
                rule = c.rule;
                rc = OM_SUCCESS;
            }
    }
    if (rc != OM_SUCCESS) {
        MPT_RC(LEVEL_XOM, "_mp_ber_error_encode", rc);
        return rc;
    }
    rc = _mp_ber_id_encode(pencode, kContextConstructed, number);
    if (rc == OM_SUCCESS) {
        OM_uint32 start = pencode->next;
        OM_sint32 was_imbedded = pencode->imbedded;
        pencode->imbedded = 0;
        rc = service ? writeServiceParameter(pencode, rule, param) : writeObject(pencode, pobj, rule);
        pencode->imbedded = was_imbedded;
        if (rc == OM_SUCCESS) rc = closeFrom(pencode, start);
    }
    MPT_RC(LEVEL_XOM, "_mp_ber_error_encode", rc);
    return rc;
}

OM_return_code _mp_ber_error_decode(IMP_DECODE* pdecode, IMP_OBJECT* pobj, OM_uint32 type) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_error_decode");
    OM_return_code rc;
    if (isClass(pobj, kServiceError)) {
        rc = readServiceError(pdecode, pobj, type);
    } else {
        rc = OM_SUCCESS;
        if (isClass(pobj, kProcessingFailure)) {
            rc = _mp_ber_id_decode(pdecode);
            if (rc == OM_SUCCESS && !isSequence(*pdecode)) rc = OM_ENCODING_INVALID;
        }
        if (rc == OM_SUCCESS) rc = _mp_ber_obj_decode(pdecode, pobj, OM_TRUE);
    }
    MPT_RC(LEVEL_XOM, "_mp_ber_error_decode", rc);
    return rc;
}

}  // extern "C"
