// The Tarn system calls the library is written against, supplied here by the
// library itself: recursive named mutexes and event semaphores with
// time-outs, process and thread information, descriptor waits by poll, and
// module calls that load nothing (module lookup goes by dlopen instead).
#pragma once

#include <cstdint>
#include <sys/types.h>

extern "C" {

typedef uintptr_t HMTX;
typedef uintptr_t HEV;
typedef uintptr_t HMODULE;

// Results of the semaphore calls.
#define TARN_NO_ERROR 0u
#define TARN_ERROR_INVALID_HANDLE 6u
#define TARN_ERROR_NOT_ENOUGH_MEMORY 8u
#define TARN_ERROR_TIMEOUT 640u
#define TARN_ERROR_NOT_OWNER 288u
#define TARN_ERROR_ALREADY_POSTED 299u
#define TARN_ERROR_ALREADY_RESET 300u
#define TARN_ERROR_SEM_BUSY 301u
#define TARN_SEM_INDEFINITE_WAIT 0xFFFFFFFFu

// A mutex may be requested again by its owner; each request needs a release.
uint32_t DosCreateMutexSem(const char* name, HMTX* handle, uint32_t flags, uint32_t owned);
uint32_t DosRequestMutexSem(HMTX handle, uint32_t timeout_ms);
uint32_t DosReleaseMutexSem(HMTX handle);
uint32_t DosCloseMutexSem(HMTX handle);
uint32_t DosQueryMutexSem(HMTX handle, uint32_t* owner_pid, uint32_t* owner_tid, uint32_t* count);
uint32_t DosCreateEventSem(const char* name, HEV* handle, uint32_t flags, uint32_t posted);
uint32_t DosQueryEventSem(HEV handle, uint32_t* post_count);
uint32_t DosCloseEventSem(HEV handle);
uint32_t DosResetEventSem(HEV handle, uint32_t* post_count);
uint32_t DosPostEventSem(HEV handle);
uint32_t DosWaitEventSem(HEV handle, uint32_t timeout_ms);
void DOSSLEEP(void);

typedef struct {
    uint32_t pib_ulpid;
    uint32_t pib_ulppid;
    uint32_t pib_hmte;
    char* pib_pchcmd;
    char* pib_pchenv;
    uint32_t pib_flstatus;
    uint32_t pib_ultype;
} pib_s;
typedef struct {
    uint32_t tib2_ultid;
    uint32_t tib2_ulpri;
    uint32_t tib2_version;
    uint16_t tib2_usMCCount;
    uint16_t tib2_fMCForceFlag;
} tib2_s;
typedef struct {
    void* tib_pexchain;
    void* tib_pstack;
    void* tib_pstacklimit;
    tib2_s* tib_ptib2;
    uint32_t tib_version;
    uint32_t tib_arbpointer;
} tib_s;

// Both blocks belong to the calling thread and are rewritten on every call.
void DosGetInfoBlocks(tib_s** ptib, pib_s** ppib);
uint32_t _get_pid(void);
// The kernel's id of the calling thread.
uint32_t _get_tid(void);

// 0 readable, 1 time-out, -1 the wait failed.
int SmsSelectWithBindId(uint32_t bindId, uint32_t timeoutValue);
// Waits on the read descriptors of the set below numberOfFileDescriptors; a
// time-out of zero means no limit. The number of ready descriptors, 0 on
// time-out, -1 on failure.
struct timeval;
int SmsSelect(int numberOfFileDescriptors, void* readMaskptr, void* pnull1, void* pnull2,
              struct timeval* timeoutptr);

// Waits until one of the descriptors (any numbers) is readable, at most
// timeout_ms (-1: no limit): poll's result, the number of descriptors with
// something to tell, 0 on time-out, -1 on failure. mp_wait's wait: a set
// of SmsSelect holds the descriptors below 1024 alone.
struct pollfd;
int SmsPoll(struct pollfd* fds, unsigned count, int timeout_ms);

uint32_t DosLoadModule(char* error_buffer, uint32_t size, const char* name, HMODULE* handle);
uint32_t DosQueryProcAddr(HMODULE handle, uint32_t ordinal, const char* name, void** address);
uint32_t DosFreeModule(HMODULE handle);

}  // extern "C"
