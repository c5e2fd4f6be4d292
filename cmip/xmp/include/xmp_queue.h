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
// The session's confirmation queue; made and marked present on first use
// when make is TRUE, else null while it has none.
LINK_list_head* _mp_confirm_queue(IMP_OBJECT* psobj, OM_boolean make);
// Makes the entry, already in the session's confirmation queue, findable
// by its invoke id without a walk of the queue.
void _mp_confirm_index_add(IMP_OBJECT* psobj, IMP_SAF_QUEUE* pqe);

// ---- handing results out ----------------------------------------------------------
// Waits, with the service lock held, until the synchronous request id of the
// calling thread is complete or a limit is reached; its results in *presult.
MP_status _mp_receive_sync(IMP_OBJECT* psobj, OM_sint32 id, OM_private_object* presult);
MP_status _mp_sync_dequeue(IMP_SAF_QUEUE* pqe, IMP_OBJECT* psobj, IMP_WS_TABLE* pws, OM_private_object* presult);
// The entry's results as sub-objects of one multiple reply.
MP_status _mp_multiple_reply(IMP_SAF_QUEUE* pqe, IMP_WS_TABLE* pws, OM_private_object* presult);
MP_status _mp_receive_async(IMP_OBJECT* psobj, OM_sint32* pprimitive, OM_sint32* pmode, OM_sint32* pcompletion,
                            MP_status* prext, OM_private_object* paext, OM_sint32* pid);
// Whether the session holds an indication or a result for thread tid.
OM_boolean _mp_data_ready(IMP_OBJECT* psobj, OM_uint32 tid);
void _mp_internal_abandon(IMP_OBJECT* psobj, OM_sint32 invoke_id);

// ---- reading what the postmaster sent ---------------------------------------------------
// Reads and queues every message waiting on the session (service lock held).
void _mp_p_receive(IMP_OBJECT* psobj);
// Turns one message (its header and len octets of PDU) into its object and
// queues it on its confirmation entry or as an indication.
void _mp_receive_decode(IMP_OBJECT* psobj, struct P_OP_RSP* pctrl, OM_uint32 len, const OM_uint8* ppdu);

}  // extern "C"
