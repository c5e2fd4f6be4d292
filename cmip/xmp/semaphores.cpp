// The library's semaphore wrappers: named semaphores over the Tarn calls,
// every failure of the layer below reported as OM_SYSTEM_ERROR (and traced
// with the layer's own code), a time-out as OM_TEMPORARY_ERROR.
#include <cstdio>

#include "mpapi_int.h"
#include "xmp_tarn.h"

namespace {

// The layer's own code survives only in the trace, so it is written before being reduced to one of
// two errors. Time-outs are traced too.
OM_return_code mapped(const char* name, uint32_t rc) {
    if (rc == TARN_NO_ERROR) return OM_SUCCESS;
    MPT(LEVEL_SYS, DEBUG_ERROR, name, 1, DT_INT_DEC, rc, 0, 0, 0, 0);
    return rc == TARN_ERROR_TIMEOUT ? OM_TEMPORARY_ERROR : OM_SYSTEM_ERROR;
}

}  // namespace

extern "C" {

// "\SEM32\XMPAPI\MUTEX\" or "\SEM32\XMPAPI\EVENT\", five hex digits of the
// process id, a backslash, eight hex digits of the identifier.
char* _mp_create_sem_name(uintptr_t id, OM_uint32 sem_type) {
    // 35 octets fit the name exactly: a prefix of 20, five digits, a backslash, eight digits and
    // the terminator. Process 0x1A2B with identifier 0x1234 gives 01A2B\00001234 after the prefix.
    // The caller frees the result.
    char* name = static_cast<char*>(_mp_malloc(35, OM_TRUE));
    if (!name) return nullptr;
    char pid[16];
    snprintf(pid, sizeof pid, "%5.5X", _get_pid());
    // The precision on pid cuts a longer process id to its first five digits, which keeps the
    // length fixed; only the low 32 bits of id enter the name.
    snprintf(name, 35, "%s%.5s\\%8.8X",
             sem_type == IMP_SEM_MUTEX ? "\\SEM32\\XMPAPI\\MUTEX\\" : "\\SEM32\\XMPAPI\\EVENT\\", pid,
             static_cast<unsigned>(id & 0xFFFFFFFFu));
    return name;
}

// On success the caller owns *psem_name; on failure it is null and nothing is left to free.
OM_return_code _mp_sem_create(OM_uint32 sem_type, uintptr_t id, OM_uint32 init_state,
                              uintptr_t* psem_handle, char** psem_name) {
    char* name = _mp_create_sem_name(id, sem_type);
    *psem_name = name;
    if (!name) return OM_SYSTEM_ERROR;
    // init_state is read differently by type: a mutex starts out owned only for 2, an event starts
    // posted for any nonzero value.
    uint32_t rc = sem_type == IMP_SEM_MUTEX
                      ? DosCreateMutexSem(name, psem_handle, 0, init_state == 2)
                      : DosCreateEventSem(name, psem_handle, 0, init_state != 0);
    if (rc != TARN_NO_ERROR) {
        _mp_free(name);
        *psem_name = nullptr;
        return mapped("_mp_sem_create", rc);
    }
    return OM_SUCCESS;
}

OM_return_code _mp_sem_query(OM_uint32 sem_type, uintptr_t sem_handle, OM_uint32* sem_state,
                             OM_uint32* pid, OM_uint32* tid) {
    if (sem_type == IMP_SEM_MUTEX) return mapped("_mp_sem_query", DosQueryMutexSem(sem_handle, pid, tid, sem_state));
    // An event has no owner, so both ids are reported as 0; for an event either pointer may be
    // null.
    if (pid) *pid = 0;
    if (tid) *tid = 0;
    return mapped("_mp_sem_query", DosQueryEventSem(sem_handle, sem_state));
}

OM_return_code _mp_sem_close(OM_uint32 sem_type, uintptr_t sem_handle) {
    return mapped("_mp_sem_close", sem_type == IMP_SEM_MUTEX ? DosCloseMutexSem(sem_handle)
                                                             : DosCloseEventSem(sem_handle));
}

OM_return_code _mp_sem_reset(uintptr_t sem_handle) {
    uint32_t count;
    uint32_t rc = DosResetEventSem(sem_handle, &count);
    // Resetting an event that is already reset counts as success and is not traced. The count is
    // required by the call but dropped.
    return rc == TARN_ERROR_ALREADY_RESET ? (OM_return_code)OM_SUCCESS : mapped("_mp_sem_reset", rc);
}

OM_return_code _mp_sem_post(uintptr_t sem_handle) {
    uint32_t rc = DosPostEventSem(sem_handle);
    // A repeated post is likewise success, so callers need not track the event's state.
    return rc == TARN_ERROR_ALREADY_POSTED ? (OM_return_code)OM_SUCCESS : mapped("_mp_sem_post", rc);
}

// OM_TEMPORARY_ERROR here means the time ran out before the event was posted.
OM_return_code _mp_sem_wait(uintptr_t sem_handle, OM_uint32 msec_wait_time) {
    return mapped("_mp_sem_wait", DosWaitEventSem(sem_handle, msec_wait_time));
}

// After a time-out the caller does not hold the mutex and must not call _mp_sem_unlock for it.
OM_return_code _mp_sem_lock(uintptr_t sem_handle, OM_uint32 msec_wait_time) {
    return mapped("_mp_sem_lock", DosRequestMutexSem(sem_handle, msec_wait_time));
}

OM_return_code _mp_sem_unlock(uintptr_t sem_handle) {
    return mapped("_mp_sem_unlock", DosReleaseMutexSem(sem_handle));
}

}  // extern "C"
