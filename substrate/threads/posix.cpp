// The POSIX-style layer over contexts and threads, under the package's own
// prefix: the system's pthread_* names stay the system's.
#include <errno.h>

#include "cprocs/internal.h"

// Maps a POSIX-style thread interface onto the cthread calls, mostly one call per function. Out of
// memory, a missing key value and a busy mutex come back as -1 with errno set, not as a returned
// error number. Two pieces of state are shared: the package-wide stack size, which creation swaps
// briefly under attributeMutex, and each thread's own list of key entries, which findKey walks for
// the get and set calls.
qzpt_attr_t qzpt_attr_default = 32704;
qzpt_mutexattr_t qzpt_mutexattr_default = 0;
qzpt_condattr_t qzpt_condattr_default = 0;

namespace {

cthread_mutex attributeMutex = {0, {nullptr, nullptr}, "attribute"};

struct qzpt_key* findKey(cthread_t t, qzpt_key_t key) {
    for (struct qzpt_key* k = t->specific; k != nullptr; k = k->next)
        if (k->key == key) return k;
    return nullptr;
}

}  // namespace

int qzpt_create(qzpt_t* out, const qzpt_attr_t* attr, void* (*fn)(void*), void* arg) {
    cthread_t t;
    // An attribute is just a stack size. Null, the default object itself and 0 (what
    // qzpt_attr_destroy leaves) all fork with the package's current size. A copy made by
    // qzpt_attr_init has another address, so it takes this branch with 32704.
    if (attr != nullptr && attr != &qzpt_attr_default && *attr != 0) {
        cthread_mutex_lock(&attributeMutex);
        // The fork takes its size from the package-wide setting, so the old value is put back
        // straight afterwards. Without the mutex, a second creator could save this temporary size
        // as its old one and restore it for good.
        size_t old = cthread_set_stack_size(static_cast<size_t>(*attr));
        t = cthread_fork(fn, arg);
        cthread_set_stack_size(old);
        cthread_mutex_unlock(&attributeMutex);
    } else {
        t = cthread_fork(fn, arg);
    }
    if (t == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    if (out != nullptr) *out = t;
    return 0;
}

int qzpt_join(qzpt_t t, void** result) {
    void* r = cthread_join(t);
    if (result != nullptr) *result = r;
    return 0;
}

void qzpt_exit(void* value) {
    // Destructors run while the exiting thread is still the current one, since its entries hang
    // off it.
    cthread_run_key_destructors(cthread_self());
    cthread_exit(value);
}

int qzpt_yield(void* value) {
    cproc_yield();
    return value == nullptr ? 0 : -1;
}

void qzpt_once(qzpt_once_t* once, void (*fn)(void)) {
    cthread_mutex_lock(&once->mutex);
    if (once->done == 0) {
        // The mutex stays held while fn runs, so a second caller waits until fn has returned
        // before it sees done set. For the same reason fn must not call qzpt_once on this object.
        once->done = 1;
        fn();
    }
    cthread_mutex_unlock(&once->mutex);
}

int qzpt_key_create(qzpt_key_t* key, void (*destructor)(void*)) {
    struct qzpt_key* k = static_cast<struct qzpt_key*>(malloc(sizeof(struct qzpt_key)));
    if (k == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    k->next = nullptr;
    // The record's own address serves as the key, which makes it unique among live keys. The
    // record joins no thread's list, so a get before the first set finds nothing and fails with
    // EINVAL.
    k->key = k;
    k->destructor = destructor;
    k->value = nullptr;
    *key = k;
    return 0;
}

int qzpt_getspecific(qzpt_key_t key, void** value) {
    struct qzpt_key* k = findKey(cthread_self(), key);
    if (k == nullptr) {
        errno = EINVAL;
        return -1;
    }
    *value = k->value;
    return 0;
}

int qzpt_setspecific(qzpt_key_t key, void* value) {
    cthread_t self = cthread_self();
    struct qzpt_key* k = findKey(self, key);
    if (k != nullptr) {
        // Storing the value already held changes nothing. Replacing 1 with 2 hands 1 to the
        // destructor first.
        if (k->value != value) {
            if (k->destructor != nullptr) k->destructor(k->value);
            k->value = value;
        }
        return 0;
    }
    k = static_cast<struct qzpt_key*>(malloc(sizeof(struct qzpt_key)));
    if (k == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    k->key = key;
    // The key's record acts as a template: each thread's entry carries its own copy of the
    // destructor.
    k->destructor = key->destructor;
    k->value = value;
    k->next = self->specific;
    self->specific = k;
    return 0;
}

int qzpt_mutex_init(qzpt_mutex_t* m, const qzpt_mutexattr_t*) {
    cthread_mutex_init(m);
    return 0;
}

int qzpt_mutex_destroy(qzpt_mutex_t*) {
    return 0;
}

int qzpt_mutex_lock(qzpt_mutex_t* m) {
    cthread_mutex_lock(m);
    return 0;
}

int qzpt_mutex_trylock(qzpt_mutex_t* m) {
    if (cthread_spin_try_lock(&m->lock)) return 0;
    errno = EBUSY;
    return -1;
}

int qzpt_mutex_unlock(qzpt_mutex_t* m) {
    cthread_mutex_unlock(m);
    return 0;
}

int qzpt_cond_init(qzpt_cond_t* c, const qzpt_condattr_t*) {
    cthread_condition_init(c);
    return 0;
}

int qzpt_cond_destroy(qzpt_cond_t* c) {
    cthread_condition_clear(c);
    return 0;
}

int qzpt_cond_signal(qzpt_cond_t* c) {
    cthread_condition_signal(c);
    return 0;
}

int qzpt_cond_broadcast(qzpt_cond_t* c) {
    cthread_condition_broadcast(c);
    return 0;
}

int qzpt_cond_wait(qzpt_cond_t* c, qzpt_mutex_t* m) {
    cthread_condition_wait(c, m);
    return 0;
}

int qzpt_attr_init(qzpt_attr_t* attr) {
    *attr = qzpt_attr_default;
    return 0;
}

int qzpt_attr_destroy(qzpt_attr_t* attr) {
    if (attr == nullptr || attr == &qzpt_attr_default) {
        errno = EINVAL;
        return -1;
    }
    *attr = 0;
    return 0;
}

int qzpt_attr_setstacksize(qzpt_attr_t* attr, size_t size) {
    if (attr == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // qzpt_create never reads a size from the default object, so a change to it has to reach the
    // package-wide setting to have an effect.
    if (attr == &qzpt_attr_default) cthread_set_stack_size(size);
    *attr = static_cast<qzpt_attr_t>(size);
    return 0;
}

int qzpt_attr_getstacksize(const qzpt_attr_t* attr, size_t* size) {
    if (attr == nullptr || size == nullptr) {
        errno = EINVAL;
        return -1;
    }
    *size = static_cast<size_t>(*attr);
    return 0;
}

int qzpt_mutexattr_init(qzpt_mutexattr_t* attr) {
    *attr = qzpt_mutexattr_default;
    return 0;
}

int qzpt_condattr_init(qzpt_condattr_t* attr) {
    *attr = qzpt_condattr_default;
    return 0;
}

void qzpt_not_implemented(void) {
    fputs("pthread function not implemented\n", stderr);
    abort();
}
