// What the three layers of the thread package share.
#pragma once

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <ucontext.h>

#include "qzthreads.h"

// A broken internal state: the check's place on standard output, then abort.
#define CTHREAD_ASSERT(p)                                                         \
    do {                                                                          \
        if (!(p)) {                                                               \
            printf("File %s, line %d: assertion p failed.\n", __FILE__, __LINE__); \
            fflush(stdout);                                                       \
            abort();                                                              \
        }                                                                         \
    } while (0)

enum { CPROC_RUNNING = 0, CPROC_BLOCKED = 2 };

struct cproc {
    struct cproc* link;
    struct cthread* thread;
    int err;                 // errno while switched out
    ucontext_t context;      // registers and stack pointer at the last switch
    int state;
    void* stackBase;         // null for the process's own stack
    size_t stackSize;
    // The stack as the address sanitizer is told of it on a switch.
    const void* asanBottom;
    size_t asanSize;
    void* asanFakeStack;
};

enum { CTHREAD_MAIN = 0x1, CTHREAD_RETURNED = 0x2, CTHREAD_DETACHED = 0x4 };

struct cthread {
    struct cthread* link;
    cthread_mutex lock;
    cthread_condition done;
    int flags;
    sigjmp_buf exitContext;
    void* (*function)(void*);
    void* argument;
    void* result;
    const char* name;
    struct qzpt_key* specific;
};

// The running context (head of the ready queue) and the queue.
extern struct cproc* cproc_current;
extern cthread_queue cproc_ready;

// Trace helpers.
const char* cthread_trace_name(struct cthread* t);
void cproc_dump(cthread_queue* q, const char* label);
