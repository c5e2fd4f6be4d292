// A bound session's two queues: confirmation entries (one per confirmed
// request still awaiting or holding its results) and indication entries
// (one per request or notification a peer sent), each entry with its list
// of result elements.
#pragma once

#include <time.h>

#include "xmp_tables.h"

struct P_OP_RSP;

extern "C" {

typedef struct {
    LINK_element link;
    OM_uint32 tid;    // the thread that may receive a confirmation; 0 any
    time_t qtime;     // when the entry was made
    time_t ttime;     // deadline of a synchronous request; 0 none
    OM_sint32 id;     // invoke id
    OM_sint32 fu_op;  // operation code of the request
    OM_sint32 pei_type;
    OM_sint32 primitive;  // receive primitive of the latest result; 0 none yet
    OM_sint32 mode;       // of an indication: MP_T_CONFIRMED 1 or MP_T_NON_CONFIRMED 2
    OM_boolean async;
    OM_boolean complete;  // no further result will come
    OM_sint32 max_response;
    LINK_list_head* presult_head;
} IMP_SAF_QUEUE;

typedef struct {
    LINK_element link;
    IMP_OBJECT* presult_obj;  // null: the result carries no object
    OM_boolean error_obj;
    OM_uint16 attr_type;  // the linked-reply attribute it came under; 0 none
} IMP_RESULT_QUEUE;

// A new entry with an empty result list, not yet in a queue; null when
// memory is short.
IMP_SAF_QUEUE* _mp_saf_queue_new(void);
// Deletes the entry (null is ignored) with its result elements, and their
// objects when objects is TRUE, and takes it out of its queue.
void _mp_saf_queue_delete(IMP_SAF_QUEUE* pqe, OM_boolean objects);
// Deletes the entry's result elements and their objects; the entry stays.
void _mp_saf_queue_empty(IMP_SAF_QUEUE* pqe);
// The first confirmation entry of the session with that invoke id, or null.
IMP_SAF_QUEUE* _mp_confirm_locate(IMP_OBJECT* psobj, OM_sint32 id);
// Adds a received indication of one result at the end of the session's
// indication queue, made on first use.
MP_status _mp_build_indicateq(IMP_OBJECT* psobj, const struct P_OP_RSP* pctrl, IMP_RESULT_QUEUE* pre,
                              OM_sint32 primitive);
// Queues a result: on the confirmation entry pqe, or as a new indication
// when pqe is null. On failure the object is deleted, never left behind.
MP_status _mp_receive_enqueue(IMP_OBJECT* psobj, const struct P_OP_RSP* pctrl, IMP_SAF_QUEUE* pqe,
                              OM_uint16 attr_type, IMP_OBJECT* probj, OM_sint32 primitive, OM_boolean err_obj);
// Turns the entry into a failed one: its results give way to the error
// object behind mpstat (none for the small codes 1 to 3), and it is complete.
void _mp_confirm_error(IMP_SAF_QUEUE* pqe, MP_status mpstat);
// Fails every outstanding request of the session with a communications
// error of parameter err and marks the session terminated; indications stay.
void _mp_session_terminate(IMP_OBJECT* psobj, OM_sint32 err);
// Deletes every entry of a session queue (with their objects) and the queue.
void _mp_session_queue_discard(LINK_list_head* phead);

}  // extern "C"
