// Execution contexts: stacks, the ready queue, the switch between contexts,
// wait queues, mutexes and conditions.
#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define CPROC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CPROC_ASAN 1
#endif
#endif

#ifdef CPROC_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

struct cproc* cproc_current = nullptr;
cthread_queue cproc_ready = {nullptr, nullptr};

namespace {

bool initialised = false;
size_t stackSize = 0;
size_t pageSize = 0;
// The context that switched to the one now resuming, to learn its stack.
struct cproc* switchedFrom = nullptr;

struct Link {
    Link* next;
};

void finishSwitch(void* fakeStack) {
#ifdef CPROC_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
    if (switchedFrom != nullptr) {
        switchedFrom->asanBottom = bottom;
        switchedFrom->asanSize = size;
    }
#else
    (void)fakeStack;
#endif
}

// Leaves `from` for `to`, which becomes the running context.
void switchTo(struct cproc* from, struct cproc* to) {
    from->err = errno;
    cproc_current = to;
    switchedFrom = from;
#ifdef CPROC_ASAN
    __sanitizer_start_switch_fiber(&from->asanFakeStack, to->asanBottom, to->asanSize);
#endif
    swapcontext(&from->context, &to->context);
    finishSwitch(from->asanFakeStack);
    errno = from->err;
}

// A new context's first instructions, on its own stack.
void contextStart() {
    finishSwitch(nullptr);
    errno = 0;
    cthread_body(cproc_current);
}

void allocateStack(struct cproc* p) {
    size_t page = cthread_page_size();
    size_t bytes = page + stackSize;
    bytes = (bytes + page - 1) / page * page;
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        exit(2);
    }
    // The lowest page faults, so a thread that runs off its stack stops there.
    if (mprotect(base, page, PROT_READ) != 0) fputs("\n*** Can not create guard page. ***\n", stderr);
    p->stackBase = base;
    p->stackSize = bytes;
    p->asanBottom = static_cast<char*>(base) + page;
    p->asanSize = bytes - page;
}

}  // namespace

// ---- queues ---------------------------------------------------------------------------

void cthread_queue_init(cthread_queue* q) {
    q->head = q->tail = nullptr;
}

void cthread_queue_enq(cthread_queue* q, void* record) {
    Link* r = static_cast<Link*>(record);
    r->next = nullptr;
    if (q->tail == nullptr)
        q->head = r;
    else
        static_cast<Link*>(q->tail)->next = r;
    q->tail = r;
}

void cthread_queue_preq(cthread_queue* q, void* record) {
    Link* r = static_cast<Link*>(record);
    r->next = static_cast<Link*>(q->head);
    q->head = r;
    if (q->tail == nullptr) q->tail = r;
}

void* cthread_queue_deq(cthread_queue* q) {
    Link* r = static_cast<Link*>(q->head);
    if (r == nullptr) return nullptr;
    q->head = r->next;
    if (q->head == nullptr) q->tail = nullptr;
    r->next = nullptr;
    return r;
}

void* cthread_queue_head(cthread_queue* q) {
    return q->head;
}

void cthread_queue_map(cthread_queue* q, void (*fn)(void*)) {
    for (Link* r = static_cast<Link*>(q->head); r != nullptr;) {
        Link* next = r->next;
        fn(r);
        r = next;
    }
}

cthread_queue* cthread_queue_alloc(void) {
    return static_cast<cthread_queue*>(calloc(1, sizeof(cthread_queue)));
}

void cthread_queue_free(cthread_queue* q) {
    free(q);
}

// ---- mutexes and conditions -------------------------------------------------------------

cthread_mutex* cthread_mutex_alloc(void) {
    return static_cast<cthread_mutex*>(calloc(1, sizeof(cthread_mutex)));
}

void cthread_mutex_init(cthread_mutex* m) {
    m->lock = 0;
    cthread_queue_init(&m->queue);
}

void cthread_mutex_set_name(cthread_mutex* m, const char* name) {
    m->name = name;
}

const char* cthread_mutex_name(const cthread_mutex* m) {
    return m->name != nullptr ? m->name : "?";
}

void cthread_mutex_clear(cthread_mutex*) {}

void cthread_mutex_free(cthread_mutex* m) {
    free(m);
}

cthread_condition* cthread_condition_alloc(void) {
    return static_cast<cthread_condition*>(calloc(1, sizeof(cthread_condition)));
}

void cthread_condition_init(cthread_condition* c) {
    cthread_queue_init(&c->queue);
}

void cthread_condition_set_name(cthread_condition* c, const char* name) {
    c->name = name;
}

const char* cthread_condition_name(const cthread_condition* c) {
    return c->name != nullptr ? c->name : "?";
}

void cthread_condition_free(cthread_condition* c) {
    cthread_condition_clear(c);
    free(c);
}

int cthread_spin_try_lock(intptr_t* lockWord) {
    if (*lockWord != 0) return 0;
    *lockWord = 1;
    return 1;
}

void cthread_mutex_lock(cthread_mutex* m) {
    while (m->lock == 1) cproc_block(&m->queue);
    m->lock = 1;
}

void cthread_mutex_unlock(cthread_mutex* m) {
    m->lock = 0;
    cproc_wakeup(&m->queue);
}

void cthread_condition_wait(cthread_condition* c, cthread_mutex* m) {
    cthread_mutex_unlock(m);
    cproc_block(&c->queue);
    cthread_mutex_lock(m);
}

void cthread_condition_signal(cthread_condition* c) {
    cproc_wakeup(&c->queue);
}

void cthread_condition_broadcast(cthread_condition* c) {
    cproc_wakeup_all(&c->queue);
}

void cthread_condition_clear(cthread_condition* c) {
    cproc_wakeup_all(&c->queue);
}

// ---- contexts ---------------------------------------------------------------------------

size_t cthread_page_size(void) {
    if (pageSize == 0) pageSize = static_cast<size_t>(getpagesize());
    return pageSize;
}

size_t cthread_set_stack_size(size_t size) {
    size_t old = stackSize;
    // Stack pointers are kept 16-byte aligned: round up to that.
    stackSize = (size + 15) / 16 * 16;
    return old;
}

size_t cthread_stack_size(void) {
    return stackSize;
}

void cproc_init(void) {
    CTHREAD_ASSERT(!initialised);
    initialised = true;
    if (stackSize == 0) stackSize = 49088 - cthread_page_size();
    struct cproc* p = static_cast<struct cproc*>(calloc(1, sizeof(struct cproc)));
    if (p == nullptr) {
        fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        exit(2);
    }
    cthread_queue_init(&cproc_ready);
    cthread_queue_enq(&cproc_ready, p);
    cproc_current = p;
}

void cproc_create(void) {
    struct cproc* p = static_cast<struct cproc*>(calloc(1, sizeof(struct cproc)));
    if (p == nullptr) {
        fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        exit(2);
    }
    allocateStack(p);
    getcontext(&p->context);
    p->context.uc_stack.ss_sp = static_cast<char*>(p->stackBase) + cthread_page_size();
    p->context.uc_stack.ss_size = p->stackSize - cthread_page_size();
    p->context.uc_link = nullptr;
    makecontext(&p->context, contextStart, 0);

    struct cproc* creator = cproc_current;
    cthread_queue_preq(&cproc_ready, p);
    if (cthread_debug) cproc_dump(&cproc_ready, "cproc_create");
    switchTo(creator, p);
}

void cproc_block(cthread_queue* q) {
    struct cproc* p = cproc_current;
    if (cthread_debug) {
        printf("[%s] sleep(%s)\n", cthread_trace_name(p->thread),
               cthread_condition_name(reinterpret_cast<cthread_condition*>(q)));
    }
    cthread_queue_deq(&cproc_ready);
    p->state = CPROC_BLOCKED;
    cthread_queue_enq(q, p);
    if (cthread_debug) cproc_dump(q, "sleep");
    struct cproc* next = static_cast<struct cproc*>(cthread_queue_head(&cproc_ready));
    if (next == nullptr) {
        printf("\n*** All C threads are blocked. ***\n");
        CTHREAD_ASSERT(next != nullptr);
    }
    switchTo(p, next);
    CTHREAD_ASSERT(p->state == CPROC_RUNNING);
}

void cproc_wakeup(cthread_queue* q) {
    if (cthread_debug) {
        printf("[%s] wakeup(%s)\n", cthread_trace_name(cproc_current ? cproc_current->thread : nullptr),
               cthread_condition_name(reinterpret_cast<cthread_condition*>(q)));
        cproc_dump(q, "wakeup");
    }
    struct cproc* p = static_cast<struct cproc*>(cthread_queue_deq(q));
    if (p == nullptr) return;
    p->state = CPROC_RUNNING;
    cthread_queue_enq(&cproc_ready, p);
}

void cproc_wakeup_all(cthread_queue* q) {
    if (cthread_debug) {
        printf("[%s] wakeup_all(%s)\n", cthread_trace_name(cproc_current ? cproc_current->thread : nullptr),
               cthread_condition_name(reinterpret_cast<cthread_condition*>(q)));
        cproc_dump(q, "wakeup_all");
    }
    while (struct cproc* p = static_cast<struct cproc*>(cthread_queue_deq(q))) {
        p->state = CPROC_RUNNING;
        cthread_queue_enq(&cproc_ready, p);
    }
}

void cproc_yield(void) {
    if (cproc_ready.head == nullptr || cproc_ready.head == cproc_ready.tail) return;
    struct cproc* p = static_cast<struct cproc*>(cthread_queue_deq(&cproc_ready));
    cthread_queue_enq(&cproc_ready, p);
    switchTo(p, static_cast<struct cproc*>(cthread_queue_head(&cproc_ready)));
}

int cproc_count(void) {
    int n = 0;
    for (struct cproc* p = static_cast<struct cproc*>(cproc_ready.head); p != nullptr; p = p->link) ++n;
    return n;
}

void cproc_stack(void** base, size_t* size) {
    if (base != nullptr) *base = cproc_current ? cproc_current->stackBase : nullptr;
    if (size != nullptr) *size = cproc_current ? cproc_current->stackSize : 0;
}

void cproc_release_stack(cproc_t p) {
    if (p == nullptr || p->stackBase == nullptr) return;
    if (mprotect(p->stackBase, cthread_page_size(), PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        fputs("\n*** Can not release guard page. ***\n", stderr);
    munmap(p->stackBase, p->stackSize);
    p->stackBase = nullptr;
}

void cproc_dump(cthread_queue* q, const char* label) {
    if (q->head == nullptr) return;
    printf("[%s] %s:", cthread_trace_name(cproc_current ? cproc_current->thread : nullptr), label);
    for (struct cproc* p = static_cast<struct cproc*>(q->head); p != nullptr; p = p->link) {
        CTHREAD_ASSERT(p->state == CPROC_RUNNING || p->state == CPROC_BLOCKED);
        printf(" %lx(%s)%s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)), cthread_trace_name(p->thread),
               p->state == CPROC_BLOCKED ? "*" : "");
    }
    printf("\n");
}
