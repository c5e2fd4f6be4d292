// The CMIS package's checks: the rules between attributes that a table
// cannot state (service errors and their parameters, attribute errors,
// modifications), the verify routines of single values being put, and the
// service error's init method.
#include <ctime>
#include <initializer_list>

#include "cmis_int.h"

using namespace cmispkg;

namespace {

// Trace level of the verify routines. It goes to enter and leave alike, in place of their default
// LEVEL_OBJ.
constexpr OM_uint32 kVerifyLevel = 0x10;

// What a CMIS service error's parameter must be for each problem.
enum class Needs { Nothing, Class, OptionalClass, Syntax };
// One row states what the parameter has to be. The field that needs does not call for is null or 0
// and is not looked at.
struct ParameterRule {
    Needs needs;
    const OM_uint8* cls;  // for Class and OptionalClass
    OM_uint32 syntax;     // for Syntax
};
// Indexed directly by the problem number, so the order of the rows matters: problem 5 is the sixth
// row and asks for an attribute id. A change in the number of rows must go with the range test in
// _cmis_service_error_validation.
const ParameterRule kRules[24] = {
    {Needs::Class, IMP_D_MP_C_OBJECT_CLASS, 0},               // noSuchObjectClass
    {Needs::Class, IMP_D_MP_C_OBJECT_INSTANCE, 0},            // noSuchObjectInstance
    {Needs::Nothing, nullptr, 0},                             // accessDenied
    {Needs::Syntax, nullptr, OM_S_ENUMERATION},               // syncNotSupported
    {Needs::Class, IMP_D_MP_C_CMIS_FILTER, 0},                // invalidFilter
    {Needs::Class, IMP_D_MP_C_ATTRIBUTE_ID, 0},               // noSuchAttribute
    {Needs::Class, IMP_D_MP_C_ATTRIBUTE, 0},                  // invalidAttributeValue
    {Needs::Class, IMP_D_MP_C_CMIS_GET_LIST_ERROR, 0},        // getListError
    {Needs::Class, IMP_D_MP_C_CMIS_SET_LIST_ERROR, 0},        // setListError
    {Needs::Class, IMP_D_MP_C_NO_SUCH_ACTION, 0},             // noSuchAction
    {Needs::OptionalClass, IMP_D_MP_C_PROCESSING_FAILURE, 0},  // processingFailure
    {Needs::Class, IMP_D_MP_C_OBJECT_INSTANCE, 0},            // duplicateManagedObjectInstance
    {Needs::Class, IMP_D_MP_C_OBJECT_INSTANCE, 0},            // noSuchReferenceObject
    {Needs::Class, IMP_D_MP_C_NO_SUCH_EVENT_TYPE, 0},         // noSuchEventType
    {Needs::Class, IMP_D_MP_C_NO_SUCH_ARGUMENT, 0},           // noSuchArgument
    {Needs::Class, IMP_D_MP_C_INVALID_ARGUMENT_VALUE, 0},     // invalidArgumentValue
    {Needs::Class, IMP_D_MP_C_SCOPE, 0},                      // invalidScope
    {Needs::Class, IMP_D_MP_C_OBJECT_INSTANCE, 0},            // invalidObjectInstance
    {Needs::Class, IMP_D_MP_C_MISSING_ATTRIBUTE_VALUE, 0},    // missingAttributeValue
    {Needs::Class, IMP_D_MP_C_BASE_MANAGED_OBJECT_ID, 0},     // classInstanceConflict
    {Needs::OptionalClass, IMP_D_MP_C_COMPLEXITY_LIMITATION, 0},  // complexityLimitation
    {Needs::Nothing, nullptr, 0},                             // mistypedOperation
    {Needs::Syntax, nullptr, OM_S_INTEGER},                   // noSuchInvokeId
    {Needs::Nothing, nullptr, 0},                             // operationCancelled
};

// A parameter of exactly the class given: a subclass does not do.
bool ofClass(const OM_descriptor& d, const OM_uint8* cls) {
    // The mask drops the flag bits that may accompany a syntax, so they do not affect the
    // comparison. The handle is tested before recordOf uses it.
    if ((d.syntax & OM_S_SYNTAX) != OM_S_OBJECT || !d.value.object.object) return false;
    IMP_OBJECT* o = recordOf(d.value.object.object);
    if (!o->pri.pce) return false;
    // The class identifier is the first 10 octets of the array, although the arrays are declared
    // with 11.
    const OM_object_identifier want{10, const_cast<OM_uint8*>(cls)};
    return _mp_oid_match(&o->pri.pce->subclass, &want) != OM_FALSE;
}

// The enumeration being put, checked against the statuses allowed.
OM_return_code statusVerify(const char* name, IMP_PUTSTRUCT* p, std::initializer_list<OM_sint32> allowed) {
    enter(name, kVerifyLevel);
    // With no value being put there is nothing to judge, so the answer is success and not an
    // error.
    if (!p || !p->psext) return leave(name, OM_SUCCESS, kVerifyLevel);
    OM_sint32 v = p->psext->value.enumeration;
    for (OM_sint32 a : allowed)
        if (a == v) return leave(name, OM_SUCCESS, kVerifyLevel);
    // The syntax was not at fault, only the number, and the return code tells the caller so.
    return leave(name, OM_WRONG_VALUE_NUMBER, kVerifyLevel);
}

}  // namespace

namespace a_err_i {
// The numbers are the problem numbers that index kRules: 9 is noSuchAction there too.
OM_return_code _error_status_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT* pput_struct) {
    // accessDenied, noSuchAction, noSuchArgument, invalidArgumentValue
    return statusVerify("_error_status_verify", pput_struct, {2, 9, 14, 15});
}
}  // namespace a_err_i
namespace aid_err {
// Shares its name with the routines of the other two error classes, and the namespace keeps them
// apart. Each class allows a list of its own: 6 is refused here but accepted in attr_err.
OM_return_code _error_status_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT* pput_struct) {
    // accessDenied, noSuchAttribute
    return statusVerify("_error_status_verify", pput_struct, {2, 5});
}
}  // namespace aid_err
namespace attr_err {
// 24 and 25 lie beyond the rows of kRules. They are statuses of a single attribute and would be
// refused as the problem of a whole service error.
OM_return_code _error_status_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT* pput_struct) {
    // accessDenied, noSuchAttribute, invalidAttributeValue, invalidOperation, invalidOperator
    return statusVerify("_error_status_verify", pput_struct, {2, 5, 6, 24, 25});
}
}  // namespace attr_err

extern "C" {

// Stamps the object with the current time in a hidden attribute. A class without that attribute is
// left alone, and the routine reports success either way.
OM_return_code _cmis_service_error_init(IMP_OBJECT* pobj) {
    enter("_cmis_service_error_init");
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(pobj, IMP_ERR_TIME, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<time_t*>(slot) = time(nullptr);
        // The time was written straight into the slot, which does not mark the attribute as
        // present, so that has to be done separately.
        _mp_attr_set_present(pobj, index, OM_TRUE);
    }
    return leave("_cmis_service_error_init", OM_SUCCESS);
}

OM_boolean _cmis_service_error_validation(IMP_OBJECT* pobj) {
    enter("_cmis_service_error_validation");
    // An object already marked as validated is not examined again.
    if (validated(pobj)) return answer("_cmis_service_error_validation", OM_TRUE);
    Attr problem = query(pobj, MP_PROBLEM), param = query(pobj, MP_PARAMETER);
    // A missing problem becomes -1 and fails the range test below, which also keeps p within
    // kRules.
    OM_sint32 p = problem.present ? int32(problem) : -1;
    if (p < 0 || p > 23) return answer("_cmis_service_error_validation", OM_FALSE);
    const ParameterRule& rule = kRules[p];
    // Null stands for an absent parameter, so the rules below need to test one pointer only. With
    // problem 22 an integer parameter passes, and a missing one or an object fails.
    const auto* d = param.present ? static_cast<const OM_descriptor*>(param.slot) : nullptr;
    bool valid = false;
    switch (rule.needs) {
        case Needs::Nothing: valid = !d; break;
        case Needs::Class: valid = d && ofClass(*d, rule.cls); break;
        // Leaving the parameter out is allowed, but one that is given must still be of the right
        // class.
        case Needs::OptionalClass: valid = !d || ofClass(*d, rule.cls); break;
        case Needs::Syntax: valid = d && (d->syntax & OM_S_SYNTAX) == rule.syntax; break;
    }
    return answer("_cmis_service_error_validation", valid ? OM_TRUE : OM_FALSE);
}

OM_boolean _cmis_attribute_error_validation(IMP_OBJECT* pobj) {
    enter("_cmis_attribute_error_validation");
    if (validated(pobj)) return answer("_cmis_attribute_error_validation", OM_TRUE);
    Attr status = query(pobj, MP_ERROR_STATUS), op = query(pobj, MP_MODIFY_OPERATOR),
         value = query(pobj, MP_ATTRIBUTE_VALUE);
    bool valid = true;
    // Without an operator any status is accepted here. With one, status 24, operator 3 and no
    // value is valid, while status 5 fails whatever the rest.
    if (op.present) {
        OM_sint32 e = status.present ? int32(status) : -1;
        // invalidOperation or invalidOperator alone come with an operator;
        // setToDefault comes without a value.
        if (e != 24 && e != 25) valid = false;
        if (int32(op) == 3 && value.present) valid = false;
    }
    return answer("_cmis_attribute_error_validation", valid ? OM_TRUE : OM_FALSE);
}

// A modification needs a value unless its operator is 3, setToDefault. A missing operator counts
// as one that needs a value, and a value given along with setToDefault is not refused here, unlike
// in _cmis_attribute_error_validation.
OM_boolean _modification_validation(IMP_OBJECT* pobj) {
    enter("_modification_validation");
    if (validated(pobj)) return answer("_modification_validation", OM_TRUE);
    Attr op = query(pobj, MP_MODIFY_OPERATOR), value = query(pobj, MP_ATTRIBUTE_VALUE);
    bool setToDefault = op.present && int32(op) == 3;
    return answer("_modification_validation", setToDefault || value.present ? OM_TRUE : OM_FALSE);
}

// Accepts every value and just leaves its trace. The range of a service error's problem is tested
// later, in _cmis_service_error_validation.
OM_return_code _cmis_prob_num_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT*) {
    enter("_cmis_prob_num_verify", kVerifyLevel);
    return leave("_cmis_prob_num_verify", OM_SUCCESS, kVerifyLevel);
}

OM_return_code _substring_string_verify(OM_uint32 functype, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT* pput_struct) {
    enter("_substring_string_verify", kVerifyLevel);
    // The check applies to two function types, and calls for any other succeed without looking at
    // the value.
    if ((functype != 0x1 && functype != 0x100) || !pput_struct || !pput_struct->psext)
        return leave("_substring_string_verify", OM_SUCCESS, kVerifyLevel);
    const OM_descriptor& d = *pput_struct->psext;
    OM_uint32 s = d.syntax & OM_S_SYNTAX;
    // Accepts 3, 4, 6, 7, 8 and 18 to 27. The 5 in the middle of the first range is left out on
    // purpose, so the range cannot be simplified.
    bool stringSyntax = (s >= 3 && s <= 8 && s != 5) || (s >= 18 && s <= 27);
    if (!stringSyntax) return leave("_substring_string_verify", OM_WRONG_VALUE_SYNTAX, kVerifyLevel);
    // The length the value has, read without changing the caller's descriptor.
    OM_string_length n = d.value.string.length;
    // An unspecified length has to be measured, or the marker itself would pass for a length. A
    // null pointer counts as empty, and an empty substring is refused.
    if (n == OM_LENGTH_UNSPECIFIED) n = d.value.string.elements ? _mp_om_str_len(&d.value.string) : 0;
    return leave("_substring_string_verify", n == 0 ? OM_WRONG_VALUE_LENGTH : OM_SUCCESS, kVerifyLevel);
}

}  // extern "C"
