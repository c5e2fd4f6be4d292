// The coroutine thread package of the relational-database tools: threads
// that run one at a time inside the process's one flow of control, each on a
// stack of its own, switching only when the running thread blocks on a mutex,
// a condition or a join, yields, or creates a thread that needs a new
// execution context.
//
// Three layers: execution contexts (cproc_*: stacks, the ready queue, the
// switch, mutexes and conditions), threads (cthread_*: run queue, start, end,
// join, detach) and a POSIX-style layer under the prefix qzpt_. The package
// defines no pthread_* name: a program that links it keeps the system's
// thread library for everything else (the C++ run time, the sanitizers and
// any library that uses real threads).
//
// Context switches tell AddressSanitizer about the stack change, so a
// sanitized program runs the package as it runs any other code.
//
// Not for signal handlers, nor for operating-system threads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- queues, mutexes, conditions --------------------------------------------

// A wait queue of records whose first word is the link.
typedef struct cthread_queue {
    void* head;
    void* tail;
} cthread_queue;

typedef struct cthread_condition {
    cthread_queue queue;
    const char* name;
} cthread_condition;

// A mutex has no owner: anyone may unlock it; locking it twice blocks.
typedef struct cthread_mutex {
    intptr_t lock;  // 0 free, 1 held
    cthread_queue queue;
    const char* name;
} cthread_mutex;

typedef struct cproc* cproc_t;
typedef struct cthread* cthread_t;

void cthread_queue_init(cthread_queue* q);
void cthread_queue_enq(cthread_queue* q, void* record);
void cthread_queue_preq(cthread_queue* q, void* record);
void* cthread_queue_deq(cthread_queue* q);
void* cthread_queue_head(cthread_queue* q);
void cthread_queue_map(cthread_queue* q, void (*fn)(void* record));

cthread_queue* cthread_queue_alloc(void);
void cthread_queue_free(cthread_queue* q);
cthread_mutex* cthread_mutex_alloc(void);
void cthread_mutex_init(cthread_mutex* m);
void cthread_mutex_set_name(cthread_mutex* m, const char* name);
const char* cthread_mutex_name(const cthread_mutex* m);
void cthread_mutex_clear(cthread_mutex* m);
void cthread_mutex_free(cthread_mutex* m);
cthread_condition* cthread_condition_alloc(void);
void cthread_condition_init(cthread_condition* c);
void cthread_condition_set_name(cthread_condition* c, const char* name);
const char* cthread_condition_name(const cthread_condition* c);
void cthread_condition_free(cthread_condition* c);  // wakes its waiters first

void cthread_mutex_lock(cthread_mutex* m);
void cthread_mutex_unlock(cthread_mutex* m);
int cthread_spin_try_lock(intptr_t* lockWord);
void cthread_condition_wait(cthread_condition* c, cthread_mutex* m);
void cthread_condition_signal(cthread_condition* c);
void cthread_condition_broadcast(cthread_condition* c);
void cthread_condition_clear(cthread_condition* c);

// ---- execution contexts ---------------------------------------------------------

void cproc_init(void);
void cproc_create(void);
void cproc_block(cthread_queue* q);
void cproc_wakeup(cthread_queue* q);
void cproc_wakeup_all(cthread_queue* q);
void cproc_yield(void);
int cproc_count(void);
// The running context's stack: allocation start (null for the process's own
// stack) and size in bytes. The first page of an allocation is the guard.
void cproc_stack(void** base, size_t* size);
// Releases a context's stack allocation (the guard page made writable first).
void cproc_release_stack(cproc_t p);

// Usable stack bytes of contexts made from now on; the previous setting.
size_t cthread_set_stack_size(size_t size);
size_t cthread_stack_size(void);
size_t cthread_page_size(void);

// ---- threads ------------------------------------------------------------------------

extern int cthread_debug;

void cthread_init(void);
cthread_t cthread_self(void);
const char* cthread_set_name(cthread_t t, const char* name);
const char* cthread_name(cthread_t t);
void cthread_detach(cthread_t t);
cthread_t cthread_fork(void* (*fn)(void*), void* arg);
void* cthread_join(cthread_t t);
void cthread_exit(void* value) __attribute__((noreturn));
void cthread_body(cproc_t p);
int cthread_cproc_limit(void);
void cthread_set_cproc_limit(int limit);
int cthread_cproc_total(void);
int cthread_reap_idle(void);
void cthread_reinit(void);
// Runs and frees the thread's key values (destructors with their values).
void cthread_run_key_destructors(cthread_t t);

// ---- the POSIX-style layer ------------------------------------------------------------

typedef cthread_t qzpt_t;
typedef int32_t qzpt_attr_t;       // a stack size in bytes
typedef intptr_t qzpt_mutexattr_t;
typedef intptr_t qzpt_condattr_t;
typedef cthread_mutex qzpt_mutex_t;
typedef cthread_condition qzpt_cond_t;
typedef struct qzpt_once {
    cthread_mutex mutex;
    intptr_t done;
} qzpt_once_t;

typedef struct qzpt_key {
    struct qzpt_key* next;
    struct qzpt_key* key;             // the key's own record
    void (*destructor)(void*);
    void* value;
} *qzpt_key_t;

extern qzpt_attr_t qzpt_attr_default;          // 32704
extern qzpt_mutexattr_t qzpt_mutexattr_default;  // 0
extern qzpt_condattr_t qzpt_condattr_default;    // 0

int qzpt_create(qzpt_t* out, const qzpt_attr_t* attr, void* (*fn)(void*), void* arg);
int qzpt_join(qzpt_t t, void** result);
void qzpt_exit(void* value) __attribute__((noreturn));
int qzpt_yield(void* value);
void qzpt_once(qzpt_once_t* once, void (*fn)(void));
int qzpt_key_create(qzpt_key_t* key, void (*destructor)(void*));
int qzpt_getspecific(qzpt_key_t key, void** value);
int qzpt_setspecific(qzpt_key_t key, void* value);
int qzpt_mutex_init(qzpt_mutex_t* m, const qzpt_mutexattr_t* attr);
int qzpt_mutex_destroy(qzpt_mutex_t* m);
int qzpt_mutex_lock(qzpt_mutex_t* m);
int qzpt_mutex_trylock(qzpt_mutex_t* m);
int qzpt_mutex_unlock(qzpt_mutex_t* m);
int qzpt_cond_init(qzpt_cond_t* c, const qzpt_condattr_t* attr);
int qzpt_cond_destroy(qzpt_cond_t* c);
int qzpt_cond_signal(qzpt_cond_t* c);
int qzpt_cond_broadcast(qzpt_cond_t* c);
int qzpt_cond_wait(qzpt_cond_t* c, qzpt_mutex_t* m);
int qzpt_attr_init(qzpt_attr_t* attr);
int qzpt_attr_destroy(qzpt_attr_t* attr);
int qzpt_attr_setstacksize(qzpt_attr_t* attr, size_t size);
int qzpt_attr_getstacksize(const qzpt_attr_t* attr, size_t* size);
int qzpt_mutexattr_init(qzpt_mutexattr_t* attr);
int qzpt_condattr_init(qzpt_condattr_t* attr);
void qzpt_not_implemented(void) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif
