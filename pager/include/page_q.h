// The page queue: one System V shared-memory segment of fixed-size entries
// guarded by one semaphore, shared by the paging service front, zrpagerd and
// zrepq. Entries leave the segment only as copies; the semaphore is held
// only inside an operation.
//
// What the queue promises its writers: a segment that holds pages is never
// removed by a detach (only page_q_destroy removes one that is not empty),
// an attacher never works before the creator has initialised the segment,
// and a writer that died halfway through an operation leaves lists that the
// next operation finds broken and rebuilds from the queue itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// The name of the queue's records (qzownedipc.h): its segment and its
// semaphore are found through them.
#define PAGE_Q_RECORD "pager.queue"
#define PAGE_Q_ID_MAX 32767
#define PAGE_Q_TEXT 41

struct PAGE_Q_PERSON {
    char person[PAGE_Q_TEXT];
    char direct_number[PAGE_Q_TEXT];
    char pager_id[PAGE_Q_TEXT];
    char carrier[PAGE_Q_TEXT];
};
static_assert(sizeof(PAGE_Q_PERSON) == 164, "the person block is 164 bytes");

struct PAGE_Q_ENTRY {
    int32_t id;
    int32_t priority;
    int32_t received;
    char person[PAGE_Q_TEXT];
    char direct_number[PAGE_Q_TEXT];
    char pager_id[PAGE_Q_TEXT];
    char carrier[PAGE_Q_TEXT];
    char message[1025];
    char from[81];
    char reserved[2];
    int32_t first_queued;
    int32_t tries;
    int32_t next;
};
static_assert(sizeof(PAGE_Q_ENTRY) == 1296, "an entry is 1296 bytes");
static_assert(offsetof(PAGE_Q_ENTRY, message) == 176, "message at 176");
static_assert(offsetof(PAGE_Q_ENTRY, from) == 1201, "from at 1201");
static_assert(offsetof(PAGE_Q_ENTRY, first_queued) == 1284, "first_queued at 1284");
static_assert(offsetof(PAGE_Q_ENTRY, next) == 1292, "next at 1292");

// The bytes of an entry that copies carry (all but next).
#define PAGE_Q_COPY_SIZE 1292

struct PAGE_Q {
    int32_t segment_id;
    int32_t semaphore_id;
    int32_t capacity;
    int32_t head;
    int32_t tail;
    int32_t free_head;
    int32_t last_id;
    int32_t creator_pid;
    uint32_t id_map[1024];
};
static_assert(sizeof(PAGE_Q) == 4128, "the header is 4128 bytes");

extern int q_size;
extern int debug_page_queue;
extern int page_q_err;

// keyKnown, when given, is told the queue's key once it is known and before
// the queue is attached (a tool that names the key says it first).
PAGE_Q* page_q_create(const char* name, void (*keyKnown)(key_t) = nullptr);
int page_q_enq(int line, const char* file, PAGE_Q* q, const PAGE_Q_PERSON* person, const char* message,
               int priority, const char* from, int first_queued, int tries);
PAGE_Q_ENTRY* page_q_deq(PAGE_Q* q);
int page_q_del(int line, const char* file, PAGE_Q* q, int id);
PAGE_Q_ENTRY* page_q_first(int line, const char* file, PAGE_Q* q);
PAGE_Q_ENTRY* page_q_next(int line, const char* file, PAGE_Q* q);
PAGE_Q_ENTRY* page_q_head(PAGE_Q* q);
PAGE_Q_ENTRY* page_q_tail(PAGE_Q* q);
int page_q_walk(PAGE_Q* q, int (*f)(PAGE_Q_ENTRY*, void*), void* arg);
int page_q_print(PAGE_Q* q);
int page_q_empty(PAGE_Q* q);
// Detaches; a queue this process created is removed as well, but only when
// it holds no page and nobody else is attached (decided under the
// semaphore).
void page_q_detach(PAGE_Q* q);
void page_q_destroy(PAGE_Q* q);
int page_q_is_creator(PAGE_Q* q);
int page_q_semaphore_id(PAGE_Q* q);
int page_q_segment_id(PAGE_Q* q);
// The key the queue's segment was made at (drawn at random by its maker).
key_t page_q_key(PAGE_Q* q);
int page_q_lock_holder(PAGE_Q* q);
int page_q_reset_lock(PAGE_Q* q);
const char* page_q_timestamp(time_t t);

// The entries in queue order (copies), for callers that must see the whole
// queue at one moment; false on a semaphore failure.
template <class F>
bool page_q_each(PAGE_Q* q, F f);

// The number of times an operation found the lists broken and rebuilt them
// (for the log and the tests).
int page_q_repairs();

template <class F>
bool page_q_each(PAGE_Q* q, F f) {
    struct Holder {
        F* f;
        static int call(PAGE_Q_ENTRY* e, void* a) { return (*static_cast<Holder*>(a)->f)(*e), 0; }
    } h{&f};
    return page_q_walk(q, &Holder::call, &h) == 0;
}
