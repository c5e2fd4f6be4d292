// The CMIS package module loaded as a station ships it, beside the SNMP
// one: its 55 classes found by identifier (never by position), its limits,
// error classes and hidden attributes, the verify routines of the error
// statuses and the validation of service errors, attribute errors and
// modifications.
#include <gtest/gtest.h>

#include <functional>

#include "cmispkg_fixture.h"

using namespace cmispkgtest;
using xomtest::intDesc;
using xomtest::objDesc;

namespace {

TEST_F(CmisPackage, BothModulesLoadFromTheShippedConfigurationAndClassesAreFoundByIdentifier) {
    std::string cfg = qztest::readFile(snmppkgtest::kConfig);
    EXPECT_NE(cfg.find("\n1.2.826.0.1050.1.2 xmpcmispkg DLL PRELOAD\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"), std::string::npos) << cfg;
    struct Case {
        OM_uint32 sub;
        const char* name;
        bool errorClass;
    } cases[] = {
        {2001, "MP_C_ACTION_ERROR", true},           {2002, "MP_C_ACTION_ERROR_INFO", false},
        {2022, "MP_C_CMIS_GET_ARGUMENT", false},     {2023, "MP_C_CMIS_GET_LIST_ERROR", true},
        {2026, "MP_C_CMIS_SERVICE_ERROR", true},     {2028, "MP_C_CMIS_SET_LIST_ERROR", true},
        {2032, "MP_C_DELETE_ERROR", true},           {2047, "MP_C_OBJECT_CLASS", false},
        {2048, "MP_C_OBJECT_INSTANCE", false},       {2049, "MP_C_PROCESSING_FAILURE", true},
        {2051, "MP_C_SET_INFO_STATUS", false},       {2052, "MP_C_SPECIFIC_ERROR_INFO", false},
        {2053, "MP_C_SUBSTRING", false},             {2054, "MP_C_SUBSTRINGS", false},
        {2055, "MP_C_SETOF_CMIS_FILTER", false},
    };
    for (const Case& c : cases) {
        OM_object_identifier id = cmisClass(c.sub);
        const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws(), &id);
        ASSERT_NE(ce, nullptr) << c.sub;
        EXPECT_STREQ(ce->pname, c.name);
        EXPECT_EQ((ce->pdata->public_mask & IMP_OM_ERROR_CLASS) != 0, c.errorClass) << c.name;
    }
    int concrete = 0;
    for (OM_uint32 s = 2001; s <= 2055; s++) {
        OM_object_identifier id = cmisClass(s);
        const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws(), &id);
        if (ce && ce->pdata) concrete++;
        // The identifier with its trailing zero octet names no class.
        OM_object_identifier eleven{11, id.elements};
        EXPECT_EQ(_mp_class_locate(pws(), &eleven), nullptr) << s;
    }
    EXPECT_EQ(concrete, 55);
    OM_object_identifier snmpResponse = snmppkgtest::snmpClass(3006);
    EXPECT_NE(_mp_class_locate(pws(), &snmpResponse), nullptr) << "the SNMP module loads beside it";
}

TEST_F(CmisPackage, LimitsRefuseWhatTheProtocolHasNoValueFor) {
    struct Case {
        OM_uint32 cls;
        OM_type type;
        OM_sint32 value;
        OM_return_code want;
    } cases[] = {
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 0, OM_SUCCESS},
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 1, OM_SUCCESS},
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 2, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, 3, OM_SUCCESS},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, 4, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, -1, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_SCOPE, MP_NAMED_NUMBERS, 2, OM_SUCCESS},
        {XMP_CMIS_SCOPE, MP_NAMED_NUMBERS, 3, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 2, OM_SUCCESS},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 1, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 3, OM_WRONG_VALUE_NUMBER},
        // The error statuses each class's verify routine lets in.
        {XMP_CMIS_ATTRIBUTE_ID_ERROR, MP_ERROR_STATUS, 5, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ID_ERROR, MP_ERROR_STATUS, 6, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 6, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 25, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 9, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 9, OM_SUCCESS},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 15, OM_SUCCESS},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 5, OM_WRONG_VALUE_NUMBER},
    };
    for (const Case& c : cases) {
        OM_private_object o = create(c.cls);
        EXPECT_EQ(tryPut(o, {intDesc(c.type, c.value, OM_S_ENUMERATION)}), c.want) << c.cls << " " << c.type << "=" << c.value;
        om_delete(o);
    }
    // The one alternative that holds several values: up to eight substrings.
    OM_private_object item = create(XMP_CMIS_FILTER_ITEM);
    OM_private_object substrings = create(XMP_CMIS_SUBSTRINGS);
    std::vector<OM_descriptor> eight(8, objDesc(MP_SUBSTRINGS, substrings));
    eight.push_back(xomtest::endDesc());
    EXPECT_EQ(om_put(item, OM_REPLACE_ALL, eight.data(), nullptr, 0, 0), OM_SUCCESS);
    OM_descriptor one[] = {objDesc(MP_SUBSTRINGS, substrings), xomtest::endDesc()};
    EXPECT_EQ(om_put(item, OM_INSERT_AT_END, one, nullptr, 0, 0), OM_TOO_MANY_VALUES);
    om_delete(substrings);
    om_delete(item);
}

TEST_F(CmisPackage, AServiceErrorIsStampedAndKeepsItsHiddenAttributesHidden) {
    OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    ASSERT_EQ(_mp_hidden_type_query(rec(e), IMP_ERR_TIME, &index, &present, &slot), OM_SUCCESS);
    EXPECT_TRUE(present);
    EXPECT_GT(*static_cast<time_t*>(slot), 0);
    EXPECT_EQ(tryPut(e, {intDesc(IMP_ERR_SET_ID, 3)}), OM_NO_SUCH_TYPE);
    OM_type hiddenOnes[] = {IMP_ERR_SET_ID, IMP_ERR_MSG_ID, IMP_ERR_TIME, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position n = 99;
    EXPECT_EQ(om_get(e, OM_EXCLUDE_ALL_BUT_THESE_TYPES, hiddenOnes, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    EXPECT_EQ(n, 0u);
    if (pub) om_delete(pub);
    om_delete(e);
}

// The answer of a class's validation method on an object.
OM_boolean validate(OM_private_object o) {
    IMP_OBJECT* r = _mp_handle_obj(o);
    return r->pri.pce->pdata->validation_method(r);
}

TEST_F(CmisPackage, ServiceErrorParametersMustSuitTheirProblem) {
    struct Case {
        OM_sint32 problem;
        std::function<OM_descriptor(CmisPackage*)> parameter;  // null: none
        OM_boolean want;
    };
    auto object = [](OM_uint32 s) {
        return [s](CmisPackage* t) { return objDesc(MP_PARAMETER, t->create(s)); };
    };
    auto number = [](OM_syntax syntax) {
        return [syntax](CmisPackage*) { return intDesc(MP_PARAMETER, 1, syntax); };
    };
    const Case cases[] = {
        {0, object(XMP_CMIS_OBJECT_CLASS), OM_TRUE},
        {0, object(XMP_CMIS_OBJECT_INSTANCE), OM_FALSE},
        {0, nullptr, OM_FALSE},
        {1, object(XMP_CMIS_OBJECT_INSTANCE), OM_TRUE},
        {2, nullptr, OM_TRUE},
        {2, number(OM_S_INTEGER), OM_FALSE},
        {3, number(OM_S_ENUMERATION), OM_TRUE},
        {3, number(OM_S_INTEGER), OM_FALSE},
        {10, nullptr, OM_TRUE},
        {10, object(XMP_CMIS_PROCESSING_FAILURE), OM_TRUE},
        {10, object(XMP_CMIS_SCOPE), OM_FALSE},
        {20, nullptr, OM_TRUE},
        {20, object(XMP_CMIS_COMPLEXITY_LIMITATION), OM_TRUE},
        {21, object(XMP_CMIS_SCOPE), OM_FALSE},
        {21, nullptr, OM_TRUE},
        {22, number(OM_S_INTEGER), OM_TRUE},
        {23, number(OM_S_INTEGER), OM_FALSE},
        {23, nullptr, OM_TRUE},
        {24, nullptr, OM_FALSE},
        {-1, nullptr, OM_FALSE},
    };
    for (const Case& c : cases) {
        OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
        ASSERT_EQ(tryPut(e, {intDesc(MP_PROBLEM, c.problem, OM_S_ENUMERATION)}), OM_SUCCESS) << c.problem;
        OM_private_object sub = nullptr;
        if (c.parameter) {
            OM_descriptor d = c.parameter(this);
            if ((d.syntax & OM_S_SYNTAX) == OM_S_OBJECT) sub = d.value.object.object;
            ASSERT_EQ(tryPut(e, {d}), OM_SUCCESS) << c.problem;
        }
        EXPECT_EQ(validate(e), c.want) << "problem " << c.problem << (c.parameter ? " with a parameter" : "");
        if (sub) om_delete(sub);
        om_delete(e);
    }
    // Once marked validated, an object is not looked at again.
    OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
    putAll(e, {intDesc(MP_PROBLEM, 0, OM_S_ENUMERATION)});
    EXPECT_EQ(validate(e), OM_FALSE);
    *_mp_ps_mask(rec(e)->pri.ps) |= IMP_VALIDATED_BIT;
    EXPECT_EQ(validate(e), OM_TRUE);
    om_delete(e);
}

TEST_F(CmisPackage, AttributeErrorsAndModificationsHoldTogether) {
    struct Case {
        const char* what;
        OM_uint32 cls;
        OM_sint32 status;    // -1: absent
        OM_sint32 op;        // -1: absent
        bool value;
        OM_boolean want;
    } cases[] = {
        {"noSuchAttribute with an operator", XMP_CMIS_ATTRIBUTE_ERROR, 5, 1, false, OM_FALSE},
        {"noSuchAttribute alone", XMP_CMIS_ATTRIBUTE_ERROR, 5, -1, true, OM_TRUE},
        {"invalidOperation, setToDefault, a value", XMP_CMIS_ATTRIBUTE_ERROR, 24, 3, true, OM_FALSE},
        {"invalidOperation, setToDefault", XMP_CMIS_ATTRIBUTE_ERROR, 24, 3, false, OM_TRUE},
        {"invalidOperator, replace, a value", XMP_CMIS_ATTRIBUTE_ERROR, 25, 0, true, OM_TRUE},
        {"a modification without operator or value", XMP_CMIS_MODIFICATION, -1, -1, false, OM_FALSE},
        {"a replace without value", XMP_CMIS_MODIFICATION, -1, 0, false, OM_FALSE},
        {"setToDefault without value", XMP_CMIS_MODIFICATION, -1, 3, false, OM_TRUE},
        {"add with a value", XMP_CMIS_MODIFICATION, -1, 1, true, OM_TRUE},
    };
    for (const Case& c : cases) {
        OM_private_object o = create(c.cls);
        if (c.status >= 0) putAll(o, {intDesc(MP_ERROR_STATUS, c.status, OM_S_ENUMERATION)});
        if (c.op >= 0) putAll(o, {intDesc(MP_MODIFY_OPERATOR, c.op, OM_S_ENUMERATION)});
        if (c.value) {
            // A value of the ANY written into its slot as the decoder leaves one.
            OM_uint32 index = 0, present = 0;
            void* slot = nullptr;
            ASSERT_EQ(_mp_type_query(rec(o), MP_ATTRIBUTE_VALUE, &index, &present, &slot), OM_SUCCESS);
            *static_cast<OM_descriptor*>(slot) = intDesc(MP_ATTRIBUTE_VALUE, 7);
            _mp_attr_set_present(rec(o), index, OM_TRUE);
        }
        EXPECT_EQ(validate(o), c.want) << c.what;
        om_delete(o);
    }
}

TEST_F(CmisPackage, ASubstringsStringIsANonEmptyString) {
    struct Case {
        const char* what;
        OM_descriptor value;
        OM_return_code want;
    } cases[] = {
        {"octets", xomtest::strDesc(MP_STRING, "eth"), OM_SUCCESS},
        {"printable text", xomtest::strDesc(MP_STRING, "eth", OM_S_PRINTABLE_STRING), OM_SUCCESS},
        {"no octets", xomtest::strDesc(MP_STRING, ""), OM_WRONG_VALUE_LENGTH},
        {"a number", intDesc(MP_STRING, 7), OM_WRONG_VALUE_SYNTAX},
        {"a null", OM_descriptor{MP_STRING, OM_S_NULL, {}}, OM_WRONG_VALUE_SYNTAX},
    };
    for (const Case& c : cases) {
        OM_private_object s = create(XMP_CMIS_SUBSTRING);
        EXPECT_EQ(tryPut(s, {c.value}), c.want) << c.what;
        om_delete(s);
    }
}

}  // namespace
