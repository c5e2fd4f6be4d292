// What the request, response and receive sides of the service primitives
// share inside the library: the common bodies of the primitives and the
// small queries on sessions and objects they all make.
#pragma once

#include "mpapi_int.h"
#include "xmp_queue.h"
#include "xmp_saf.h"
#include "xmp_services.h"
#include "xmp_tarn.h"

extern "C" {

// Checks the session and context of a request or response and runs the
// context's pack method; *pcobj is the context (made when pcext is null).
MP_status _mp_xxx_verify(OM_private_object psext, OM_private_object pcext, IMP_SAF_REQ* psaf_req,
                         IMP_OBJECT** pcobj);
// The common body of the request primitives: poid the class the argument
// must be an instance of, operation its code.
MP_status _mp_xxx_req(OM_private_object psext, OM_private_object pcext, OM_object paext, OM_private_object* presult,
                      OM_sint32* pinvoke_id, const OM_uint8* poid, OM_sint32 operation);
// Encodes psaf_req's object and sends it; a confirmed request gets its
// entry and, when synchronous, waits for its results.
MP_status _mp_p_operation(IMP_SAF_REQ* psaf_req, OM_private_object* presult, OM_sint32* pinvoke_id);
MP_status _mp_build_confirmq(IMP_SAF_REQ* psaf_req);

typedef OM_boolean (*IMP_RSP_CALLBACK)(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
// The common body of the response primitives: poid the class of the empty
// result sent when none is given (null: none), pxxx_callback the check.
MP_status _mp_xxx_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint32 invoke_id,
                      const OM_uint8* poid, OM_sint32 operation, IMP_RSP_CALLBACK pxxx_callback);
OM_boolean _mp_get_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_set_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_action_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_event_report_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_create_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_delete_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);
OM_boolean _mp_cancel_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req);

}  // extern "C"

namespace mpapi::service {

MP_status libraryError(IMP_WS_TABLE* pws, OM_enumeration problem);
// A communications error (problem 1012) whose integer parameter is code.
MP_status communicationsError(IMP_WS_TABLE* pws, OM_sint32 code);
// Whether the object's class is one of the SNMP package's.
bool isSnmp(const IMP_OBJECT* o);
// Whether the object's class carries the error-class bit.
bool isErrorClass(const IMP_OBJECT* o);
bool instanceOf(IMP_WS_TABLE* pws, IMP_OBJECT* o, const OM_uint8* oid);
bool hiddenPresent(IMP_OBJECT* o, OM_type t, void** slot);
// The bound session behind a handle (its bind value in *bind), or null.
IMP_OBJECT* boundSession(OM_object h, OM_sint32* bind);
bool terminated(IMP_OBJECT* s);
// A session queue in hidden attribute t, or null while it has none.
LINK_list_head* queue(IMP_OBJECT* s, OM_type t);
int descriptorOf(IMP_OBJECT* s);
OM_sint32 intAttr(IMP_OBJECT* o, OM_type t, OM_sint32 absent);
// The object to send: the private object itself, or a private copy of a
// public one (*copy set), made with or without its initial values.
OM_return_code privateArgument(OM_object h, IMP_WS_TABLE* pws, bool initial, IMP_OBJECT** out, bool* copy);
MP_status packObject(IMP_OBJECT* o, IMP_SAF_REQ* r, OM_enumeration problem);

}  // namespace mpapi::service
