// The entries of a session's confirmation and indication queues and the
// small operations that fill and empty them.
#include <qzc_pmclient.h>

#include <mutex>
#include <unordered_map>

#include "mpapi_int.h"
#include "xmp_queue.h"
#include "xmp_saf.h"

namespace {

IMP_SAF_QUEUE* entryOf(LINK_element* e) { return reinterpret_cast<IMP_SAF_QUEUE*>(e); }

// The session's queue in hidden attribute t, made and marked present on
// first use when make is set.
LINK_list_head* queueOf(IMP_OBJECT* s, OM_type t, bool make) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(s, t, &index, &present, &slot) != OM_SUCCESS) return nullptr;
    auto* head = static_cast<LINK_list_head**>(slot);
    if (present) return *head;
    if (!make) return nullptr;
    *head = _mp_link_create(OM_TRUE, 0);
    if (*head) _mp_attr_set_present(s, index, OM_TRUE);
    return *head;
}

// Confirmation entries by queue and invoke id. Replies are matched to
// their entry once per message; a walk of a queue of thousands of
// outstanding requests for each would grow with the square of the load.
struct Key {
    const LINK_list_head* queue;
    OM_sint32 id;
    bool operator==(const Key& o) const { return queue == o.queue && id == o.id; }
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        return std::hash<const void*>()(k.queue) ^ (std::hash<OM_sint32>()(k.id) * 0x9E3779B97F4A7C15ull);
    }
};
std::mutex g_index_lock;
std::unordered_map<Key, IMP_SAF_QUEUE*, KeyHash>& index() {
    static auto* m = new std::unordered_map<Key, IMP_SAF_QUEUE*, KeyHash>();
    return *m;
}

void indexForget(IMP_SAF_QUEUE* pqe) {
    std::lock_guard<std::mutex> g(g_index_lock);
    auto it = index().find(Key{pqe->link.head, pqe->id});
    if (it != index().end() && it->second == pqe) index().erase(it);
}

void deleteResults(IMP_SAF_QUEUE* pqe, bool objects) {
    if (!pqe->presult_head) return;
    while (LINK_element* e = pqe->presult_head->next) {
        auto* r = reinterpret_cast<IMP_RESULT_QUEUE*>(e);
        if (objects && r->presult_obj) _mp_internal_delete(r->presult_obj, OM_TRUE);
        _mp_link_remove(e);
        _mp_free(r);
    }
}

}  // namespace

extern "C" {

IMP_SAF_QUEUE* _mp_saf_queue_new(void) {
    auto* q = static_cast<IMP_SAF_QUEUE*>(_mp_malloc(sizeof(IMP_SAF_QUEUE), OM_TRUE));
    if (!q) return nullptr;
    q->presult_head = _mp_link_create(OM_FALSE, 0);
    if (!q->presult_head) {
        _mp_free(q);
        return nullptr;
    }
    return q;
}

void _mp_saf_queue_delete(IMP_SAF_QUEUE* pqe, OM_boolean objects) {
    if (!pqe) return;
    deleteResults(pqe, objects != OM_FALSE);
    if (pqe->presult_head) _mp_link_destroy(pqe->presult_head);
    if (pqe->link.head) {
        indexForget(pqe);
        _mp_link_remove(&pqe->link);
    }
    _mp_free(pqe);
}

void _mp_saf_queue_empty(IMP_SAF_QUEUE* pqe) {
    if (pqe) deleteResults(pqe, true);
}

IMP_SAF_QUEUE* _mp_confirm_locate(IMP_OBJECT* psobj, OM_sint32 id) {
    LINK_list_head* q = queueOf(psobj, IMP_SESSION_PCON_QHEAD, false);
    if (!q) return nullptr;
    {
        std::lock_guard<std::mutex> g(g_index_lock);
        auto it = index().find(Key{q, id});
        if (it != index().end()) return it->second;
    }
    // An entry queued without the index (or one of two of the same id).
    for (LINK_element* e = q ? q->next : nullptr; e; e = e->next)
        if (entryOf(e)->id == id) return entryOf(e);
    return nullptr;
}

MP_status _mp_build_indicateq(IMP_OBJECT* psobj, const P_OP_RSP* pctrl, IMP_RESULT_QUEUE* pre, OM_sint32 primitive) {
    IMP_SAF_QUEUE* q = _mp_saf_queue_new();
    if (!q) return MP_INSUFFICIENT_RESOURCES;
    LINK_list_head* ind = queueOf(psobj, IMP_SESSION_PIND_QHEAD, true);
    if (!ind || _mp_link_add_to_end(&pre->link, q->presult_head) != OM_SUCCESS) {
        _mp_saf_queue_delete(q, OM_FALSE);
        return MP_INSUFFICIENT_RESOURCES;
    }
    q->qtime = time(nullptr);
    q->id = pctrl ? pctrl->transactid : 0;
    q->primitive = primitive;
    q->mode = pctrl && pctrl->fu.cnfmode ? MP_T_CONFIRMED : MP_T_NON_CONFIRMED;
    q->complete = OM_TRUE;
    if (_mp_link_add_to_end(&q->link, ind) != OM_SUCCESS) {
        _mp_link_remove(&pre->link);
        _mp_saf_queue_delete(q, OM_FALSE);
        return MP_INSUFFICIENT_RESOURCES;
    }
    return MP_SUCCESS;
}

MP_status _mp_receive_enqueue(IMP_OBJECT* psobj, const P_OP_RSP* pctrl, IMP_SAF_QUEUE* pqe, OM_uint16 attr_type,
                              IMP_OBJECT* probj, OM_sint32 primitive, OM_boolean err_obj) {
    auto* r = static_cast<IMP_RESULT_QUEUE*>(_mp_malloc(sizeof(IMP_RESULT_QUEUE), OM_TRUE));
    if (!r) {
        if (probj) _mp_internal_delete(probj, OM_TRUE);
        return MP_INSUFFICIENT_RESOURCES;
    }
    *r = IMP_RESULT_QUEUE{LINK_element{}, probj, err_obj, attr_type};
    if (pqe) {
        if (_mp_link_add_to_end(&r->link, pqe->presult_head) != OM_SUCCESS) {
            if (probj) _mp_internal_delete(probj, OM_TRUE);
            _mp_free(r);
            return MP_INSUFFICIENT_RESOURCES;
        }
        pqe->primitive = primitive;
        if (!pctrl || !pctrl->linked) pqe->complete = OM_TRUE;
        return MP_SUCCESS;
    }
    MP_status st = _mp_build_indicateq(psobj, pctrl, r, primitive);
    if (st != MP_SUCCESS) {
        if (probj) _mp_internal_delete(probj, OM_TRUE);
        _mp_free(r);
    }
    return st;
}

void _mp_confirm_error(IMP_SAF_QUEUE* pqe, MP_status mpstat) {
    if (!pqe) return;
    _mp_saf_queue_empty(pqe);
    uintptr_t small = reinterpret_cast<uintptr_t>(mpstat);
    IMP_OBJECT* err = small <= 3 ? nullptr : _mp_handle_obj(mpstat);
    _mp_receive_enqueue(nullptr, nullptr, pqe, 0, err, pqe->primitive, OM_TRUE);
    pqe->complete = OM_TRUE;
}

void _mp_session_terminate(IMP_OBJECT* psobj, OM_sint32 err) {
    IMP_WS_TABLE* pws = _mp_obj_ws(psobj);
    LINK_list_head* q = queueOf(psobj, IMP_SESSION_PCON_QHEAD, false);
    for (LINK_element* e = q ? q->next : nullptr; e; e = e->next) {
        OM_descriptor param{};
        param.syntax = OM_S_INTEGER;
        param.value.integer = err;
        _mp_confirm_error(entryOf(e), _mp_error_obj_build(pws, 1, 1012, &param));
    }
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(psobj, IMP_SESSION_TERMINATED, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<OM_boolean*>(slot) = OM_TRUE;
        _mp_attr_set_present(psobj, index, OM_TRUE);
    }
}

LINK_list_head* _mp_confirm_queue(IMP_OBJECT* psobj, OM_boolean make) {
    return queueOf(psobj, IMP_SESSION_PCON_QHEAD, make != OM_FALSE);
}

void _mp_confirm_index_add(IMP_OBJECT*, IMP_SAF_QUEUE* pqe) {
    if (!pqe->link.head) return;
    std::lock_guard<std::mutex> g(g_index_lock);
    index()[Key{pqe->link.head, pqe->id}] = pqe;
}

void _mp_session_queue_discard(LINK_list_head* phead) {
    if (!phead) return;
    while (LINK_element* e = phead->next) _mp_saf_queue_delete(entryOf(e), OM_TRUE);
    _mp_link_destroy(phead);
}

}  // extern "C"
