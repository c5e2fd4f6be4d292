// The LQN package: the value classes of four package-level attributes, of
// the Remote-Exec action and its reply, and of that action's error parameter.
// Its class identifiers follow no order of the class table; classes are
// found through the workspace's identifier hash only.
#include "mpapi_int.h"

#define LQN_PREFIX 0x2B, 0x12, 0x00, 0x00, 0x99, 0x73, 0x44

extern "C" {
const OM_uint8 OMP_D_C_LQN_CMOT_SYSTEM_ID[11] = {LQN_PREFIX, 0x81, 0xA4, 0x79, 0x00};
const OM_uint8 OMP_D_C_LQN_Wyck_SMI[11] = {LQN_PREFIX, 0x81, 0xA5, 0x13, 0x00};
const OM_uint8 OMP_D_C_LQN_OBJECT_SYNTAX[11] = {LQN_PREFIX, 0x81, 0xA5, 0x31, 0x00};
const OM_object_identifier C_LQN_CMOT_SYSTEM_ID = IMP_OID(OMP_D_C_LQN_CMOT_SYSTEM_ID, 10);
const OM_object_identifier C_LQN_Wyck_SMI = IMP_OID(OMP_D_C_LQN_Wyck_SMI, 10);
const OM_object_identifier C_LQN_OBJECT_SYNTAX = IMP_OID(OMP_D_C_LQN_OBJECT_SYNTAX, 10);
}  // extern "C"

namespace {

const OM_uint8 kLqnPackage[8] = {LQN_PREFIX, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_ADDRESS_CHOICE[11] = {LQN_PREFIX, 0x81, 0xA4, 0x42, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_ATTRIBUTE[11] = {LQN_PREFIX, 0x81, 0xA4, 0x4B, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_CMOL_ADDRESS[11] = {LQN_PREFIX, 0x81, 0xA4, 0x59, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_CMOT_SYSTEM_ID[11] = {LQN_PREFIX, 0x81, 0xA4, 0x79, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_COMMAND_OUTPUT[11] = {LQN_PREFIX, 0x81, 0xA4, 0x23, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_Wyck_SMI[11] = {LQN_PREFIX, 0x81, 0xA5, 0x13, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_OBJECT_SYNTAX[11] = {LQN_PREFIX, 0x81, 0xA5, 0x31, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_QZC_ADDRESS[11] = {LQN_PREFIX, 0x81, 0xA5, 0x39, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_QZC_VALUE[11] = {LQN_PREFIX, 0x81, 0xA5, 0x47, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_REMOTE_EXEC_ERROR_RESPONSE[11] = {LQN_PREFIX, 0x81, 0xA4, 0x34, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_REMOTE_EXEC_INFO[11] = {LQN_PREFIX, 0x81, 0xA4, 0x18, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_REMOTE_EXEC_RESPONSE[11] = {LQN_PREFIX, 0x81, 0xA4, 0x2B, 0x00};
const OM_uint8 kOid_OMP_O_C_LQN_RESULT_STRINGS[11] = {LQN_PREFIX, 0x81, 0xA4, 0x21, 0x00};

#define ATTR(type, syntax, name, limits, expand, tag_type, tag_value) \
    {type, syntax, name, limits, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, expand, tag_type, tag_value}
#define CLASS_OF(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, IMP_OID(oid, 10)})

const IMP_ATTRIBUTE _Address_Choice_attribute_table_9[4] = {
    ATTR(21046, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_NODE_NAME", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21049, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_IP_ADDRESS", IMP_ATTR_LIMITS(), OM_FALSE, 0x40, 0),
    ATTR(21052, OM_S_OBJECT | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_CMOL_ADDRESS", CLASS_OF(kOid_OMP_O_C_LQN_CMOL_ADDRESS), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21055, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_LOCAL_ADDRESS", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Address_Choice_concrete_data_7 = {4, _Address_Choice_attribute_table_9, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_PACKAGE_CLASS_ENTRY _Address_Choice_class_entry_6 = {IMP_OID(kOid_OMP_O_C_LQN_ADDRESS_CHOICE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_ADDRESS_CHOICE", &_Address_Choice_concrete_data_7};

const IMP_ATTRIBUTE _Attribute_attribute_table_13[2] = {
    ATTR(21061, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "LQN_ATTRIBUTE_ID", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21064, 0 | IMP_MANDATORY, "LQN_ATTRIBUTE_VALUE", IMP_ATTR_LIMITS(IMP_ANY_DEF{2, 21061, 0}), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Attribute_concrete_data_11 = {2, _Attribute_attribute_table_13, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Attribute_class_entry_10 = {IMP_OID(kOid_OMP_O_C_LQN_ATTRIBUTE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_ATTRIBUTE", &_Attribute_concrete_data_11};

const IMP_ATTRIBUTE _Cmol_Address_attribute_table_17[4] = {
    ATTR(21069, OM_S_INTEGER | IMP_MANDATORY, "LQN_LLCNAME", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21072, OM_S_OCTET_STRING | IMP_MANDATORY, "LQN_MAC_ADDRESS", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21075, OM_S_INTEGER | IMP_MANDATORY, "LQN_REMOTE_LLCSAP", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21078, OM_S_OCTET_STRING, "LQN_ROUTE", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Cmol_Address_concrete_data_15 = {4, _Cmol_Address_attribute_table_17, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_cmol_addr_pack, _comn_cmol_addr_unpack, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Cmol_Address_class_entry_14 = {IMP_OID(kOid_OMP_O_C_LQN_CMOL_ADDRESS, 10), IMP_OID(IMP_D_MP_C_ADDRESS, 10), "OMP_O_C_LQN_CMOL_ADDRESS", &_Cmol_Address_concrete_data_15};

const IMP_ATTRIBUTE _Cmot_System_Id_attribute_table_21[10] = {
    ATTR(21083, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_ARBITRARY", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 0),
    ATTR(21086, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_PROXY_INDEX", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 1),
    ATTR(21089, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_INET_ADDR", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 2),
    ATTR(21092, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_DOMAIN_NAME", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 3),
    ATTR(21095, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_MAC802_ADDR", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 4),
    ATTR(21098, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_X121_ADDR", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 5),
    ATTR(21101, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_NSAP", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 6),
    ATTR(21104, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_NETBIOS_NAME", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 7),
    ATTR(21107, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_SNA_NAME", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 8),
    ATTR(21110, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_ADMIN_ID", IMP_ATTR_LIMITS(), OM_FALSE, 0x80, 9),
};
const IMP_CONCRETE_DATA _Cmot_System_Id_concrete_data_19 = {10, _Cmot_System_Id_attribute_table_21, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_PACKAGE_CLASS_ENTRY _Cmot_System_Id_class_entry_18 = {IMP_OID(kOid_OMP_O_C_LQN_CMOT_SYSTEM_ID, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_CMOT_SYSTEM_ID", &_Cmot_System_Id_concrete_data_19};

const IMP_ATTRIBUTE _Command_Output_attribute_table_25[1] = {
    ATTR(21025, OM_S_OBJECT | IMP_MULTIVALUE, "LQN_RESULT_STRINGS", CLASS_OF(kOid_OMP_O_C_LQN_RESULT_STRINGS), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Command_Output_concrete_data_23 = {1, _Command_Output_attribute_table_25, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Command_Output_class_entry_22 = {IMP_OID(kOid_OMP_O_C_LQN_COMMAND_OUTPUT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_COMMAND_OUTPUT", &_Command_Output_concrete_data_23};

const IMP_ATTRIBUTE _Wyck_Smi_attribute_table_29[8] = {
    ATTR(21115, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_INT64", IMP_ATTR_LIMITS(), OM_TRUE, 0x80, 0),
    ATTR(21118, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_INT128", IMP_ATTR_LIMITS(), OM_TRUE, 0x80, 1),
    ATTR(21121, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_INT32", IMP_ATTR_LIMITS(), OM_TRUE, 0x80, 2),
    ATTR(21124, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_INT16", IMP_ATTR_LIMITS(), OM_TRUE, 0x80, 3),
    ATTR(21127, OM_S_BOOLEAN | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_BOOLEAN", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21130, OM_S_UTC_TIME_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_UTC_TIME", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21133, OM_S_GENERALISED_TIME_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_G_TIME", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21136, OM_S_BIT_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_BIT_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Wyck_Smi_concrete_data_27 = {8, _Wyck_Smi_attribute_table_29, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_PACKAGE_CLASS_ENTRY _Wyck_Smi_class_entry_26 = {IMP_OID(kOid_OMP_O_C_LQN_Wyck_SMI, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_Wyck_SMI", &_Wyck_Smi_concrete_data_27};

const IMP_ATTRIBUTE _Object_Syntax_attribute_table_33[9] = {
    ATTR(21142, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_NUMBER", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21145, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21148, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_OID", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21151, OM_S_NULL | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_NULL", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21154, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_ADDRESS", IMP_ATTR_LIMITS(), OM_FALSE, 0x40, 0),
    ATTR(21157, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_COUNTER", IMP_ATTR_LIMITS(), OM_FALSE, 0x40, 1),
    ATTR(21160, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_GAUGE", IMP_ATTR_LIMITS(), OM_FALSE, 0x40, 2),
    ATTR(21163, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_TICKS", IMP_ATTR_LIMITS(), OM_FALSE, 0x40, 3),
    ATTR(21083, 0 | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_ARBITRARY", IMP_ATTR_LIMITS(IMP_ANY_DEF{4, 0, 0}), OM_TRUE, 0x40, 4),
};
const IMP_CONCRETE_DATA _Object_Syntax_concrete_data_31 = {9, _Object_Syntax_attribute_table_33, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_PACKAGE_CLASS_ENTRY _Object_Syntax_class_entry_30 = {IMP_OID(kOid_OMP_O_C_LQN_OBJECT_SYNTAX, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_OBJECT_SYNTAX", &_Object_Syntax_concrete_data_31};

const IMP_ATTRIBUTE _Qzc_Address_attribute_table_37[2] = {
    ATTR(21171, OM_S_INTEGER | IMP_MANDATORY, "LQN_ADDRESS_TYPE", IMP_ATTR_LIMITS(IMP_LIMITS{1, 6}), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21174, OM_S_OBJECT | IMP_MANDATORY, "LQN_ADDRESS_VALUE", CLASS_OF(kOid_OMP_O_C_LQN_ADDRESS_CHOICE), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Qzc_Address_concrete_data_35 = {2, _Qzc_Address_attribute_table_37, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Qzc_Address_class_entry_34 = {IMP_OID(kOid_OMP_O_C_LQN_QZC_ADDRESS, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_QZC_ADDRESS", &_Qzc_Address_concrete_data_35};

const IMP_ATTRIBUTE _Qzc_Value_attribute_table_41[4] = {
    ATTR(21179, 0 | IMP_MANDATORY, "LQN_ANY_VALUE", IMP_ATTR_LIMITS(IMP_ANY_DEF{4, 0, 0}), OM_TRUE, 0x80, 0),
    ATTR(21182, OM_S_OBJECT | IMP_MANDATORY, "LQN_Wyck_SMI", CLASS_OF(kOid_OMP_O_C_LQN_Wyck_SMI), OM_TRUE, 0xA0, 1),
    ATTR(21185, OM_S_OBJECT | IMP_MANDATORY, "LQN_CMOT_SYSTEM_ID", CLASS_OF(kOid_OMP_O_C_LQN_CMOT_SYSTEM_ID), OM_TRUE, 0xA0, 2),
    ATTR(21188, OM_S_OBJECT | IMP_MANDATORY, "LQN_OBJECT_SYNTAX", CLASS_OF(kOid_OMP_O_C_LQN_OBJECT_SYNTAX), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Qzc_Value_concrete_data_39 = {4, _Qzc_Value_attribute_table_41, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Qzc_Value_class_entry_38 = {IMP_OID(kOid_OMP_O_C_LQN_QZC_VALUE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_QZC_VALUE", &_Qzc_Value_concrete_data_39};

const IMP_ATTRIBUTE _Remote_Exec_Error_Response_attribute_table_45[2] = {
    ATTR(21038, OM_S_ENUMERATION | IMP_MANDATORY, "LQN_ERROR_TYPE", IMP_ATTR_LIMITS(IMP_LIMITS{1, 7}), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21041, OM_S_INTEGER, "LQN_ERROR_VALUE", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Remote_Exec_Error_Response_concrete_data_43 = {2, _Remote_Exec_Error_Response_attribute_table_45, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Remote_Exec_Error_Response_class_entry_42 = {IMP_OID(kOid_OMP_O_C_LQN_REMOTE_EXEC_ERROR_RESPONSE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_REMOTE_EXEC_ERROR_RESPONSE", &_Remote_Exec_Error_Response_concrete_data_43};

const IMP_ATTRIBUTE _Remote_Exec_Info_attribute_table_49[5] = {
    ATTR(21001, OM_S_IA5_STRING, "LQN_COMMAND_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21004, OM_S_IA5_STRING | IMP_MANDATORY, "LQN_ARGUMENT_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21007, OM_S_IA5_STRING, "LQN_ENVIRONMENT_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21010, OM_S_IA5_STRING, "LQN_INPUT_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21013, OM_S_INTEGER, "LQN_TIMEOUT", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Remote_Exec_Info_concrete_data_47 = {5, _Remote_Exec_Info_attribute_table_49, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Remote_Exec_Info_class_entry_46 = {IMP_OID(kOid_OMP_O_C_LQN_REMOTE_EXEC_INFO, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_REMOTE_EXEC_INFO", &_Remote_Exec_Info_concrete_data_47};

const IMP_ATTRIBUTE _Remote_Exec_Response_attribute_table_53[2] = {
    ATTR(21029, OM_S_OBJECT | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_COMMAND_RESULT", CLASS_OF(kOid_OMP_O_C_LQN_COMMAND_OUTPUT), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21032, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, "LQN_RETURN_CODE", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Remote_Exec_Response_concrete_data_51 = {2, _Remote_Exec_Response_attribute_table_53, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_PACKAGE_CLASS_ENTRY _Remote_Exec_Response_class_entry_50 = {IMP_OID(kOid_OMP_O_C_LQN_REMOTE_EXEC_RESPONSE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_REMOTE_EXEC_RESPONSE", &_Remote_Exec_Response_concrete_data_51};

const IMP_ATTRIBUTE _Result_Strings_attribute_table_57[2] = {
    ATTR(21019, OM_S_ENUMERATION | IMP_MANDATORY, "LQN_OUTPUT_SOURCE", IMP_ATTR_LIMITS(IMP_LIMITS{1, 2}), OM_TRUE, IMP_NO_TAG, 0),
    ATTR(21022, OM_S_PRINTABLE_STRING | IMP_MANDATORY, "LQN_RESULT_STRING", IMP_ATTR_LIMITS(), OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_CONCRETE_DATA _Result_Strings_concrete_data_55 = {2, _Result_Strings_attribute_table_57, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY _Result_Strings_class_entry_54 = {IMP_OID(kOid_OMP_O_C_LQN_RESULT_STRINGS, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OMP_O_C_LQN_RESULT_STRINGS", &_Result_Strings_concrete_data_55};

const IMP_PACKAGE_CLASS_ENTRY* const _LQN_class_table_1[13] = {
    &_Address_Choice_class_entry_6,
    &_Attribute_class_entry_10,
    &_Cmol_Address_class_entry_14,
    &_Cmot_System_Id_class_entry_18,
    &_Command_Output_class_entry_22,
    &_Wyck_Smi_class_entry_26,
    &_Object_Syntax_class_entry_30,
    &_Qzc_Address_class_entry_34,
    &_Qzc_Value_class_entry_38,
    &_Remote_Exec_Error_Response_class_entry_42,
    &_Remote_Exec_Info_class_entry_46,
    &_Remote_Exec_Response_class_entry_50,
    &_Result_Strings_class_entry_54,
};

#define VALUE_CLASS(name, oid) ATTR(0, OM_S_OBJECT, name, CLASS_OF(oid), OM_TRUE, IMP_NO_TAG, 0)
const OM_uint8 kOid_attr_entry_58[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x09, 0x03, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_59 = VALUE_CLASS("Cmot-System-Id", kOid_OMP_O_C_LQN_CMOT_SYSTEM_ID);
const IMP_PACKAGE_ATTR_ENTRY _LQN_package_attr_entry_58 = {IMP_OID(kOid_attr_entry_58, 7), &_LQN_package_attribute_59};
const OM_uint8 kOid_attr_entry_60[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x09, 0x04, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_61 = VALUE_CLASS("Wyck-Smi", kOid_OMP_O_C_LQN_Wyck_SMI);
const IMP_PACKAGE_ATTR_ENTRY _LQN_package_attr_entry_60 = {IMP_OID(kOid_attr_entry_60, 7), &_LQN_package_attribute_61};
const OM_uint8 kOid_attr_entry_62[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x09, 0x05, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_63 = VALUE_CLASS("Object-Syntax", kOid_OMP_O_C_LQN_OBJECT_SYNTAX);
const IMP_PACKAGE_ATTR_ENTRY _LQN_package_attr_entry_62 = {IMP_OID(kOid_attr_entry_62, 7), &_LQN_package_attribute_63};
const OM_uint8 kOid_attr_entry_64[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x09, 0x06, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_65 = VALUE_CLASS("Qzc-Value", kOid_OMP_O_C_LQN_QZC_VALUE);
const IMP_PACKAGE_ATTR_ENTRY _LQN_package_attr_entry_64 = {IMP_OID(kOid_attr_entry_64, 7), &_LQN_package_attribute_65};
const OM_uint8 kOid_action_entry_66[10] = {LQN_PREFIX, 0x09, 0x01, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_67 = VALUE_CLASS("Remote-Exec", kOid_OMP_O_C_LQN_REMOTE_EXEC_INFO);
const IMP_ATTRIBUTE _LQN_package_attribute_68 = VALUE_CLASS("Remote-Exec", kOid_OMP_O_C_LQN_REMOTE_EXEC_RESPONSE);
const IMP_PACKAGE_ACTION_ENTRY _LQN_package_action_entry_66 = {IMP_OID(kOid_action_entry_66, 9), &_LQN_package_attribute_67, &_LQN_package_attribute_68};
const OM_uint8 kOid_param_entry_69[10] = {LQN_PREFIX, 0x05, 0x01, 0x00};
const IMP_ATTRIBUTE _LQN_package_attribute_70 = VALUE_CLASS("Remote-Exec-Error-Response", kOid_OMP_O_C_LQN_REMOTE_EXEC_ERROR_RESPONSE);
const IMP_PACKAGE_PARAM_ENTRY _LQN_package_param_entry_69 = {IMP_OID(kOid_param_entry_69, 9), &_LQN_package_attribute_70};

const IMP_PACKAGE_ATTR_ENTRY* const _LQN_package_attr_table_2[4] = {&_LQN_package_attr_entry_58, &_LQN_package_attr_entry_60, &_LQN_package_attr_entry_62, &_LQN_package_attr_entry_64};
const IMP_PACKAGE_ACTION_ENTRY* const _LQN_package_action_table_5[1] = {&_LQN_package_action_entry_66};
const IMP_PACKAGE_PARAM_ENTRY* const _LQN_package_param_table_3[1] = {&_LQN_package_param_entry_69};

}  // namespace

extern "C" {

const IMP_PACKAGE_ENTRY LQN_pkg_table = {
    LINK_element{}, 0x00000100u, "LQN", IMP_OID(kLqnPackage, 7),
    0, 13, _LQN_class_table_1,
    0, 4, _LQN_package_attr_table_2,
    0, 1, _LQN_package_action_table_5,
    0, 0, nullptr,
    0, 1, _LQN_package_param_table_3};

// The CMOL address class's methods: it is packed and unpacked as it stands.
OM_return_code _comn_cmol_addr_pack(IMP_OBJECT*, struct IMP_SAF_REQ_s*, void**) { return OM_SUCCESS; }
MP_status _comn_cmol_addr_unpack(void*, IMP_OBJECT*, OM_sint32*, P_OP_RSP*) { return MP_SUCCESS; }

}  // extern "C"
