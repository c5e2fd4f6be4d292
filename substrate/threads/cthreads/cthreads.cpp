// Threads: records that wait in the run queue until an idle context takes
// them; their start, end, join and detach.
#include <errno.h>
#include <string.h>

#include "../cprocs/internal.h"

int cthread_debug = 0;

namespace {

bool initialised = false;
cthread_queue runQueue = {nullptr, nullptr};
cthread_mutex packageMutex = {0, {nullptr, nullptr}, "cthread"};
cthread_condition needed = {{nullptr, nullptr}, "needed"};
cthread_condition idle = {{nullptr, nullptr}, "idle"};
int contextCount = 0;
int threadCount = 0;
int contextLimit = 0;

struct cthread* newThread(void* (*fn)(void*), void* arg) {
    struct cthread* t = static_cast<struct cthread*>(calloc(1, sizeof(struct cthread)));
    if (t == nullptr) return nullptr;
    cthread_mutex_init(&t->lock);
    cthread_condition_init(&t->done);
    t->function = fn;
    t->argument = arg;
    return t;
}

void releaseThread(struct cthread* t) {
    free(t);
}

void startMain() {
    contextCount = 1;
    struct cthread* t = newThread(nullptr, nullptr);
    if (t == nullptr) {
        fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        exit(2);
    }
    t->flags = CTHREAD_MAIN;
    t->name = "main";
    threadCount = 1;
    cproc_current->thread = t;
}

}  // namespace

const char* cthread_trace_name(struct cthread* t) {
    if (t == nullptr) return "idle";
    return t->name != nullptr ? t->name : "?";
}

void cthread_init(void) {
    if (initialised) return;
    cproc_init();
    startMain();
    initialised = true;
}

cthread_t cthread_self(void) {
    return cproc_current != nullptr ? cproc_current->thread : nullptr;
}

const char* cthread_set_name(cthread_t t, const char* name) {
    t->name = name;
    return name;
}

const char* cthread_name(cthread_t t) {
    return cthread_trace_name(t);
}

void cthread_run_key_destructors(cthread_t t) {
    while (struct qzpt_key* k = t->specific) {
        t->specific = k->next;
        if (k->destructor != nullptr && k->value != nullptr) k->destructor(k->value);
        free(k);
    }
}

void cthread_detach(cthread_t t) {
    if (cthread_debug) printf("[%s] detach(%s)\n", cthread_trace_name(cthread_self()), cthread_trace_name(t));
    cthread_mutex_lock(&t->lock);
    if (t->flags & CTHREAD_RETURNED) {
        cthread_mutex_unlock(&t->lock);
        releaseThread(t);
        return;
    }
    t->flags |= CTHREAD_DETACHED;
    cthread_mutex_unlock(&t->lock);
}

void cthread_body(cproc_t p) {
    CTHREAD_ASSERT(p == cproc_current);
    if (cthread_debug) printf("[idle] cthread_body(%lx)\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    cthread_mutex_lock(&packageMutex);
    for (;;) {
        // Kept in memory: the thread's end may come back here by a long jump.
        struct cthread* volatile t = static_cast<struct cthread*>(cthread_queue_deq(&runQueue));
        if (t == nullptr) {
            cthread_condition_signal(&idle);
            cthread_condition_wait(&needed, &packageMutex);
            continue;
        }
        cthread_mutex_unlock(&packageMutex);
        p->thread = t;
        if (sigsetjmp(t->exitContext, 0) == 0) {
            t->result = t->function(t->argument);
            cthread_run_key_destructors(t);
        }
        if (cthread_debug) printf("[%s] done()\n", cthread_trace_name(t));
        cthread_mutex_lock(&t->lock);
        if (t->flags & CTHREAD_DETACHED) {
            cthread_mutex_unlock(&t->lock);
            releaseThread(t);
        } else {
            t->flags |= CTHREAD_RETURNED;
            cthread_mutex_unlock(&t->lock);
            cthread_condition_signal(&t->done);
        }
        p->thread = nullptr;
        cthread_mutex_lock(&packageMutex);
        --threadCount;
    }
}

cthread_t cthread_fork(void* (*fn)(void*), void* arg) {
    if (cthread_debug) printf("[%s] fork()\n", cthread_trace_name(cthread_self()));
    cthread_mutex_lock(&packageMutex);
    struct cthread* t = newThread(fn, arg);
    if (t == nullptr) {
        cthread_mutex_unlock(&packageMutex);
        return nullptr;
    }
    cthread_queue_enq(&runQueue, t);
    ++threadCount;
    if ((contextLimit == 0 && threadCount > contextCount) || (contextLimit != 0 && contextCount < contextLimit)) {
        ++contextCount;
        cproc_create();
    }
    cthread_mutex_unlock(&packageMutex);
    cthread_condition_signal(&needed);
    return t;
}

void* cthread_join(cthread_t t) {
    if (cthread_debug) printf("[%s] join(%s)\n", cthread_trace_name(cthread_self()), cthread_trace_name(t));
    cthread_mutex_lock(&t->lock);
    CTHREAD_ASSERT(!(t->flags & CTHREAD_DETACHED));
    while (!(t->flags & CTHREAD_RETURNED)) cthread_condition_wait(&t->done, &t->lock);
    void* result = t->result;
    cthread_mutex_unlock(&t->lock);
    releaseThread(t);
    return result;
}

void cthread_exit(void* value) {
    if (cthread_debug) printf("[%s] exit()\n", cthread_trace_name(cthread_self()));
    struct cthread* t = cthread_self();
    t->result = value;
    if (!(t->flags & CTHREAD_MAIN)) siglongjmp(t->exitContext, 1);
    cthread_mutex_lock(&packageMutex);
    while (threadCount > 1) cthread_condition_wait(&idle, &packageMutex);
    cthread_mutex_unlock(&packageMutex);
    fflush(nullptr);
    exit(static_cast<int>(reinterpret_cast<intptr_t>(value)));
}

int cthread_cproc_limit(void) {
    return contextLimit;
}

void cthread_set_cproc_limit(int limit) {
    contextLimit = limit;
}

int cthread_cproc_total(void) {
    return contextCount;
}

int cthread_reap_idle(void) {
    if (!cthread_spin_try_lock(&packageMutex.lock)) return 0;
    int released = 0;
    while (struct cproc* p = static_cast<struct cproc*>(cthread_queue_deq(&needed.queue))) {
        --contextCount;
        cproc_release_stack(p);
        free(p);
        released = 1;
    }
    cthread_mutex_unlock(&packageMutex);
    return released;
}

void cthread_reinit(void) {
    cthread_queue_init(&runQueue);
    cthread_mutex_init(&packageMutex);
    cthread_condition_init(&needed);
    cthread_condition_init(&idle);
    struct cproc* p = static_cast<struct cproc*>(calloc(1, sizeof(struct cproc)));
    if (p == nullptr) {
        fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        exit(2);
    }
    cthread_queue_init(&cproc_ready);
    cthread_queue_enq(&cproc_ready, p);
    cproc_current = p;
    startMain();
    initialised = true;
}
