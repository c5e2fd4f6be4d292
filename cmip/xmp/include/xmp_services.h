// The XMP service primitives over a bound session: requests to a peer,
// responses to what a peer asked, receiving confirmations and indications,
// waiting on several sessions and abandoning an outstanding request.
#pragma once

#include "xmp.h"
#include "xmp_cmis.h"  // the CMIS attributes the service primitives look into

extern "C" {

typedef OM_sint32 OM_sint;

// ---- what mp_receive hands out --------------------------------------------------------
enum {
    MP_ACTION_CNF = 1, MP_ACTION_IND = 2, MP_CANCEL_GET_CNF = 3, MP_CANCEL_GET_IND = 4,
    MP_CREATE_CNF = 5, MP_CREATE_IND = 6, MP_DELETE_CNF = 7, MP_DELETE_IND = 8,
    MP_EVENT_REPORT_CNF = 9, MP_EVENT_REPORT_IND = 10, MP_GET_CNF = 11, MP_GET_IND = 12,
    MP_GET_NEXT_IND = 13, MP_SET_CNF = 14, MP_SET_IND = 15
};
enum {
    MP_T_COMPLETED = 1,    // the last result of a request
    MP_T_INCOMING = 2,     // an indication
    MP_T_NOTHING = 3,      // nothing queued, nothing outstanding
    MP_T_OUTSTANDING = 4,  // nothing queued, requests of this thread outstanding
    MP_T_PARTIAL = 5       // one result of a request that has more
};

// Problems of the library's own errors.
enum {
    MP_E_BAD_ARGUMENT = 1002, MP_E_BAD_CONTEXT = 1004, MP_E_BAD_RESULT = 1008, MP_E_BAD_SESSION = 1009,
    MP_E_COMMUNICATIONS_PROBLEM = 1012, MP_E_NOT_SUPPORTED = 1014, MP_E_SESSION_TERMINATED = 1016,
    MP_E_SIZE_LIMIT_EXCEEDED = 1017, MP_E_TIME_LIMIT_EXCEEDED = 1018, MP_E_TOO_MANY_OPERATIONS = 1019
};


typedef struct {
    OM_private_object bound_session;  // null ends the list
    OM_boolean activated;
} MP_Waiting_Sessions;

// ---- requests: the invoke id in *pinvoke_id; with a synchronous context the
// call waits and the result comes in *presult (or as the error status) ----------------
MP_status mp_get_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                     OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_set_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                     OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_action_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                        OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_event_report_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                              OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_create_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                        OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_delete_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                        OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_get_next_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                          OM_private_object* presult, OM_sint* pinvoke_id);
MP_status mp_cancel_get_req(OM_private_object psext, OM_private_object pcext, OM_object paext,
                            OM_sint* pinvoke_id);

// ---- responses to the indication of invoke_id; prext null sends the empty result ----
MP_status mp_get_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id);
MP_status mp_set_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id);
MP_status mp_action_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id);
MP_status mp_event_report_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext,
                              OM_sint invoke_id);
MP_status mp_create_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id);
MP_status mp_delete_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id);
MP_status mp_cancel_get_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext,
                            OM_sint invoke_id);

// ---- receiving, waiting, abandoning ------------------------------------------------------
// One result or indication of the session: the result error in *prext, the
// result or argument in *paext; both belong to the caller.
MP_status mp_receive(OM_private_object psext, OM_sint* pprimitive, OM_sint* pmode, OM_sint* pcompletion,
                     MP_status* prext, OM_private_object* paext, OM_sint* pid);
// Marks the sessions of plist that have something to receive, waiting up to
// timeout ms (0: the configured indefinite wait) when none has yet.
MP_status mp_wait(MP_Waiting_Sessions* plist, OM_workspace pwt, OM_uint32 timeout);
// Forgets the outstanding request invoke_id; a later reply to it is dropped.
MP_status mp_abandon(OM_private_object pext, OM_sint invoke_id);
// The postmaster's association id of the message read last, when invoke_id
// is its invoke id (MP_SUCCESS); otherwise -1 and the value 100.
MP_status mp_get_assoc_id(OM_sint invoke_id, OM_sint* passoc_id);

}  // extern "C"
