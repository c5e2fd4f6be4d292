// Handing a session's queued results to the application: mp_receive one at
// a time, the synchronous wait of a request that blocks for its results,
// mp_wait over several sessions' descriptors and mp_abandon of an
// outstanding request.
#include <poll.h>

#include <vector>

#include "xmp_service_int.h"

using namespace mpapi::service;

namespace {

constexpr OM_uint8 kMultipleReply[10] = IMP_PKG_CLASS_OID(2, 2041);
constexpr uint32_t kSyncPollMs = 5000;

IMP_SAF_QUEUE* entryOf(LINK_element* e) { return reinterpret_cast<IMP_SAF_QUEUE*>(e); }
IMP_RESULT_QUEUE* resultOf(LINK_element* e) { return reinterpret_cast<IMP_RESULT_QUEUE*>(e); }

OM_uint32 receivingThread() { return mpP_confirm_requestor_thread == 1 ? _get_tid() : 0; }

IMP_OBJECT* sessionOf(OM_object h) {
    IMP_OBJECT* s = nullptr;
    if (!h || mpapi::privateObj(h, &s) != OM_SUCCESS) return nullptr;
    const OM_string& c = s->ext_desc.value.string;
    if (c.length != 10 || memcmp(c.elements, IMP_D_MP_C_SESSION, 10) != 0) return nullptr;
    return s;
}

}  // namespace

extern "C" {

MP_status _mp_multiple_reply(IMP_SAF_QUEUE* pqe, IMP_WS_TABLE* pws, OM_private_object* presult) {
    OM_object_identifier cls{10, const_cast<OM_uint8*>(kMultipleReply)};
    IMP_OBJECT* reply = nullptr;
    if (_mp_internal_create(&cls, OM_FALSE, pws, &reply, OM_FALSE, OM_TRUE) != OM_SUCCESS)
        return MP_INSUFFICIENT_RESOURCES;
    for (LINK_element* e = pqe->presult_head->next; e; e = e->next) {
        IMP_RESULT_QUEUE* r = resultOf(e);
        if (!r->presult_obj) break;
        OM_descriptor d[2]{};
        d[0].type = MP_REPLIES;
        d[0].syntax = OM_S_OBJECT | OM_S_PRIVATE;
        d[0].value.object.object = mpapi::handleOf(r->presult_obj);
        IMP_PUTSTRUCT put{};
        put.pdobj = reply;
        put.psext = d;
        put.mod = OM_INSERT_AT_END;
        if (_mp_internal_put(&put, OM_FALSE) != OM_SUCCESS) {
            _mp_internal_delete(reply, OM_TRUE);
            return MP_INSUFFICIENT_RESOURCES;
        }
    }
    *presult = mpapi::handleOf(reply);
    return MP_SUCCESS;
}

MP_status _mp_sync_dequeue(IMP_SAF_QUEUE* pqe, IMP_OBJECT*, IMP_WS_TABLE* pws, OM_private_object* presult) {
    OM_uint32 n = _mp_link_get_count(pqe->presult_head);
    if (n == 0) {
        *presult = nullptr;
        _mp_saf_queue_delete(pqe, OM_TRUE);
        return MP_SUCCESS;
    }
    if (pqe->complete && n == 1) {
        IMP_RESULT_QUEUE* r = resultOf(pqe->presult_head->next);
        MP_status st = MP_SUCCESS;
        if (!r->presult_obj)
            *presult = nullptr;
        else if (r->error_obj)
            st = mpapi::handleOf(r->presult_obj);
        else
            *presult = mpapi::handleOf(r->presult_obj);
        _mp_saf_queue_delete(pqe, OM_FALSE);
        return st;
    }
    MP_status st = _mp_multiple_reply(pqe, pws, presult);
    _mp_saf_queue_delete(pqe, OM_TRUE);
    return st;
}

MP_status _mp_receive_sync(IMP_OBJECT* psobj, OM_sint32 id, OM_private_object* presult) {
    IMP_WS_TABLE* pws = _mp_obj_ws(psobj);
    OM_uint32 self = _get_tid();
    IMP_SAF_QUEUE* pqe = _mp_confirm_locate(psobj, id);
    if (pqe && pqe->tid != self) {
        pqe = nullptr;
        LINK_list_head* q = _mp_confirm_queue(psobj, OM_FALSE);
        for (LINK_element* e = q ? q->next : nullptr; e && !pqe; e = e->next)
            if (entryOf(e)->id == id && entryOf(e)->tid == self) pqe = entryOf(e);
    }
    if (!pqe) return libraryError(pws, MP_E_BAD_SESSION);
    bool time_limit = false, size_limit = false;
    while (!pqe->complete) {
        int fd = descriptorOf(psobj);
        _mp_saf_unlock();
        SmsSelectWithBindId(static_cast<uint32_t>(fd), kSyncPollMs);
        _mp_saf_lock();
        _mp_p_receive(psobj);
        if (pqe->complete) break;
        if (pqe->ttime != 0 && pqe->ttime < time(nullptr)) {
            time_limit = true;
            break;
        }
        if (pqe->max_response > 0 &&
            _mp_link_get_count(pqe->presult_head) > static_cast<OM_uint32>(pqe->max_response)) {
            size_limit = true;
            break;
        }
    }
    OM_private_object result = nullptr;
    MP_status st = _mp_sync_dequeue(pqe, psobj, pws, &result);
    if (st == MP_SUCCESS && (time_limit || size_limit)) {
        OM_descriptor param{};
        const OM_descriptor* pp = nullptr;
        if (result) {
            param.syntax = OM_S_OBJECT;
            param.value.object.object = result;
            pp = &param;
        }
        st = _mp_error_obj_build(pws, 2, time_limit ? MP_E_TIME_LIMIT_EXCEEDED : MP_E_SIZE_LIMIT_EXCEEDED, pp);
        result = nullptr;
    }
    if (presult) *presult = result;
    else if (result) om_delete(result);
    return st;
}

MP_status _mp_receive_async(IMP_OBJECT* psobj, OM_sint32* pprimitive, OM_sint32* pmode, OM_sint32* pcompletion,
                            MP_status* prext, OM_private_object* paext, OM_sint32* pid) {
    OM_uint32 tid = receivingThread();
    if (!terminated(psobj)) _mp_p_receive(psobj);
    auto handOut = [&](IMP_RESULT_QUEUE* r) {
        if (!r->presult_obj) return;
        if (r->error_obj)
            *prext = mpapi::handleOf(r->presult_obj);
        else
            *paext = mpapi::handleOf(r->presult_obj);
    };
    LINK_list_head* conf = _mp_confirm_queue(psobj, OM_FALSE);
    for (LINK_element* e = conf ? conf->next : nullptr; e; e = e->next) {
        IMP_SAF_QUEUE* q = entryOf(e);
        if (q->tid != tid || _mp_link_get_count(q->presult_head) == 0) continue;
        *pprimitive = q->primitive;
        *pid = q->id;
        IMP_RESULT_QUEUE* r = resultOf(q->presult_head->next);
        handOut(r);
        _mp_link_remove(&r->link);
        if (_mp_link_get_count(q->presult_head) > 0 || !q->complete) {
            *pcompletion = MP_T_PARTIAL;
        } else {
            _mp_saf_queue_delete(q, OM_FALSE);
            *pcompletion = MP_T_COMPLETED;
        }
        _mp_free(r);
        return MP_SUCCESS;
    }
    LINK_list_head* ind = queue(psobj, IMP_SESSION_PIND_QHEAD);
    if (ind && ind->next) {
        IMP_SAF_QUEUE* q = entryOf(ind->next);
        *pprimitive = q->primitive;
        *pid = q->id;
        *pmode = q->mode;
        if (q->presult_head->next) handOut(resultOf(q->presult_head->next));
        _mp_saf_queue_delete(q, OM_FALSE);
        *pcompletion = MP_T_INCOMING;
        return MP_SUCCESS;
    }
    if (terminated(psobj)) return libraryError(_mp_obj_ws(psobj), MP_E_SESSION_TERMINATED);
    *pcompletion = MP_T_NOTHING;
    for (LINK_element* e = conf ? conf->next : nullptr; e; e = e->next)
        if (entryOf(e)->tid == tid) {
            *pcompletion = MP_T_OUTSTANDING;
            break;
        }
    return MP_SUCCESS;
}

MP_status mp_receive(OM_private_object psext, OM_sint* pprimitive, OM_sint* pmode, OM_sint* pcompletion,
                     MP_status* prext, OM_private_object* paext, OM_sint* pid) {
    MPT_ENTRY(LEVEL_MP, "mp_receive");
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
    IMP_OBJECT* s = sessionOf(psext);
    MP_status st = MP_INVALID_SESSION;
    if (s && _mp_obj_validate(s) && hiddenPresent(s, IMP_SESSION_BIND_ID, nullptr)) {
        _mp_saf_lock();
        st = _mp_receive_async(s, &primitive, &mode, &completion, &rext, &aext, &id);
        _mp_saf_unlock();
    }
    if (pprimitive) *pprimitive = primitive;
    if (pmode) *pmode = mode;
    if (pcompletion) *pcompletion = completion;
    if (prext) *prext = rext;
    if (paext) *paext = aext;
    if (pid) *pid = id;
    MPT(LEVEL_MP, st == MP_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, "mp_receive", 1, DT_MP_STATUS, st, 0, 0, 0, 0);
    return st;
}

OM_boolean _mp_data_ready(IMP_OBJECT* psobj, OM_uint32 tid) {
    LINK_list_head* ind = queue(psobj, IMP_SESSION_PIND_QHEAD);
    if (ind && ind->count > 0) return OM_TRUE;
    LINK_list_head* conf = _mp_confirm_queue(psobj, OM_FALSE);
    for (LINK_element* e = conf ? conf->next : nullptr; e; e = e->next)
        if (entryOf(e)->tid == tid && _mp_link_get_count(entryOf(e)->presult_head) > 0) return OM_TRUE;
    return OM_FALSE;
}

// Every session's own descriptor is polled, whatever its number: a fixed
// mask of descriptors would be written out of bounds past its width.
MP_status mp_wait(MP_Waiting_Sessions* plist, OM_workspace pwt, OM_uint32 timeout) {
    MPT_ENTRY(LEVEL_MP, "mp_wait");
    if (!_mp_ws_started(pwt)) return MP_NO_WORKSPACE;
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(pwt);
    OM_uint32 tid = receivingThread();
    std::vector<pollfd> fds;
    bool ready = false;
    for (MP_Waiting_Sessions* w = plist; w && w->bound_session; w++) {
        IMP_OBJECT* s = sessionOf(w->bound_session);
        if (!s || !hiddenPresent(s, IMP_SESSION_BIND_ID, nullptr)) return MP_INVALID_SESSION;
        if (terminated(s)) return libraryError(pws, MP_E_SESSION_TERMINATED);
        fds.push_back(pollfd{descriptorOf(s), POLLIN, 0});
        w->activated = _mp_data_ready(s, tid);
        if (w->activated) ready = true;
    }
    if (ready) return MP_SUCCESS;
    uint64_t ms = timeout;
    if (ms == 0) ms = mpP_mp_wait_indefinite_timeout > 0 ? mpP_mp_wait_indefinite_timeout * 1000ull : 1000000000ull;
    int r = SmsPoll(fds.data(), static_cast<unsigned>(fds.size()), ms > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int>(ms));
    size_t i = 0;
    for (MP_Waiting_Sessions* w = plist; w && w->bound_session; w++, i++)
        w->activated = r > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ? OM_TRUE : OM_FALSE;
    MPT_EXIT(LEVEL_MP, "mp_wait");
    return MP_SUCCESS;
}

void _mp_internal_abandon(IMP_OBJECT* psobj, OM_sint32 invoke_id) {
    if (!_mp_confirm_queue(psobj, OM_FALSE)) return;
    _mp_saf_lock();
    _mp_saf_queue_delete(_mp_confirm_locate(psobj, invoke_id), OM_TRUE);
    _mp_saf_unlock();
}

MP_status mp_abandon(OM_private_object pext, OM_sint invoke_id) {
    MPT_ENTRY(LEVEL_MP, "mp_abandon");
    IMP_OBJECT* s = sessionOf(pext);
    if (!s) return MP_INVALID_SESSION;
    _mp_internal_abandon(s, invoke_id);
    return MP_SUCCESS;
}

}  // extern "C"
