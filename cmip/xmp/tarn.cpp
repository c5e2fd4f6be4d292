// The Tarn calls on this platform. Mutexes are real and recursive: the owner
// may request one again (list walks that delete objects lock the same list
// twice), and a request that cannot be granted within its time-out fails.
// Thread ids are the kernel's, so the library can tell threads apart.
#include "xmp_tarn.h"

#include <poll.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

}  // namespace

extern "C" {

uint32_t DosCreateMutexSem(const char*, HMTX* handle, uint32_t, uint32_t owned) {
    if (!handle) return TARN_ERROR_INVALID_HANDLE;
    auto* m = new TarnMutex;
    if (!m) return TARN_ERROR_NOT_ENOUGH_MEMORY;
    if (owned) {
        m->owner = _get_tid();
        m->count = 1;
    }
    *handle = reinterpret_cast<HMTX>(m);
    return TARN_NO_ERROR;
}

uint32_t DosRequestMutexSem(HMTX handle, uint32_t timeout_ms) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    uint32_t self = _get_tid();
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

uint32_t DosReleaseMutexSem(HMTX handle) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    bool wake;
    {
        std::lock_guard<std::mutex> g(m->lock);
        if (m->owner != _get_tid()) return TARN_ERROR_NOT_OWNER;
        if (--m->count != 0) return TARN_NO_ERROR;
        m->owner = 0;
        wake = m->waiting != 0;
    }
    if (wake) m->released.notify_one();
    return TARN_NO_ERROR;
}

uint32_t DosCloseMutexSem(HMTX handle) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(m->lock);
        if (m->owner != 0 && m->owner != _get_tid()) return TARN_ERROR_SEM_BUSY;
    }
    delete m;
    return TARN_NO_ERROR;
}

uint32_t DosQueryMutexSem(HMTX handle, uint32_t* owner_pid, uint32_t* owner_tid, uint32_t* count) {
    TarnMutex* m = mutexOf(handle);
    if (!m) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(m->lock);
    if (owner_pid) *owner_pid = m->owner ? _get_pid() : 0;
    if (owner_tid) *owner_tid = m->owner;
    if (count) *count = m->count;
    return TARN_NO_ERROR;
}

uint32_t DosCreateEventSem(const char*, HEV* handle, uint32_t, uint32_t posted) {
    if (!handle) return TARN_ERROR_INVALID_HANDLE;
    auto* e = new TarnEvent;
    if (!e) return TARN_ERROR_NOT_ENOUGH_MEMORY;
    e->post_count = posted ? 1 : 0;
    *handle = reinterpret_cast<HEV>(e);
    return TARN_NO_ERROR;
}

uint32_t DosQueryEventSem(HEV handle, uint32_t* post_count) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (post_count) *post_count = e->post_count;
    return TARN_NO_ERROR;
}

uint32_t DosCloseEventSem(HEV handle) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    delete e;
    return TARN_NO_ERROR;
}

uint32_t DosResetEventSem(HEV handle, uint32_t* post_count) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (post_count) *post_count = e->post_count;
    if (e->post_count == 0) return TARN_ERROR_ALREADY_RESET;
    e->post_count = 0;
    return TARN_NO_ERROR;
}

uint32_t DosPostEventSem(HEV handle) {
    TarnEvent* e = eventOf(handle);
    if (!e) return TARN_ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(e->lock);
        if (e->post_count++ != 0) return TARN_ERROR_ALREADY_POSTED;
    }
    e->posted.notify_all();
    return TARN_NO_ERROR;
}

uint32_t DosWaitEventSem(HEV handle, uint32_t timeout_ms) {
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

void DOSSLEEP(void) {}

void DosGetInfoBlocks(tib_s** ptib, pib_s** ppib) {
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

uint32_t _get_pid(void) { return processId(); }

uint32_t _get_tid(void) { return threadId(); }

// Waits by poll, so a descriptor of any number can be waited on.
int SmsSelectWithBindId(uint32_t bindId, uint32_t timeoutValue) {
    struct pollfd p = {static_cast<int>(bindId & 0xFFFF), POLLIN, 0};
    int ms = static_cast<int>((timeoutValue / 1000) * 1000);
    int n = poll(&p, 1, ms);
    if (n < 0) return -1;
    return n > 0 ? 0 : 1;
}

int SmsSelect(int numberOfFileDescriptors, void* readMaskptr, void*, void*,
              struct timeval* timeoutptr) {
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

uint32_t DosLoadModule(char*, uint32_t, const char*, HMODULE*) { return 0; }

uint32_t DosQueryProcAddr(HMODULE handle, uint32_t, const char*, void** address) {
    if (address) *address = reinterpret_cast<void*>(handle);
    return 0;
}

uint32_t DosFreeModule(HMODULE) { return 0; }

}  // extern "C"
