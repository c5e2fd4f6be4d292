// What the CMIS package's tables and methods share inside the module: the
// exported names, the method routines (local to the module) and the helpers
// on slots, sub-objects and request memory. The module reaches libmpapi
// only through its exported routines.
#pragma once

#include <qzc_pei.h>

#include <cstddef>
#include <cstring>

#include "xmp_cmis.h"
#include "xmp_pkg_module.h"
#include "xmp_saf.h"
#include "xmp_tables.h"
#include "xmp_trace.h"

// Keeps a name visible outside the shared object even when the module is built with hidden symbols
// as the default.
#define CMIS_EXPORT __attribute__((visibility("default")))

extern "C" {

// In C++ a const object at namespace scope is local to its source file unless it was declared
// extern before. The source that defines these names must therefore include this header, or they
// would not be exported.
CMIS_EXPORT extern const IMP_PACKAGE_ENTRY _cmis_pkg_table;
// Both the entries and the pointers to them are constant. The array's size is part of the
// declaration, so a class added to the table needs MP_CMIS_CLASS_COUNT raised with it.
CMIS_EXPORT extern const IMP_PACKAGE_CLASS_ENTRY* const _cmis_class_table[MP_CMIS_CLASS_COUNT];
// The class identifiers are arrays of 11 octets, of which the parameter check in ofClass compares
// the first 10. C linkage gives them unmangled names, so renaming one changes the module's
// interface.
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ACTION_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ACTION_ERROR_INFO[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ACTION_INFO[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ACTION_REPLY[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ACTION_TYPE_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ATTRIBUTE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ATTRIBUTE_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ATTRIBUTE_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ATTRIBUTE_ID_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ATTRIBUTE_ID_LIST[11];
// Parameter class of problem 19, classInstanceConflict.
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_BASE_MANAGED_OBJECT_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_ACTION_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_ACTION_RESULT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_CANCEL_GET_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_CREATE_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_CREATE_RESULT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_DELETE_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_DELETE_RESULT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_EVENT_REPORT_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_EVENT_REPORT_RESULT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_FILTER[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_GET_ARGUMENT[11];
// Parameter class of problem 7, getListError. Its counterpart for problem 8 is
// IMP_D_MP_C_CMIS_SET_LIST_ERROR.
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_GET_LIST_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_GET_RESULT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_LINKED_REPLY_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_SERVICE_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_SET_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_SET_LIST_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CMIS_SET_RESULT[11];
// With IMP_D_MP_C_PROCESSING_FAILURE, one of the two parameter classes that a service error may
// leave out.
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_COMPLEXITY_LIMITATION[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_CREATE_OBJECT_INSTANCE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_DELETE_ERROR[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_ERROR_INFO[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_EVENT_REPLY[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_EVENT_TYPE_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_FILTER_ITEM[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_GET_INFO_STATUS[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_INVALID_ARGUMENT_VALUE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_MISSING_ATTRIBUTE_VALUE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_MODIFICATION[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_MULTIPLE_REPLY[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_NO_SUCH_ACTION[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_NO_SUCH_ACTION_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_NO_SUCH_ARGUMENT[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_NO_SUCH_EVENT_ID[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_NO_SUCH_EVENT_TYPE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_OBJECT_CLASS[11];
// Required as the parameter of four problems: 1, 11, 12 and 17.
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_OBJECT_INSTANCE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_PROCESSING_FAILURE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SCOPE[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SET_INFO_STATUS[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SETOF_CMIS_FILTER[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SPECIFIC_ERROR_INFO[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SUBSTRING[11];
CMIS_EXPORT extern const OM_uint8 IMP_D_MP_C_SUBSTRINGS[11];

// ---- the class methods and verify routines (hidden: reached only through the tables) ----
OM_return_code _cmis_getarg_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
// The pack methods have one signature in common, so a change to it has to be made to all of them
// at once.
OM_return_code _cmis_set_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_delete_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_action_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_create_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_canget_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _create_oi_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_obj_clas_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_obj_inst_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _cmis_attribute_id_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
// Reports success even when the object has no hidden time attribute, so its return code does not
// tell whether the time was set.
OM_return_code _cmis_service_error_init(IMP_OBJECT* pobj);
// The validation methods answer OM_TRUE for a valid object. They must not return an
// OM_return_code, because OM_SUCCESS and OM_FALSE are both 0 and a success would read as invalid.
OM_boolean _cmis_service_error_validation(IMP_OBJECT* pobj);
OM_boolean _cmis_attribute_error_validation(IMP_OBJECT* pobj);
OM_boolean _modification_validation(IMP_OBJECT* pobj);
// Verify routines return OM_SUCCESS to let a value be put and an error code to refuse it, the
// reverse in sense of the validation methods above.
OM_return_code _cmis_prob_num_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr, IMP_PUTSTRUCT* pput_struct);
OM_return_code _substring_string_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr, IMP_PUTSTRUCT* pput_struct);

}  // extern "C"

// The verify routine of MP_ERROR_STATUS of each class that has one.
namespace a_err_i {
// These three stand outside the extern "C" block for a reason: functions with C linkage and the
// same name are one function even in different namespaces, so the three definitions would collide.
OM_return_code _error_status_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr, IMP_PUTSTRUCT* pput_struct);
}
namespace aid_err {
OM_return_code _error_status_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr, IMP_PUTSTRUCT* pput_struct);
}
namespace attr_err {
OM_return_code _error_status_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr, IMP_PUTSTRUCT* pput_struct);
}

namespace cmispkg {

// The value is a uintptr_t so that a pointer or a number can be traced through the same parameter.
void trace(OM_uint32 level, OM_uint32 kind, const char* name, OM_uint32 type, uintptr_t value);
// The name and level given here should be repeated in the matching leave. A routine that enters at
// a level of its own must pass it there too, or the exit is traced at LEVEL_OBJ.
void enter(const char* name, OM_uint32 level = LEVEL_OBJ);
// Gives back rc, so that a routine can end with return leave(...) and trace each of its exits. A
// plain return after enter would leave the trace without its end.
OM_return_code leave(const char* name, OM_return_code rc, OM_uint32 level = LEVEL_OBJ);
// The counterpart of leave for validation methods: it takes and returns an OM_boolean and has no
// level to choose.
OM_boolean answer(const char* name, OM_boolean valid);

using xmppkg::allocate;
using xmppkg::Attr;
using xmppkg::int32;
using xmppkg::object;
using xmppkg::packSub;
using xmppkg::query;
using xmppkg::recordOf;
using xmppkg::str;

// TRUE once the object carries the validated mark.
bool validated(IMP_OBJECT* o);

}  // namespace cmispkg
