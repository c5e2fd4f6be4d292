// The Tarn calls on this platform. Mutexes are real and recursive: the owner
// may request one again (list walks that delete objects lock the same list
// twice), and a request that cannot be granted within its time-out fails.
// Thread ids are the kernel's, so the library can tell threads apart. Every
// call writes its entry and its exit to the trace at LEVEL_SYS.
#include "xmp_tarn.h"

#include <errno.h>

#include <poll.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mpapi_int.h"

namespace {

// A recursive mutex with time-outs, kept as an owner and a count under a
// plain mutex, so that waiting and handing over go through one condition.
struct TarnMutex {
    std::mutex lock;
    std::condition_variable released;
    uint32_t owner = 0;  // a thread id; 0 when nobody holds it
    uint32_t count = 0;
    uint32_t waiting = 0;  // threads in a wait: a release with none wakes nobody
};

struct TarnEvent {
    std::mutex lock;
    std::condition_variable posted;
    uint32_t post_count = 0;
};

TarnMutex* mutexOf(HMTX h) { return reinterpret_cast<TarnMutex*>(h); }
TarnEvent* eventOf(HEV h) { return reinterpret_cast<TarnEvent*>(h); }

thread_local tib2_s tls_tib2;
thread_local tib_s tls_tib;
thread_local pib_s tls_pib;

// Every lock and release asks for the caller's ids, so they are asked of the
// kernel once: the thread id once per thread, the process id once per
// process. A fork's child starts with the forking thread's cache, which
// names the parent; the child clears both before it runs on.
std::atomic<uint32_t> gPid{0};
thread_local uint32_t tls_tid = 0;

void forgetIdsInChild() {
    gPid.store(0, std::memory_order_relaxed);
    tls_tid = 0;
}

const int kForkHook = pthread_atfork(nullptr, nullptr, forgetIdsInChild);

uint32_t processId() {
    uint32_t pid = gPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<uint32_t>(getpid());
        gPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

uint32_t threadId() {
    if (tls_tid == 0) tls_tid = static_cast<uint32_t>(syscall(SYS_gettid));
    return tls_tid;
}



uint32_t createMutex(HMTX* handle, uint32_t owned) {
    if (!handle) return TARN_ERROR_INVALID_HANDLE;
    auto* m = new TarnMutex;
    if (!m) return TARN_ERROR_NOT_ENOUGH_MEMORY;
    if (owned) {
        m->owner = threadId();
        m->count = 1;
    }
    *handle = reinterpret_cast<HMTX>(m);
    return TARN_NO_ERROR;
}

uint32_t requestMutex(HMTX handle, uint32_t timeout_ms) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    uint32_t self = threadId();
    std::unique_lock<std::mutex> g(m->lock);
    if (m->owner == self) {
        m->count++;
        return TARN_NO_ERROR;
    }
    auto free = [m] { return m->owner == 0; };
    // A free mutex is taken without reading the clock, which a timed wait
    // does before it looks at the mutex.
    if (!free()) {
        m->waiting++;
        bool got = true;
        if (timeout_ms == TARN_SEM_INDEFINITE_WAIT)
            m->released.wait(g, free);
        else
            got = m->released.wait_for(g, std::chrono::milliseconds(timeout_ms), free);
        m->waiting--;
        if (!got) return TARN_ERROR_TIMEOUT;
    }
    m->owner = self;
    m->count = 1;
    return TARN_NO_ERROR;
}

uint32_t releaseMutex(HMTX handle) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    bool wake;
    {
        std::lock_guard<std::mutex> g(m->lock);
        if (m->owner != threadId()) return TARN_ERROR_NOT_OWNER;
        if (--m->count != 0) return TARN_NO_ERROR;
        m->owner = 0;
        wake = m->waiting != 0;
    }
    if (wake) m->released.notify_one();
    return TARN_NO_ERROR;
}

uint32_t closeMutex(HMTX handle) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(m->lock);
        if (m->owner != 0 && m->owner != threadId()) return TARN_ERROR_SEM_BUSY;
    }
    delete m;
    return TARN_NO_ERROR;
}

uint32_t queryMutex(HMTX handle, uint32_t* owner_pid, uint32_t* owner_tid, uint32_t* count) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(m->lock);
    if (owner_pid) *owner_pid = m->owner ? processId() : 0;
    if (owner_tid) *owner_tid = m->owner;
    if (count) *count = m->count;
    return TARN_NO_ERROR;
}

uint32_t createEvent(HEV* handle, uint32_t posted) {
    if (!handle) return TARN_ERROR_INVALID_HANDLE;
    auto* e = new TarnEvent;
    if (!e) return TARN_ERROR_NOT_ENOUGH_MEMORY;
    e->post_count = posted ? 1 : 0;
    *handle = reinterpret_cast<HEV>(e);
    return TARN_NO_ERROR;
}

uint32_t queryEvent(HEV handle, uint32_t* post_count) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (post_count) *post_count = e->post_count;
    return TARN_NO_ERROR;
}

uint32_t closeEvent(HEV handle) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    delete e;
    return TARN_NO_ERROR;
}

uint32_t resetEvent(HEV handle, uint32_t* post_count) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (post_count) *post_count = e->post_count;
    if (e->post_count == 0) return TARN_ERROR_ALREADY_RESET;
    e->post_count = 0;
    return TARN_NO_ERROR;
}

uint32_t postEvent(HEV handle) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(e->lock);
        if (e->post_count++ != 0) return TARN_ERROR_ALREADY_POSTED;
    }
    e->posted.notify_all();
    return TARN_NO_ERROR;
}

uint32_t waitEvent(HEV handle, uint32_t timeout_ms) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    std::unique_lock<std::mutex> g(e->lock);
    auto posted = [e] { return e->post_count != 0; };
    if (timeout_ms == TARN_SEM_INDEFINITE_WAIT) {
        e->posted.wait(g, posted);
        return TARN_NO_ERROR;
    }
    return e->posted.wait_for(g, std::chrono::milliseconds(timeout_ms), posted) ? TARN_NO_ERROR
                                                                               : TARN_ERROR_TIMEOUT;
}

void infoBlocks(tib_s** ptib, pib_s** ppib) {
    (void)kForkHook;
    if (ppib) {
        tls_pib = pib_s{};
        tls_pib.pib_ulpid = processId();
        tls_pib.pib_ulppid = tls_pib.pib_ulpid;
        *ppib = &tls_pib;
    }
    if (ptib) {
        tls_tib2 = tib2_s{};
        tls_tib2.tib2_ultid = threadId();
        tls_tib = tib_s{};
        tls_tib.tib_ptib2 = &tls_tib2;
        *ptib = &tls_tib;
    }
}

// Waits by poll, so a descriptor of any number can be waited on.
int selectBindId(uint32_t bindId, uint32_t timeoutValue) {
    struct pollfd p = {static_cast<int>(bindId & 0xFFFF), POLLIN, 0};
    int ms = static_cast<int>((timeoutValue / 1000) * 1000);
    int n = poll(&p, 1, ms);
    if (n < 0) return -1;
    return n > 0 ? 0 : 1;
}

int selectSet(int numberOfFileDescriptors, void* readMaskptr, struct timeval* timeoutptr) {
    if (!readMaskptr || !timeoutptr || numberOfFileDescriptors < 0) return -1;
    fd_set* set = static_cast<fd_set*>(readMaskptr);
    int limit = numberOfFileDescriptors < FD_SETSIZE ? numberOfFileDescriptors : FD_SETSIZE;
    struct pollfd fds[FD_SETSIZE];
    int n = 0;
    for (int fd = 0; fd < limit; fd++)
        if (FD_ISSET(fd, set)) fds[n++] = {fd, POLLIN, 0};
    int ms = -1;
    if (timeoutptr->tv_sec != 0 || timeoutptr->tv_usec != 0)
        ms = static_cast<int>(timeoutptr->tv_sec * 1000 + timeoutptr->tv_usec / 1000);
    int r = poll(fds, n, ms);
    if (r < 0) return -1;
    FD_ZERO(set);
    int ready = 0;
    for (int i = 0; i < n; i++)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
            FD_SET(fds[i].fd, set);
            ready++;
        }
    return ready;
}

// A wait on a list of descriptors of any number.
int pollList(struct pollfd* fds, unsigned count, int timeout_ms) {
    int r;
    do r = poll(fds, count, timeout_ms);
    while (r < 0 && errno == EINTR);
    return r;
}

// Every call of the layer is traced at LEVEL_SYS: its entry with what it
// was given, its exit with its result, an error record for a failure. The
// trace facility itself asks the ids of threadId and processId, untraced.
uint32_t status(const char* name, uint32_t rc) {
    MPT(LEVEL_SYS, rc == TARN_NO_ERROR ? DEBUG_EXIT : DEBUG_ERROR, name, 1, DT_INT_DEC, rc, 0, 0, 0, 0);
    return rc;
}
int waited(const char* name, int rc) {
    MPT(LEVEL_SYS, rc < 0 ? DEBUG_ERROR : DEBUG_EXIT, name, 1, DT_INT_DEC, static_cast<uint32_t>(rc), 0, 0, 0, 0);
    return rc;
}
#define TARN_ENTRY(name, n, t1, v1, t2, v2) MPT(LEVEL_SYS, DEBUG_ENTRY, name, n, t1, v1, t2, v2, 0, 0)

}  // namespace

namespace mpapi {

uint32_t tarnThreadId() { return threadId(); }

}  // namespace mpapi

extern "C" {

uint32_t DosCreateMutexSem(const char*, HMTX* handle, uint32_t, uint32_t owned) {
    TARN_ENTRY("DosCreateMutexSem", 1, DT_BOOLEAN, owned, 0, 0);
    const uint32_t rc = createMutex(handle, owned);
    MPT(LEVEL_SYS, rc == TARN_NO_ERROR ? DEBUG_EXIT : DEBUG_ERROR, "DosCreateMutexSem", 2, DT_INT_DEC, rc, DT_INT_HEX,
        rc == TARN_NO_ERROR ? *handle : 0, 0, 0);
    return rc;
}

uint32_t DosRequestMutexSem(HMTX handle, uint32_t timeout_ms) {
    TARN_ENTRY("DosRequestMutexSem", 2, DT_INT_HEX, handle, DT_INT_DEC, timeout_ms);
    return status("DosRequestMutexSem", requestMutex(handle, timeout_ms));
}

uint32_t DosReleaseMutexSem(HMTX handle) {
    TARN_ENTRY("DosReleaseMutexSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosReleaseMutexSem", releaseMutex(handle));
}

uint32_t DosCloseMutexSem(HMTX handle) {
    TARN_ENTRY("DosCloseMutexSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosCloseMutexSem", closeMutex(handle));
}

uint32_t DosQueryMutexSem(HMTX handle, uint32_t* owner_pid, uint32_t* owner_tid, uint32_t* count) {
    TARN_ENTRY("DosQueryMutexSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosQueryMutexSem", queryMutex(handle, owner_pid, owner_tid, count));
}

uint32_t DosCreateEventSem(const char*, HEV* handle, uint32_t, uint32_t posted) {
    TARN_ENTRY("DosCreateEventSem", 1, DT_BOOLEAN, posted, 0, 0);
    const uint32_t rc = createEvent(handle, posted);
    MPT(LEVEL_SYS, rc == TARN_NO_ERROR ? DEBUG_EXIT : DEBUG_ERROR, "DosCreateEventSem", 2, DT_INT_DEC, rc, DT_INT_HEX,
        rc == TARN_NO_ERROR ? *handle : 0, 0, 0);
    return rc;
}

uint32_t DosQueryEventSem(HEV handle, uint32_t* post_count) {
    TARN_ENTRY("DosQueryEventSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosQueryEventSem", queryEvent(handle, post_count));
}

uint32_t DosCloseEventSem(HEV handle) {
    TARN_ENTRY("DosCloseEventSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosCloseEventSem", closeEvent(handle));
}

uint32_t DosResetEventSem(HEV handle, uint32_t* post_count) {
    TARN_ENTRY("DosResetEventSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosResetEventSem", resetEvent(handle, post_count));
}

uint32_t DosPostEventSem(HEV handle) {
    TARN_ENTRY("DosPostEventSem", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosPostEventSem", postEvent(handle));
}

uint32_t DosWaitEventSem(HEV handle, uint32_t timeout_ms) {
    TARN_ENTRY("DosWaitEventSem", 2, DT_INT_HEX, handle, DT_INT_DEC, timeout_ms);
    return status("DosWaitEventSem", waitEvent(handle, timeout_ms));
}

void DOSSLEEP(void) {
    TARN_ENTRY("DOSSLEEP", 0, 0, 0, 0, 0);
    MPT(LEVEL_SYS, DEBUG_EXIT, "DOSSLEEP", 0, 0, 0, 0, 0, 0, 0);
}

void DosGetInfoBlocks(tib_s** ptib, pib_s** ppib) {
    TARN_ENTRY("DosGetInfoBlocks", 0, 0, 0, 0, 0);
    infoBlocks(ptib, ppib);
    MPT(LEVEL_SYS, DEBUG_EXIT, "DosGetInfoBlocks", 0, 0, 0, 0, 0, 0, 0);
}

uint32_t _get_pid(void) {
    TARN_ENTRY("_get_pid", 0, 0, 0, 0, 0);
    const uint32_t pid = processId();
    MPT(LEVEL_SYS, DEBUG_EXIT, "_get_pid", 1, DT_INT_DEC, pid, 0, 0, 0, 0);
    return pid;
}

uint32_t _get_tid(void) {
    TARN_ENTRY("_get_tid", 0, 0, 0, 0, 0);
    const uint32_t tid = threadId();
    MPT(LEVEL_SYS, DEBUG_EXIT, "_get_tid", 1, DT_INT_DEC, tid, 0, 0, 0, 0);
    return tid;
}

int SmsSelectWithBindId(uint32_t bindId, uint32_t timeoutValue) {
    TARN_ENTRY("SmsSelectWithBindId", 2, DT_INT_HEX, bindId, DT_INT_DEC, timeoutValue);
    return waited("SmsSelectWithBindId", selectBindId(bindId, timeoutValue));
}

int SmsSelect(int numberOfFileDescriptors, void* readMaskptr, void*, void*, struct timeval* timeoutptr) {
    TARN_ENTRY("SmsSelect", 1, DT_INT_DEC, static_cast<uint32_t>(numberOfFileDescriptors), 0, 0);
    return waited("SmsSelect", selectSet(numberOfFileDescriptors, readMaskptr, timeoutptr));
}

int SmsPoll(struct pollfd* fds, unsigned count, int timeout_ms) {
    TARN_ENTRY("SmsPoll", 2, DT_INT_DEC, count, DT_INT_DEC, static_cast<uint32_t>(timeout_ms));
    return waited("SmsPoll", pollList(fds, count, timeout_ms));
}

uint32_t DosLoadModule(char*, uint32_t, const char*, HMODULE*) {
    TARN_ENTRY("DosLoadModule", 0, 0, 0, 0, 0);
    return status("DosLoadModule", TARN_NO_ERROR);
}

uint32_t DosQueryProcAddr(HMODULE handle, uint32_t, const char*, void** address) {
    TARN_ENTRY("DosQueryProcAddr", 1, DT_INT_HEX, handle, 0, 0);
    if (address) *address = reinterpret_cast<void*>(handle);
    return status("DosQueryProcAddr", TARN_NO_ERROR);
}

uint32_t DosFreeModule(HMODULE handle) {
    TARN_ENTRY("DosFreeModule", 1, DT_INT_HEX, handle, 0, 0);
    return status("DosFreeModule", TARN_NO_ERROR);
}

}  // extern "C"
