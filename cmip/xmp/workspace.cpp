// Workspaces: the root that links every workspace of the process, the shared
// function table, starting and ending a workspace, object records and the
// checks that tell what kind of object a record is.
#include <atomic>
#include <mutex>

#include "mpapi_int.h"
#include "xmp_ber.h"
#include "xmp_tarn.h"

extern "C" {

OM_uint32 mpP_confirm_requestor_thread = 1;
OM_uint32 mpP_long_string_threshold = 4096;
OM_uint32 mpP_max_objects = 0;
OM_uint32 mpP_max_outstanding_operations = 2000;
OM_uint32 mpP_mp_wait_indefinite_timeout = 60;
OM_uint32 mpP_om_put_atomic = 1;
OM_uint32 mpP_response_timeout = 600;

}  // extern "C"

namespace {

IMP_WS_TABLE ws;

// Workspaces ended (counted under the root's lock as each begins to end):
// a thread keeps the last workspace it found in the root's list and takes it
// for valid again, without the lock or a walk of the list, while none ended
// since (none was freed) and it is still linked there.
std::atomic<uint64_t> g_wsEnded{0};
struct KnownWorkspace {
    const void* ws = nullptr;
    uint64_t ended = 0;
};
__attribute__((tls_model("initial-exec"))) thread_local KnownWorkspace t_knownWs;

// Whether the workspace is still in the root's list: the link before it
// leads to it. Only for one found there since no workspace ended, so that
// neither it nor a neighbour has been freed.
bool stillLinked(const IMP_WS_TABLE* p) {
    const LINK_element* e = &p->ll;
    const LINK_element* prev = __atomic_load_n(&e->prev, __ATOMIC_ACQUIRE);
    const LINK_element* to = prev ? __atomic_load_n(&prev->next, __ATOMIC_ACQUIRE)
                                  : __atomic_load_n(&ws.pprivate_ll->next, __ATOMIC_ACQUIRE);
    return to == e;
}

OMP_functions ws_functions = {
    0,           _mp_copy, _mp_copy_value, _mp_create, _mp_decode, _mp_delete, _mp_encode,
    _mp_get,     _mp_instance, _mp_put,    _mp_read,   _mp_remove, _mp_write};

// Serialises preparing the root; made once, waited on without limit.
HMTX initLock() {
    static HMTX h = [] {
        HMTX m = 0;
        DosCreateMutexSem(nullptr, &m, 0, 0);
        return m;
    }();
    return h;
}

IMP_WS_TABLE* wsOfLink(LINK_element* e) {
    return reinterpret_cast<IMP_WS_TABLE*>(reinterpret_cast<char*>(e) - offsetof(IMP_WS_TABLE, ll));
}

void destroyList(LINK_list_head*& l) {
    if (l) _mp_link_destroy(l);
    l = nullptr;
}

}  // namespace

extern "C" {

IMP_WS_TABLE* _mp_get_root_workspace(void) { return &ws; }

OM_boolean _mp_workspace_init(IMP_WS_TABLE* proot_ws, IMP_WS_TABLE* pws) {
    pws->functions = proot_ws->functions;
    pws->pid = proot_ws->pid;
    pws->shutdown = OM_FALSE;
    pws->ppublic_ll = _mp_link_create(OM_TRUE, reinterpret_cast<uintptr_t>(&pws->ppublic_ll));
    if (pws->ppublic_ll)
        pws->pprivate_ll = _mp_link_create(OM_TRUE, reinterpret_cast<uintptr_t>(&pws->pprivate_ll));
    if (pws->pprivate_ll)
        pws->ppackage_ll = _mp_link_create(OM_TRUE, reinterpret_cast<uintptr_t>(&pws->ppackage_ll));
    if (!pws->ppackage_ll || !_mp_package_init(pws)) {
        destroyList(pws->ppackage_ll);
        destroyList(pws->pprivate_ll);
        destroyList(pws->ppublic_ll);
        return OM_FALSE;
    }
    return OM_TRUE;
}

OM_workspace mp_initialize(void) {
    MPT_ENTRY(LEVEL_MP, "mp_initialize");
    HMTX lock = initLock();
    if (DosRequestMutexSem(lock, TARN_SEM_INDEFINITE_WAIT) != TARN_NO_ERROR) {
        MPT_PROCESS(LEVEL_MP, "mp_initialize - initialisation lock not obtained");
        return nullptr;
    }
    if (ws.pid == 0 || !ws.pprivate_ll) {
        // A root whose preparation failed part way is prepared afresh.
        ws = IMP_WS_TABLE{};
        ws.functions = &ws_functions;
        LINK_list_head* list = nullptr;
        if (_mp_package_feature_init())
            list = _mp_link_create(OM_TRUE, reinterpret_cast<uintptr_t>(&ws.pprivate_ll));
        if (!list) {
            DosReleaseMutexSem(lock);
            MPT(LEVEL_MP, DEBUG_ERROR, "mp_initialize - root workspace not prepared", 0, 0, 0, 0, 0, 0, 0);
            return nullptr;
        }
        ws.pprivate_ll = list;
        ws.pid = _get_pid();
    }
    DosReleaseMutexSem(lock);

    auto* pws = static_cast<IMP_WS_TABLE*>(_mp_malloc(sizeof(IMP_WS_TABLE), OM_TRUE));
    if (!pws) {
        MPT(LEVEL_MP, DEBUG_ERROR, "mp_initialize - no memory", 0, 0, 0, 0, 0, 0, 0);
        return nullptr;
    }
    if (!_mp_workspace_init(&ws, pws)) {
        _mp_free(pws);
        MPT(LEVEL_MP, DEBUG_ERROR, "mp_initialize - workspace not initialised", 0, 0, 0, 0, 0, 0, 0);
        return nullptr;
    }
    _mp_link_lock(ws.pprivate_ll, IMP_LOCK_TIMEOUT);
    _mp_link_insert_at_pos(&pws->ll, ws.pprivate_ll, 0);
    _mp_link_unlock(ws.pprivate_ll);
    MPT(LEVEL_MP, DEBUG_EXIT, "mp_initialize", 1, DT_ADDRESS, pws, 0, 0, 0, 0);
    return reinterpret_cast<OM_workspace>(pws);
}

MP_status mp_shutdown(OM_workspace workspace) {
    MPT_ENTRY1(LEVEL_MP, "mp_shutdown", DT_ADDRESS, workspace);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(workspace);
    if (!_mp_ws_valid(pws)) {
        MPT(LEVEL_MP, DEBUG_ERROR, "mp_shutdown", 1, DT_MP_STATUS, MP_NO_WORKSPACE, 0, 0, 0, 0);
        return MP_NO_WORKSPACE;
    }
    // Only the first caller goes on; the flag is set under the root's lock.
    _mp_link_lock(ws.pprivate_ll, IMP_LOCK_TIMEOUT);
    OM_boolean already = pws->shutdown;
    pws->shutdown = OM_TRUE;
    g_wsEnded.fetch_add(1);
    _mp_link_unlock(ws.pprivate_ll);
    if (already) return MP_SUCCESS;

    _mp_link_lock(pws->ppackage_ll, IMP_LOCK_TIMEOUT);
    for (IMP_OIDHEAP* h = pws->poid_heap; h;) {
        IMP_OIDHEAP* next = h->pnext;
        _mp_free(h);
        h = next;
    }
    pws->poid_heap = nullptr;
    while (LINK_element* e = pws->ppackage_ll->next) {
        _mp_link_remove(e);
        _mp_free(e);
    }
    _mp_link_unlock(pws->ppackage_ll);

    _mp_link_lock(pws->pprivate_ll, IMP_LOCK_TIMEOUT);
    for (LINK_element* e = pws->pprivate_ll->next; e;) {
        auto* o = reinterpret_cast<IMP_OBJECT*>(e);
        if (mpapi::hidden(o)->padding == IMP_TOP_LEVEL_MARK) {
            _mp_internal_delete(o, OM_TRUE);
            e = pws->pprivate_ll->next;
        } else {
            e = e->next;
        }
    }
    // Sub-objects whose holder is gone already cannot remain; any left over
    // (a holder that lost its mark) go too, so that the list can be destroyed.
    while (LINK_element* e = pws->pprivate_ll->next) {
        auto* o = reinterpret_cast<IMP_OBJECT*>(e);
        mpapi::hidden(o)->padding = IMP_TOP_LEVEL_MARK;
        _mp_internal_delete(o, OM_TRUE);
    }
    _mp_link_unlock(pws->pprivate_ll);

    _mp_link_lock(pws->ppublic_ll, IMP_LOCK_TIMEOUT);
    while (LINK_element* e = pws->ppublic_ll->next) _mp_internal_delete(reinterpret_cast<IMP_OBJECT*>(e), OM_FALSE);
    _mp_link_unlock(pws->ppublic_ll);

    _mp_link_lock(ws.pprivate_ll, IMP_LOCK_TIMEOUT);
    _mp_link_remove(&pws->ll);
    _mp_link_unlock(ws.pprivate_ll);

    _mp_link_destroy(pws->ppublic_ll);
    _mp_link_destroy(pws->pprivate_ll);
    _mp_link_destroy(pws->ppackage_ll);
    _mp_free(pws);
    MPT(LEVEL_MP, DEBUG_EXIT, "mp_shutdown", 1, DT_MP_STATUS, MP_SUCCESS, 0, 0, 0, 0);
    return MP_SUCCESS;
}

OM_boolean _mp_ws_valid(const void* pwt) {
    if (!pwt || !ws.pprivate_ll) return OM_FALSE;
    KnownWorkspace& known = t_knownWs;
    if (known.ws == pwt && known.ended == g_wsEnded.load() && stillLinked(static_cast<const IMP_WS_TABLE*>(pwt)))
        return OM_TRUE;
    OM_boolean found = OM_FALSE;
    _mp_link_lock(ws.pprivate_ll, IMP_LOCK_TIMEOUT);
    for (LINK_element* e = ws.pprivate_ll->next; e; e = e->next)
        if (wsOfLink(e) == pwt) {
            found = OM_TRUE;
            break;
        }
    // One that has begun to end is not kept: it is found only until it goes.
    if (found && !static_cast<const IMP_WS_TABLE*>(pwt)->shutdown) known = KnownWorkspace{pwt, g_wsEnded.load()};
    _mp_link_unlock(ws.pprivate_ll);
    return found;
}

OM_boolean _mp_ws_started(const void* pwt) {
    return _mp_ws_valid(pwt) && static_cast<const IMP_WS_TABLE*>(pwt)->pid != 0 ? OM_TRUE : OM_FALSE;
}

IMP_OBJECT* _mp_malloc_obj(IMP_WS_TABLE* pwt, size_t size, OM_boolean public_obj) {
    if (mpP_max_objects > 0 &&
        _mp_link_get_count(pwt->ppublic_ll) + _mp_link_get_count(pwt->pprivate_ll) >= mpP_max_objects)
        return nullptr;
    auto* o = static_cast<IMP_OBJECT*>(_mp_malloc(size, OM_TRUE));
    if (!o) return nullptr;
    LINK_list_head* list = public_obj ? pwt->ppublic_ll : pwt->pprivate_ll;
    _mp_link_lock(list, IMP_LOCK_TIMEOUT);
    _mp_link_insert_at_pos(&o->link_desc.ll, list, 0);
    _mp_link_unlock(list);
    return o;
}

OM_return_code _mp_free_obj(IMP_OBJECT* pobj) {
    LINK_list_head* list = pobj->link_desc.ll.head;
    if (list) {
        _mp_link_lock(list, IMP_LOCK_TIMEOUT);
        _mp_link_remove(&pobj->link_desc.ll);
        _mp_link_unlock(list);
        pobj->link_desc.ll.head = nullptr;
    }
    if (!mpapi::forgetHandle(pobj)) _mp_free(pobj);
    return OM_SUCCESS;
}

OM_return_code _mp_find_obj(IMP_WS_TABLE* pwt, IMP_OBJECT* pobj) {
    (void)pobj;
    return _mp_ws_valid(pwt) ? OM_SUCCESS : OM_NO_SUCH_WORKSPACE;
}

OM_return_code _mp_priv_obj_valid(IMP_OBJECT* pobj) {
    if (!pobj) return OM_NOT_PRIVATE;
    if (!(pobj->ext_desc.syntax & OM_S_SERVICE_GENERATED) || !(pobj->int_desc.syntax & OM_S_PRIVATE))
        return OM_NOT_PRIVATE;
    if (!(pobj->int_desc.syntax & OM_S_SERVICE_GENERATED)) return OM_NOT_THE_SERVICES;
    if (!_mp_ws_valid(_mp_obj_ws(pobj))) return OM_NO_SUCH_WORKSPACE;
    return OM_SUCCESS;
}

OM_return_code _mp_service_obj_valid(IMP_OBJECT* pobj, OM_boolean* pobj_type) {
    if (!pobj) return OM_NOT_THE_SERVICES;
    if (!(pobj->ext_desc.syntax & OM_S_SERVICE_GENERATED) || !(pobj->int_desc.syntax & OM_S_SERVICE_GENERATED))
        return OM_NOT_THE_SERVICES;
    if (pobj->int_desc.syntax & OM_S_PRIVATE) {
        if (!_mp_ws_valid(_mp_obj_ws(pobj))) return OM_NO_SUCH_WORKSPACE;
        *pobj_type = OM_TRUE;
        return OM_SUCCESS;
    }
    *pobj_type = OM_FALSE;
    return OM_SUCCESS;
}

OM_return_code _mp_client_obj_valid(OM_object pext) {
    if (!pext) return OM_POINTER_INVALID;
    return (pext->syntax & OM_S_SERVICE_GENERATED) ? OM_POINTER_INVALID : OM_SUCCESS;
}

void _mp_saf_lock(void) { _mp_link_lock(ws.pprivate_ll, IMP_LOCK_TIMEOUT); }
void _mp_saf_unlock(void) { _mp_link_unlock(ws.pprivate_ll); }

}  // extern "C"
