// The SNMP package's constant tables: the package entry the registry takes
// from this module, the class table and entries, one attribute table per
// class and the eleven class identifiers.
//
// Counters, gauges and time ticks hold the value's 32 bits, which
// applications read unsigned: their limits take every value, so that a
// counter above 2^31 that an agent sends can be put back as it came.
#include "snmp_int.h"

namespace {

#define ATTR(type, syntax, name, limits, mva, expand, tag_type, tag_value) \
    {type, syntax, name, limits, mva, nullptr, nullptr, nullptr, nullptr, nullptr, expand, tag_type, tag_value}
#define NOLIM IMP_ATTR_LIMITS()
#define RANGE(a, b) IMP_ATTR_LIMITS(IMP_LIMITS{a, b})
#define CLASS_OF(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{10, const_cast<OM_uint8*>(oid)}})
#define NO_TAG 0xFFu
#define CHOICE_ALT (IMP_EXCLUSIVE | IMP_MANDATORY)
#define LIST (IMP_MULTIVALUE | IMP_MANDATORY)

const OM_uint8 kPackageOid[8] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03};

OM_object_identifier id10(const OM_uint8* octets) { return OM_object_identifier{10, const_cast<OM_uint8*>(octets)}; }

}  // namespace

// The module's exported data: its tables and class identifiers.
#pragma GCC visibility push(default)
extern "C" {

#define SNMP_CLASS_ID(name, s) const OM_uint8 IMP_D_##name[11] = XMP_SNMP_CLASS_OID(s)
SNMP_CLASS_ID(MP_C_APPLICATION_SYNTAX, 3001);
SNMP_CLASS_ID(MP_C_OBJECT_SYNTAX, 3002);
SNMP_CLASS_ID(MP_C_SIMPLE_SYNTAX, 3003);
SNMP_CLASS_ID(MP_C_SNMP_GET_ARGUMENT, 3004);
SNMP_CLASS_ID(MP_C_SNMP_GET_RESULT, 3005);
SNMP_CLASS_ID(MP_C_SNMP_RESPONSE, 3006);
SNMP_CLASS_ID(MP_C_SNMP_SERVICE_ERROR, 3007);
SNMP_CLASS_ID(MP_C_SNMP_SET_ARGUMENT, 3008);
SNMP_CLASS_ID(MP_C_SNMP_SET_RESULT, 3009);
SNMP_CLASS_ID(MP_C_SNMP_TRAP_ARGUMENT, 3010);
SNMP_CLASS_ID(MP_C_VAR_BIND, 3011);

extern const IMP_ATTRIBUTE _appl_syntax_attribute_table[5] = {
    ATTR(MP_ADDRESS, OM_S_OBJECT | CHOICE_ALT, "MP_ADDRESS", CLASS_OF(IMP_D_MP_C_NETWORK_ADDRESS), 0, OM_FALSE, 0x40, 0),
    ATTR(MP_COUNTER, OM_S_INTEGER | CHOICE_ALT, "MP_COUNTER", NOLIM, 0, OM_FALSE, 0x40, 1),
    ATTR(MP_GUAGE, OM_S_INTEGER | CHOICE_ALT, "MP_GUAGE", NOLIM, 0, OM_FALSE, 0x40, 2),
    ATTR(MP_TICKS, OM_S_INTEGER | CHOICE_ALT, "MP_TICKS", NOLIM, 0, OM_FALSE, 0x40, 3),
    ATTR(MP_ARBITRARY, OM_S_ENCODING_STRING | CHOICE_ALT, "MP_ARBITRARY", NOLIM, 0, OM_TRUE, 0x60, 4),
};
extern const IMP_ATTRIBUTE _obj_syntax_attribute_table[2] = {
    ATTR(MP_SIMPLE, OM_S_OBJECT | CHOICE_ALT, "MP_SIMPLE", CLASS_OF(IMP_D_MP_C_SIMPLE_SYNTAX), 0, OM_TRUE, NO_TAG, 0),
    ATTR(MP_APPLICATION_WIDE, OM_S_OBJECT | CHOICE_ALT, "MP_APPLICATION_WIDE", CLASS_OF(IMP_D_MP_C_APPLICATION_SYNTAX), 0,
         OM_TRUE, NO_TAG, 0),
};
extern const IMP_ATTRIBUTE _simple_syntax_attribute_table[4] = {
    ATTR(MP_NUMBER, OM_S_INTEGER | CHOICE_ALT, "MP_NUMBER", NOLIM, 0, OM_FALSE, 0x40, 0),
    ATTR(MP_STRING, OM_S_OCTET_STRING | CHOICE_ALT, "MP_STRING", NOLIM, 0, OM_FALSE, 0x40, 1),
    ATTR(MP_OBJECT, OM_S_OBJECT_IDENTIFIER_STRING | CHOICE_ALT, "MP_OBJECT", NOLIM, 0, OM_FALSE, 0x40, 2),
    ATTR(MP_EMPTY, OM_S_NULL | CHOICE_ALT, "MP_EMPTY", NOLIM, 0, OM_FALSE, 0x40, 3),
};
extern const IMP_ATTRIBUTE _snmp_get_argument_attribute_table[3] = {
    ATTR(MP_RESPONDER_IP_ADDRESS, OM_S_OBJECT, "MP_RESPONDER_IP_ADDRESS", CLASS_OF(IMP_D_MP_C_NETWORK_ADDRESS), 0,
         OM_FALSE, 0x40, 0),
    ATTR(MP_VAR_ID_LIST, OM_S_OBJECT_IDENTIFIER_STRING | LIST, "MP_VAR_ID_LIST", NOLIM, 64, OM_FALSE, 0x40, 1),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_COMMUNITY_NAME), 0, OM_FALSE, 0x40, 2),
};
extern const IMP_ATTRIBUTE _snmp_get_result_attribute_table[1] = {
    ATTR(MP_VAR_BIND_LIST, OM_S_OBJECT | LIST, "MP_VAR_BIND_LIST", CLASS_OF(IMP_D_MP_C_VAR_BIND), 64, OM_FALSE, 0x40, 0),
};
extern const IMP_ATTRIBUTE _snmp_response_attribute_table[2] = {
    ATTR(MP_ERROR_INDEX, OM_S_INTEGER, "MP_ERROR_INDEX", NOLIM, 0, OM_TRUE, NO_TAG, 0),
    ATTR(MP_VAR_BIND_LIST, OM_S_OBJECT | LIST, "MP_VAR_BIND_LIST", CLASS_OF(IMP_D_MP_C_VAR_BIND), 64, OM_TRUE, NO_TAG, 0),
};
extern const IMP_ATTRIBUTE _snmp_service_error_attribute_table[5] = {
    ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PROBLEM", RANGE(1003, 3005), 0, OM_FALSE, 0x40, 0),
    ATTR(MP_PARAMETER, OM_S_OBJECT, "MP_PARAMETER", CLASS_OF(IMP_D_MP_C_SNMP_RESPONSE), 0, OM_FALSE, 0x40, 1),
    ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_SET_ID", NOLIM, 0, OM_FALSE, 0x40, 2),
    ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_MSG_ID", NOLIM, 0, OM_FALSE, 0x40, 3),
    ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, "IMP_ERR_TIME", NOLIM, 0, OM_FALSE, 0x40, 4),
};
extern const IMP_ATTRIBUTE _snmp_set_argument_attribute_table[3] = {
    ATTR(MP_RESPONDER_IP_ADDRESS, OM_S_OBJECT, "MP_RESPONDER_IP_ADDRESS", CLASS_OF(IMP_D_MP_C_NETWORK_ADDRESS), 0,
         OM_FALSE, 0x40, 0),
    ATTR(MP_VAR_BIND_LIST, OM_S_OBJECT | LIST, "MP_VAR_BIND_LIST", CLASS_OF(IMP_D_MP_C_VAR_BIND), 64, OM_FALSE, 0x40, 1),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_COMMUNITY_NAME), 0, OM_FALSE, 0x40, 2),
};
extern const IMP_ATTRIBUTE _snmp_set_result_attribute_table[1] = {
    ATTR(MP_VAR_BIND_LIST, OM_S_OBJECT | LIST, "MP_VAR_BIND_LIST", CLASS_OF(IMP_D_MP_C_VAR_BIND), 64, OM_FALSE, 0x40, 0),
};
extern const IMP_ATTRIBUTE _snmp_trap_argument_attribute_table[7] = {
    ATTR(MP_RESPONDER_IP_ADDRESS, OM_S_OBJECT, "MP_RESPONDER_IP_ADDRESS", CLASS_OF(IMP_D_MP_C_NETWORK_ADDRESS), 0,
         OM_FALSE, 0x40, 0),
    ATTR(MP_ENTERPRISE, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_ENTERPRISE", NOLIM, 0, OM_FALSE, 0x40, 1),
    ATTR(MP_AGENT_ADDR, OM_S_OBJECT | IMP_MANDATORY, "MP_AGENT_ADDR", CLASS_OF(IMP_D_MP_C_NETWORK_ADDRESS), 0, OM_FALSE,
         0x40, 2),
    ATTR(MP_GENERIC_TRAP, OM_S_ENUMERATION | IMP_MANDATORY, "MP_GENERIC_TRAP", RANGE(1, 7), 0, OM_FALSE, 0x40, 3),
    ATTR(MP_SPECIFIC_TRAP, OM_S_INTEGER | IMP_MANDATORY, "MP_SPECIFIC_TRAP", NOLIM, 0, OM_FALSE, 0x40, 4),
    ATTR(mP_TIME_STAMP, OM_S_INTEGER | IMP_MANDATORY, "mP_TIME_STAMP", NOLIM, 0, OM_FALSE, 0x40, 5),
    ATTR(MP_VAR_BIND_LIST, OM_S_OBJECT | IMP_MULTIVALUE, "MP_VAR_BIND_LIST", CLASS_OF(IMP_D_MP_C_VAR_BIND), 64, OM_FALSE,
         0x40, 6),
};
extern const IMP_ATTRIBUTE _var_bind_attribute_table[2] = {
    ATTR(MP_NAME, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_NAME", NOLIM, 0, OM_FALSE, 0x40, 0),
    ATTR(MP_VALUE, OM_S_OBJECT | IMP_MANDATORY, "MP_VALUE", CLASS_OF(IMP_D_MP_C_OBJECT_SYNTAX), 0, OM_FALSE, 0x40, 1),
};

}  // extern "C"
#pragma GCC visibility pop

namespace {

#define DATA(table, mask, init, pack, unpack, type)                                                              \
    {sizeof(table) / sizeof(table[0]), table, mask, nullptr, nullptr, nullptr, nullptr, init, pack, unpack, nullptr, \
     type}
constexpr OM_uint32 kNoType = 0;

const IMP_CONCRETE_DATA kApplSyntax = DATA(_appl_syntax_attribute_table, 0x575, nullptr, _snmp_appl_syn_pack,
                                           _snmp_appl_syn_unpack, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA kObjSyntax = DATA(_obj_syntax_attribute_table, 0x575, nullptr, _snmp_obj_syntax_pack,
                                          _snmp_obj_syntax_unpack, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA kSimpleSyntax = DATA(_simple_syntax_attribute_table, 0x555, nullptr, _snmp_simple_syntax_pack,
                                             _snmp_simple_syntax_unpack, kNoType);
const IMP_CONCRETE_DATA kGetArgument = DATA(_snmp_get_argument_attribute_table, 0x575, nullptr,
                                            _snmp_get_argument_pack, _snmp_get_argument_unpack, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kGetResult = DATA(_snmp_get_result_attribute_table, 0x575, nullptr, _snmp_get_result_pack,
                                          _snmp_get_result_unpack, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kResponse = DATA(_snmp_response_attribute_table, 0x555, nullptr, _snmp_response_pack,
                                         _snmp_response_unpack, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kServiceError = DATA(_snmp_service_error_attribute_table, 0x555, _snmp_service_error_init,
                                             _snmp_service_error_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kSetArgument = DATA(_snmp_set_argument_attribute_table, 0x575, nullptr,
                                            _snmp_set_argument_pack, _snmp_set_argument_unpack, kNoType);
const IMP_CONCRETE_DATA kSetResult = DATA(_snmp_set_result_attribute_table, 0x575, nullptr, _snmp_set_result_pack,
                                          _snmp_set_result_unpack, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kTrapArgument = DATA(_snmp_trap_argument_attribute_table, 0x575, nullptr,
                                             _snmp_trap_argument_pack, _snmp_trap_argument_unpack, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA kVarBind = DATA(_var_bind_attribute_table, 0x555, nullptr, _var_bind_pack, _var_bind_unpack,
                                        IMP_CLASS_SEQUENCE);

const OM_object_identifier kObjectClass{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

#define ENTRY(stem, name, pname, super, data) \
    extern const IMP_PACKAGE_CLASS_ENTRY _##stem##_class_entry = {id10(IMP_D_##name), super, pname, &data}
ENTRY(appl_syntax, MP_C_APPLICATION_SYNTAX, "MP_C_APPLICATION_SYNTAX", kObjectClass, kApplSyntax);
ENTRY(obj_syntax, MP_C_OBJECT_SYNTAX, "MP_C_OBJECT_SYNTAX", kObjectClass, kObjSyntax);
ENTRY(simple_syntax, MP_C_SIMPLE_SYNTAX, "MP_C_SIMPLE_SYNTAX", kObjectClass, kSimpleSyntax);
ENTRY(snmp_get_argument, MP_C_SNMP_GET_ARGUMENT, "MP_C_SNMP_GET_ARGUMENT", id10(IMP_D_MP_C_GET_ARGUMENT),
      kGetArgument);
ENTRY(snmp_get_result, MP_C_SNMP_GET_RESULT, "MP_C_SNMP_GET_RESULT", id10(IMP_D_MP_C_GET_RESULT), kGetResult);
ENTRY(snmp_response, MP_C_SNMP_RESPONSE, "SNMP-RESPONSE", kObjectClass, kResponse);
ENTRY(snmp_service_error, MP_C_SNMP_SERVICE_ERROR, "MP_C_SNMP_SERVICE_ERROR", id10(IMP_D_MP_C_SERVICE_ERROR),
      kServiceError);
ENTRY(snmp_set_argument, MP_C_SNMP_SET_ARGUMENT, "MP_C_SNMP_SET_ARGUMENT", id10(IMP_D_MP_C_SET_ARGUMENT),
      kSetArgument);
ENTRY(snmp_set_result, MP_C_SNMP_SET_RESULT, "MP_C_SNMP_SET_RESULT", id10(IMP_D_MP_C_SET_RESULT), kSetResult);
ENTRY(snmp_trap_argument, MP_C_SNMP_TRAP_ARGUMENT, "MP_C_SNMP_TRAP_ARGUMENT", id10(IMP_D_MP_C_EVENT_REPORT_ARGUMENT),
      kTrapArgument);
ENTRY(var_bind, MP_C_VAR_BIND, "MP_C_VAR_BIND", kObjectClass, kVarBind);

const IMP_PACKAGE_CLASS_ENTRY* const _snmp_class_table[MP_SNMP_CLASS_COUNT] = {
    &_appl_syntax_class_entry,       &_obj_syntax_class_entry,      &_simple_syntax_class_entry,
    &_snmp_get_argument_class_entry, &_snmp_get_result_class_entry, &_snmp_response_class_entry,
    &_snmp_service_error_class_entry, &_snmp_set_argument_class_entry, &_snmp_set_result_class_entry,
    &_snmp_trap_argument_class_entry, &_var_bind_class_entry};

const IMP_PACKAGE_ENTRY _snmp_pkg_table = {
    LINK_element{nullptr, nullptr, nullptr},
    IMP_PKG_CONTIGUOUS | IMP_PKG_MANAGEMENT | IMP_PKG_VERSION,
    "SNMP",
    OM_object_identifier{8, const_cast<OM_uint8*>(kPackageOid)},
    MP_SNMP_FIRST_CLASS, MP_SNMP_CLASS_COUNT, _snmp_class_table,
    0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

}  // extern "C"
#pragma GCC visibility pop
