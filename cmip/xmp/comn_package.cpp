// The COMMON package: the classes every management protocol shares (the
// abstract service classes, the context, addresses, titles, names, access
// controls, the extension and the library's error classes), as constant
// tables. The session's attributes and methods live with the sessions
// (comn_session.cpp).
#include "mpapi_int.h"
#include "xmp_saf.h"

namespace {

const OM_uint8 kCommonOid[8] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01};

#define ATTR(type, syntax, name, limits, mva, verify, expand, tag_type, tag_value) \
    {type, syntax, name, limits, mva, nullptr, nullptr, nullptr, nullptr, verify, expand, tag_type, tag_value}
#define NOLIM IMP_ATTR_LIMITS()
#define RANGE(a, b) IMP_ATTR_LIMITS(IMP_LIMITS{a, b})
#define ANY(t, by, ctl) IMP_ATTR_LIMITS(IMP_ANY_DEF{t, by, ctl})
#define CLASS_OF(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, IMP_OID(oid, 10)})
#define CLASS_OF6(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, IMP_OID(oid, 6)})

}  // namespace

extern "C" {

const IMP_ATTRIBUTE _ae_title_attribute_table[2] = {
    ATTR(MP_AE_TITLE_FORM1, OM_S_OBJECT | IMP_EXCLUSIVE | IMP_MANDATORY, "MP_AE_TITLE_FORM1", CLASS_OF(IMP_D_MP_C_DS_DN), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AE_TITLE_FORM2, OM_S_OBJECT_IDENTIFIER_STRING | IMP_EXCLUSIVE | IMP_MANDATORY, "MP_AE_TITLE_FORM2", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _ava_attribute_table[2] = {
    ATTR(MP_NAMING_ATTRIBUTE_ID, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_NAMING_ATTRIBUTE_ID", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_NAMING_ATTRIBUTE_VALUE, 0 | IMP_MANDATORY, "MP_NAMING_ATTRIBUTE_VALUE", ANY(2, 1023, 8192), 0, _ava_attribute_value_verify, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _commerr_attribute_table[5] = {
    ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PROBLEM", RANGE(1012, 1012), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_PARAMETER, 0, "MP_PARAMETER", ANY(8, 1030, 32), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_SET_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 2),
    ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_MSG_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 3),
    ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, "IMP_ERR_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x40, 4),
};
const IMP_ATTRIBUTE _community_name_attribute_table[1] = {
    ATTR(MP_COMMUNITY, OM_S_OCTET_STRING | IMP_MANDATORY, "MP_COMMUNITY", NOLIM, 0, nullptr, OM_FALSE, 0x80, 1),
};
const IMP_ATTRIBUTE _context_attribute_table[10] = {
    ATTR(MP_EXTENSIONS, OM_S_OBJECT | IMP_MULTIVALUE, "MP_EXTENSIONS", CLASS_OF(IMP_D_MP_C_EXTENSION), 5, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_ACCESS_CONTROL), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_MODE, OM_S_ENUMERATION | IMP_MANDATORY, "MP_MODE", RANGE(1, 2), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_PRIORITY, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PRIORITY", RANGE(1, 3), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_RESPONDER_ADDRESS, OM_S_OBJECT, "MP_RESPONDER_ADDRESS", CLASS_OF(IMP_D_MP_C_ADDRESS), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_RESPONDER_TITLE, OM_S_OBJECT, "MP_RESPONDER_TITLE", CLASS_OF(IMP_D_MP_C_TITLE), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_ASYNCHRONOUS, OM_S_BOOLEAN | IMP_MANDATORY, "MP_ASYNCHRONOUS", NOLIM, 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_SIZE_LIMIT, OM_S_INTEGER, "MP_SIZE_LIMIT", NOLIM, 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_TIME_LIMIT, OM_S_INTEGER, "MP_TIME_LIMIT", NOLIM, 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_ASSOCIATION_ID, OM_S_INTEGER, "MP_ASSOCIATION_ID", NOLIM, 0, nullptr, OM_FALSE, 0x0, 0),
};
const IMP_ATTRIBUTE _ds_dn_attribute_table[1] = {
    ATTR(MP_RDNS, OM_S_OBJECT | IMP_MULTIVALUE, "MP_RDNS", CLASS_OF(IMP_D_MP_C_DS_RDN), 16, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _ds_rdn_attribute_table[1] = {
    ATTR(MP_AVAS, OM_S_OBJECT | IMP_MULTIVALUE | IMP_MANDATORY, "MP_AVAS", CLASS_OF(IMP_D_MP_C_AVA), 6, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _entity_name_attribute_table[1] = {
    ATTR(MP_ENTITY, OM_S_PRINTABLE_STRING | IMP_MANDATORY, "MP_ENTITY", RANGE(0, 251), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _extension_attribute_table[3] = {
    ATTR(MP_CRITICAL, OM_S_BOOLEAN | IMP_MANDATORY, "MP_CRITICAL", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_IDENTIFIER, OM_S_INTEGER | IMP_MANDATORY, "MP_IDENTIFIER", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_ITEM_PARAMETERS, 0 | IMP_MANDATORY, "MP_ITEM_PARAMETERS", ANY(4, 0, 0), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _external_ac_attribute_table[1] = {
    ATTR(MP_EXTERNAL_AC, OM_S_OBJECT | IMP_MANDATORY, "MP_EXTERNAL_AC", CLASS_OF6(IMP_D_OM_C_EXTERNAL), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _form1_attribute_table[4] = {
    ATTR(MP_AP_TITLE_FORM1, OM_S_OBJECT | IMP_MANDATORY, "MP_AP_TITLE_FORM1", CLASS_OF(IMP_D_MP_C_DS_DN), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AE_QUALIFIER_FORM1, OM_S_OBJECT, "MP_AE_QUALIFIER_FORM1", CLASS_OF(IMP_D_MP_C_DS_RDN), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AP_INVOCATION, OM_S_INTEGER, "MP_AP_INVOCATION", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AE_INVOCATION, OM_S_INTEGER, "MP_AE_INVOCATION", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _form2_attribute_table[4] = {
    ATTR(MP_AP_TITLE_FORM2, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_AP_TITLE_FORM2", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AE_QUALIFIER_FORM2, OM_S_INTEGER, "MP_AE_QUALIFIER_FORM2", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AP_INVOCATION, OM_S_INTEGER, "MP_AP_INVOCATION", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_AE_INVOCATION, OM_S_INTEGER, "MP_AE_INVOCATION", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _liberr_attribute_table[5] = {
    ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PROBLEM", RANGE(1001, 1020), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(MP_PARAMETER, 0, "MP_PARAMETER", ANY(8, 1030, 32), 0, nullptr, OM_FALSE, 0x0, 0),
    ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_SET_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 2),
    ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_MSG_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 3),
    ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, "IMP_ERR_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x40, 4),
};
const IMP_ATTRIBUTE _name_string_attribute_table[1] = {
    ATTR(MP_NAME_STRING, OM_S_IA5_STRING | IMP_MANDATORY, "MP_NAME_STRING", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _n_addr_attribute_table[1] = {
    ATTR(MP_IP_ADDRESS, OM_S_OCTET_STRING | IMP_MANDATORY, "MP_IP_ADDRESS", RANGE(4, 4), 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _p_addr_attribute_table[4] = {
    ATTR(MP_N_ADDRESSES, OM_S_OCTET_STRING | IMP_MULTIVALUE | IMP_MANDATORY, "MP_N_ADDRESSES", NOLIM, 0xFFFFFFFFu, nullptr, OM_TRUE, 0x20, 17),
    ATTR(MP_P_SELECTOR, OM_S_OCTET_STRING, "MP_P_SELECTOR", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_S_SELECTOR, OM_S_OCTET_STRING, "MP_S_SELECTOR", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(MP_T_SELECTOR, OM_S_OCTET_STRING, "MP_T_SELECTOR", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _snmp_obj_attribute_table[1] = {
    ATTR(MP_OBJECT_NAME, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_OBJECT_NAME", NOLIM, 0, nullptr, OM_TRUE, IMP_NO_TAG, 0),
};
const IMP_ATTRIBUTE _syserr_attribute_table[5] = {
    ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PROBLEM", RANGE(1, 2147483647), 0, nullptr, OM_FALSE, 0x40, 0),
    ATTR(MP_PARAMETER, 0, "MP_PARAMETER", ANY(8, 1030, 32), 0, nullptr, OM_FALSE, 0x40, 1),
    ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_SET_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 2),
    ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_MSG_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 3),
    ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, "IMP_ERR_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x40, 4),
};
}  // extern "C"

namespace {

const IMP_CONCRETE_DATA k_ae_title_concrete = {2, _ae_title_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_ae_title_pack, nullptr, nullptr, IMP_CLASS_CHOICE};
const IMP_CONCRETE_DATA k_ava_concrete = {2, _ava_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_ava_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_comm_error_concrete = {5, _commerr_attribute_table, 0x50, nullptr, nullptr, nullptr, nullptr, _comn_commerr_init, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_community_name_concrete = {1, _community_name_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_community_name_pack, nullptr, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_context_concrete = {10, _context_attribute_table, 0x555, nullptr, nullptr, nullptr, nullptr, _comn_context_init, _comn_context_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_ds_dn_concrete = {1, _ds_dn_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_ds_dn_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_ds_rdn_concrete = {1, _ds_rdn_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_ds_rdn_pack, nullptr, nullptr, IMP_CLASS_SET};
const IMP_CONCRETE_DATA k_entity_name_concrete = {1, _entity_name_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_entity_pack, nullptr, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_extension_concrete = {3, _extension_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, _comn_extension_init, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_external_ac_concrete = {1, _external_ac_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_form1_concrete = {4, _form1_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_form1_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_form2_concrete = {4, _form2_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_form2_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_liberr_concrete = {5, _liberr_attribute_table, 0x50, nullptr, nullptr, nullptr, nullptr, _comn_liberr_init, nullptr, nullptr, _comn_liberr_validation, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_name_string_concrete = {1, _name_string_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_n_addr_concrete = {1, _n_addr_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_n_addr_pack, _comn_n_addr_unpack, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_p_addr_concrete = {4, _p_addr_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, _comn_p_addr_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_session_concrete = {14, _session_attribute_table, 0x555, nullptr, nullptr, _comn_session_delete, _comn_session_verify, _comn_session_init, _comn_session_pack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA k_snmp_obj_concrete = {1, _snmp_obj_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_NONE};
const IMP_CONCRETE_DATA k_system_error_concrete = {5, _syserr_attribute_table, 0x50, nullptr, nullptr, nullptr, nullptr, _comn_syserr_init, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};

}  // namespace

extern "C" {

const IMP_PACKAGE_CLASS_ENTRY _access_control_class_entry = {IMP_OID(IMP_D_MP_C_ACCESS_CONTROL, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_ACCESS_CONTROL", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _action_argument_class_entry = {IMP_OID(IMP_D_MP_C_ACTION_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_ACTION_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _action_result_class_entry = {IMP_OID(IMP_D_MP_C_ACTION_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_ACTION_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _address_class_entry = {IMP_OID(IMP_D_MP_C_ADDRESS, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_ADDRESS", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _ae_title_class_entry = {IMP_OID(IMP_D_MP_C_AE_TITLE, 10), IMP_OID(IMP_D_MP_C_TITLE, 10), "MP_C_AE_TITLE", &k_ae_title_concrete};
const IMP_PACKAGE_CLASS_ENTRY _ava_class_entry = {IMP_OID(IMP_D_MP_C_AVA, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_AVA", &k_ava_concrete};
const IMP_PACKAGE_CLASS_ENTRY _cancel_get_argument_class_entry = {IMP_OID(IMP_D_MP_C_CANCEL_GET_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_CANCEL_GET_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _comm_error_class_entry = {IMP_OID(IMP_D_MP_C_COMMUNICATIONS_ERROR, 10), IMP_OID(IMP_D_MP_C_ERROR, 10), "MP_C_COMMUNICATIONS_ERROR", &k_comm_error_concrete};
const IMP_PACKAGE_CLASS_ENTRY _community_name_class_entry = {IMP_OID(IMP_D_MP_C_COMMUNITY_NAME, 10), IMP_OID(IMP_D_MP_C_ACCESS_CONTROL, 10), "MP_C_COMMUNITY_NAME", &k_community_name_concrete};
const IMP_PACKAGE_CLASS_ENTRY _context_class_entry = {IMP_OID(IMP_D_MP_C_CONTEXT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_CONTEXT", &k_context_concrete};
const IMP_PACKAGE_CLASS_ENTRY _create_argument_class_entry = {IMP_OID(IMP_D_MP_C_CREATE_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_CREATE_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _create_result_class_entry = {IMP_OID(IMP_D_MP_C_CREATE_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_CREATE_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _delete_argument_class_entry = {IMP_OID(IMP_D_MP_C_DELETE_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_DELETE_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _delete_result_class_entry = {IMP_OID(IMP_D_MP_C_DELETE_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_DELETE_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _ds_dn_class_entry = {IMP_OID(IMP_D_MP_C_DS_DN, 10), IMP_OID(IMP_D_MP_C_NAME, 10), "MP_C_DS_DN", &k_ds_dn_concrete};
const IMP_PACKAGE_CLASS_ENTRY _ds_rdn_class_entry = {IMP_OID(IMP_D_MP_C_DS_RDN, 10), IMP_OID(IMP_D_MP_C_RELATIVE_NAME, 10), "MP_C_DS_RDN", &k_ds_rdn_concrete};
const IMP_PACKAGE_CLASS_ENTRY _entity_name_class_entry = {IMP_OID(IMP_D_MP_C_ENTITY_NAME, 10), IMP_OID(IMP_D_MP_C_TITLE, 10), "MP_C_ENTITY_NAME", &k_entity_name_concrete};
const IMP_PACKAGE_CLASS_ENTRY _error_class_entry = {IMP_OID(IMP_D_MP_C_ERROR, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_ERROR", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _event_report_argument_class_entry = {IMP_OID(IMP_D_MP_C_EVENT_REPORT_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_EVENT_REPORT_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _event_report_result_class_entry = {IMP_OID(IMP_D_MP_C_EVENT_REPORT_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_EVENT_REPORT_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _extension_class_entry = {IMP_OID(IMP_D_MP_C_EXTENSION, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_EXTENSION", &k_extension_concrete};
const IMP_PACKAGE_CLASS_ENTRY _external_ac_class_entry = {IMP_OID(IMP_D_MP_C_EXTERNAL_AC, 10), IMP_OID(IMP_D_MP_C_ACCESS_CONTROL, 10), "MP_C_EXTERNAL_AC", &k_external_ac_concrete};
const IMP_PACKAGE_CLASS_ENTRY _form1_class_entry = {IMP_OID(IMP_D_MP_C_FORM1, 10), IMP_OID(IMP_D_MP_C_AE_TITLE, 10), "MP_C_FORM1", &k_form1_concrete};
const IMP_PACKAGE_CLASS_ENTRY _form2_class_entry = {IMP_OID(IMP_D_MP_C_FORM2, 10), IMP_OID(IMP_D_MP_C_AE_TITLE, 10), "MP_C_FORM2", &k_form2_concrete};
const IMP_PACKAGE_CLASS_ENTRY _get_argument_class_entry = {IMP_OID(IMP_D_MP_C_GET_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_GET_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _get_list_error_class_entry = {IMP_OID(IMP_D_MP_C_GET_LIST_ERROR, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_GET_LIST_ERROR", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _get_result_class_entry = {IMP_OID(IMP_D_MP_C_GET_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_GET_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _liberr_class_entry = {IMP_OID(IMP_D_MP_C_LIBRARY_ERROR, 10), IMP_OID(IMP_D_MP_C_ERROR, 10), "MP_C_LIBRARY_ERROR", &k_liberr_concrete};
const IMP_PACKAGE_CLASS_ENTRY _linked_reply_argument_class_entry = {IMP_OID(IMP_D_MP_C_LINKED_REPLY_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_LINKED_REPLY_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _name_class_entry = {IMP_OID(IMP_D_MP_C_NAME, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_NAME", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _name_string_class_entry = {IMP_OID(IMP_D_MP_C_NAME_STRING, 10), IMP_OID(IMP_D_MP_C_NAME, 10), "MP_C_NAME_STRING", &k_name_string_concrete};
const IMP_PACKAGE_CLASS_ENTRY _n_addr_class_entry = {IMP_OID(IMP_D_MP_C_NETWORK_ADDRESS, 10), IMP_OID(IMP_D_MP_C_ADDRESS, 10), "MP_C_NETWORK_ADDRESS", &k_n_addr_concrete};
const IMP_PACKAGE_CLASS_ENTRY _p_addr_class_entry = {IMP_OID(IMP_D_MP_C_PRESENTATION_ADDRESS, 10), IMP_OID(IMP_D_MP_C_ADDRESS, 10), "MP_C_PRESENTATION_ADDRESS", &k_p_addr_concrete};
const IMP_PACKAGE_CLASS_ENTRY _relative_name_class_entry = {IMP_OID(IMP_D_MP_C_RELATIVE_NAME, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_RELATIVE_NAME", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _service_error_class_entry = {IMP_OID(IMP_D_MP_C_SERVICE_ERROR, 10), IMP_OID(IMP_D_MP_C_ERROR, 10), "MP_C_SERVICE_ERROR", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _session_class_entry = {IMP_OID(IMP_D_MP_C_SESSION, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_SESSION", &k_session_concrete};
const IMP_PACKAGE_CLASS_ENTRY _set_argument_class_entry = {IMP_OID(IMP_D_MP_C_SET_ARGUMENT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_SET_ARGUMENT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _set_list_error_class_entry = {IMP_OID(IMP_D_MP_C_SET_LIST_ERROR, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_SET_LIST_ERROR", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _set_result_class_entry = {IMP_OID(IMP_D_MP_C_SET_RESULT, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_SET_RESULT", nullptr};
const IMP_PACKAGE_CLASS_ENTRY _snmp_obj_class_entry = {IMP_OID(IMP_D_MP_C_SNMP_OBJECT_NAME, 10), IMP_OID(IMP_D_MP_C_NAME, 10), "MP_C_SNMP_OBJECT_NAME", &k_snmp_obj_concrete};
const IMP_PACKAGE_CLASS_ENTRY _system_error_class_entry = {IMP_OID(IMP_D_MP_C_SYSTEM_ERROR, 10), IMP_OID(IMP_D_MP_C_ERROR, 10), "MP_C_SYSTEM_ERROR", &k_system_error_concrete};
const IMP_PACKAGE_CLASS_ENTRY _title_class_entry = {IMP_OID(IMP_D_MP_C_TITLE, 10), IMP_OID(IMP_D_OM_C_OBJECT, 6), "MP_C_TITLE", nullptr};

const IMP_PACKAGE_CLASS_ENTRY* const _comn_class_table[42] = {
    &_access_control_class_entry,
    &_action_argument_class_entry,
    &_action_result_class_entry,
    &_address_class_entry,
    &_ae_title_class_entry,
    &_ava_class_entry,
    &_cancel_get_argument_class_entry,
    &_comm_error_class_entry,
    &_community_name_class_entry,
    &_context_class_entry,
    &_create_argument_class_entry,
    &_create_result_class_entry,
    &_delete_argument_class_entry,
    &_delete_result_class_entry,
    &_ds_dn_class_entry,
    &_ds_rdn_class_entry,
    &_entity_name_class_entry,
    &_error_class_entry,
    &_event_report_argument_class_entry,
    &_event_report_result_class_entry,
    &_extension_class_entry,
    &_external_ac_class_entry,
    &_form1_class_entry,
    &_form2_class_entry,
    &_get_argument_class_entry,
    &_get_list_error_class_entry,
    &_get_result_class_entry,
    &_liberr_class_entry,
    &_linked_reply_argument_class_entry,
    &_name_class_entry,
    &_name_string_class_entry,
    &_n_addr_class_entry,
    &_p_addr_class_entry,
    &_relative_name_class_entry,
    &_service_error_class_entry,
    &_session_class_entry,
    &_set_argument_class_entry,
    &_set_list_error_class_entry,
    &_set_result_class_entry,
    &_snmp_obj_class_entry,
    &_system_error_class_entry,
    &_title_class_entry,
};

const IMP_PACKAGE_ENTRY _comn_pkg_table = {
    LINK_element{}, 0xC0000100u, "COMMON", IMP_OID(kCommonOid, 8),
    1001, 42, _comn_class_table,
    0, 0, nullptr,
    0, 0, nullptr,
    0, 0, nullptr,
    0, 0, nullptr};

}  // extern "C"
