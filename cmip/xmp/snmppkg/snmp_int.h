// What the SNMP package's tables and methods share inside the module: the
// exported names, the method routines (local to the module) and the small
// helpers on slots, sub-objects and request memory. The module reaches
// libmpapi only through its exported routines.
#pragma once

#include <qzc_pei.h>

#include <cstddef>
#include <cstring>

#include "xmp_saf.h"
#include "xmp_snmp.h"
#include "xmp_tables.h"
#include "xmp_trace.h"

#define SNMP_EXPORT __attribute__((visibility("default")))

extern "C" {

SNMP_EXPORT extern const IMP_PACKAGE_ENTRY _snmp_pkg_table;
SNMP_EXPORT extern const IMP_PACKAGE_CLASS_ENTRY* const _snmp_class_table[MP_SNMP_CLASS_COUNT];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_APPLICATION_SYNTAX[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_OBJECT_SYNTAX[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SIMPLE_SYNTAX[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_GET_ARGUMENT[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_GET_RESULT[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_RESPONSE[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_SERVICE_ERROR[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_SET_ARGUMENT[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_SET_RESULT[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_SNMP_TRAP_ARGUMENT[11];
SNMP_EXPORT extern const OM_uint8 IMP_D_MP_C_VAR_BIND[11];

}  // extern "C"

extern "C" {

// ---- the class methods (hidden: reached only through the class entries) ----
OM_return_code _snmp_appl_syn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_appl_syn_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_obj_syntax_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_obj_syntax_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_simple_syntax_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_simple_syntax_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_get_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_get_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_get_result_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_get_result_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_response_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_response_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_service_error_init(IMP_OBJECT* pobj);
OM_return_code _snmp_service_error_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _snmp_set_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_set_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_set_result_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_set_result_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _snmp_trap_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _snmp_trap_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);
OM_return_code _var_bind_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _var_bind_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, P_OP_RSP* pctrl);

}  // extern "C"
