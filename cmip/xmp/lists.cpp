// The doubly linked lists every collection of the library is kept in. None of
// these calls locks: callers bracket changes and walks with the list's lock.
#include "mpapi_int.h"

extern "C" {

// Count, ends and SemHandle are not set here, so the block has to come back zeroed. Without
// create_sem the handle stays null and lock and unlock return OM_PERMANENT_ERROR.
LINK_list_head* _mp_link_create(OM_boolean create_sem, uintptr_t sem_id) {
    auto* head = static_cast<LINK_list_head*>(_mp_malloc(sizeof(LINK_list_head), OM_TRUE));
    if (!head) return nullptr;
    if (create_sem &&
        _mp_sem_create(IMP_SEM_MUTEX, sem_id, 3, &head->SemHandle, &head->psem_name) != OM_SUCCESS) {
        _mp_free(head);
        return nullptr;
    }
    return head;
}

// The head's next is the first element and its prev the last. The chain is not circular: both
// outer links are null.
OM_return_code _mp_link_add_to_end(LINK_element* pelement, LINK_list_head* phead) {
    pelement->next = nullptr;
    pelement->prev = phead->prev;
    pelement->head = phead;
    if (phead->prev)
        phead->prev->next = pelement;
    else
        phead->next = pelement;
    phead->prev = pelement;
    phead->count++;
    return OM_SUCCESS;
}

// Positions count from 0. In A, B, C position 1 gives A, X, B, C, and 3 or more appends. An empty
// list always appends, so the walk below never meets a null.
OM_return_code _mp_link_insert_at_pos(LINK_element* pelement, LINK_list_head* phead,
                                      OM_uint32 position) {
    if (position >= phead->count) return _mp_link_add_to_end(pelement, phead);
    pelement->head = phead;
    LINK_element* after = phead->next;
    for (OM_uint32 i = 0; i < position; i++) after = after->next;
    pelement->next = after;
    pelement->prev = after->prev;
    if (after->prev)
        after->prev->next = pelement;
    else
        phead->next = pelement;
    after->prev = pelement;
    phead->count++;
    return OM_SUCCESS;
}

LINK_element* _mp_link_get_at_pos(LINK_list_head* phead, OM_uint32 position) {
    if (position >= phead->count) return nullptr;
    LINK_element* e = phead->next;
    for (OM_uint32 i = 0; i < position; i++) e = e->next;
    return e;
}

// Unlinks without freeing; the element's memory stays the caller's concern.
OM_return_code _mp_link_remove(LINK_element* pelement) {
    LINK_list_head* head = pelement->head;
    if (!head || head->count == 0) return OM_SYSTEM_ERROR;
    if (pelement->prev)
        pelement->prev->next = pelement->next;
    else
        head->next = pelement->next;
    if (pelement->next)
        pelement->next->prev = pelement->prev;
    else
        head->prev = pelement->prev;
    head->count--;
    return OM_SUCCESS;
}

OM_uint32 _mp_link_get_count(const LINK_list_head* phead) { return phead->count; }

// A list made without a semaphore reports an error here instead of passing as locked.
OM_return_code _mp_link_lock(LINK_list_head* phead, OM_uint32 timeout) {
    if (!phead || !phead->SemHandle) return OM_PERMANENT_ERROR;
    return _mp_sem_lock(phead->SemHandle, timeout);
}

OM_return_code _mp_link_unlock(LINK_list_head* phead) {
    if (!phead || !phead->SemHandle) return OM_PERMANENT_ERROR;
    return _mp_sem_unlock(phead->SemHandle);
}

// A list with elements is refused and left intact. An empty one is freed even when closing its
// semaphore fails, so the head must not be used afterwards.
OM_return_code _mp_link_destroy(LINK_list_head* phead) {
    if (phead->count != 0) return OM_TEMPORARY_ERROR;
    OM_return_code rc = OM_SUCCESS;
    if (phead->SemHandle) {
        rc = _mp_sem_close(IMP_SEM_MUTEX, phead->SemHandle);
        _mp_free(phead->psem_name);
    }
    _mp_free(phead);
    return rc;
}

}  // extern "C"
