// The page queue in System V shared memory (see page_q.h).
#include "page_q.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "mystrings.h"
#include "qzownedipc.h"

int q_size = 500;
int debug_page_queue = 0;


namespace {

const char* const kLabel = "page_q";

// The semaphore and segment this process found for each queue it attached:
// its own look-up's answer, never the header's words, which an early
// attacher could read before the creator wrote them.
struct Attached {
    PAGE_Q* q;
    int semid;
    int shmid;
    bool creator;
    // The segment's size as the kernel gives it, which checkAndRepair uses to bound the header's
    // capacity.
    size_t bytes;
};
std::vector<Attached> attached;

// semctl's fourth argument, which the caller must declare.
union semun_arg {
    int val;
    semid_ds* buf;
    unsigned short* array;
};

// The slot page_q_next looks at next, or -1. It belongs to the process and not to the queue, so a
// process can have one walk at a time.
int cursor = -1;
// Results are copied here under the semaphore and returned by address, so each call overwrites
// what the same function returned before; a caller that wants to keep an entry has to copy it.
PAGE_Q_ENTRY headBuf, firstBuf, nextBuf, tailBuf, deqBuf;
int repairs = 0;

Attached* find(PAGE_Q* q) {
    for (Attached& a : attached)
        if (a.q == q) return &a;
    return nullptr;
}

// The slots start right behind the header. Links are indexes into this array rather than pointers,
// as each process may map the segment at another address.
PAGE_Q_ENTRY* entries(PAGE_Q* q) {
    return reinterpret_cast<PAGE_Q_ENTRY*>(reinterpret_cast<char*>(q) + sizeof(PAGE_Q));
}

void report(const char* fmt, const char* op, const char* extra = nullptr) {
    char text[512];
    // Taken first, since the time calls below may change errno. The conversions in fmt receive the
    // timestamp, op, extra if given, and then this text.
    const char* why = strerror(errno);
    if (extra != nullptr)
        snprintf(text, sizeof text, fmt, page_q_timestamp(time(nullptr)), op, extra, why);
    else
        snprintf(text, sizeof text, fmt, page_q_timestamp(time(nullptr)), op, why);
    fputs(text, stderr);
    fputs(text, stdout);
    fflush(stdout);
}

// Every wait on the queue's semaphore ends: any member of the group may
// hold it (a process stopped inside an operation holds it for good), and
// root's daemon must go on without the queue rather than stop with it.
const int kLockWaitMs = 5000;

// Changes the semaphore by delta, waiting at most timeoutMs; a timeout returns -1 with errno
// EAGAIN. SEM_UNDO makes the kernel take the change back when the process ends, so a killed holder
// frees the queue, though perhaps with half-changed lists, which is why down() checks them.
int semOp(int semid, int delta, int timeoutMs) {
    sembuf op{0, static_cast<short>(delta), SEM_UNDO};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long end = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + timeoutMs;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = end - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
        if (left < 0) left = 0;
        // semtimedop wants seconds and nanoseconds: 1250 ms left becomes 1 s and 250000000 ns. The
        // rest is worked out anew each round, so signals do not stretch the wait.
        timespec ts{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
        if (semtimedop(semid, &op, 1, &ts) == 0) return 0;
        // A signal that only wakes the caller is no failure of the queue.
        if (errno == EINTR && left > 0) continue;
        return -1;
    }
}

bool validIndex(const PAGE_Q* q, int i) { return i >= 0 && i < q->capacity; }
// Ids start at 1 and bits at 0: id 33 is bit 0 of word 1. Here and in setBit the id has to lie in
// 1 to PAGE_Q_ID_MAX already; clearBit tests it itself.
bool idBit(const PAGE_Q* q, int id) { return (q->id_map[(id - 1) / 32] >> ((id - 1) % 32)) & 1u; }
void setBit(PAGE_Q* q, int id) { q->id_map[(id - 1) / 32] |= 1u << ((id - 1) % 32); }
void clearBit(PAGE_Q* q, int id) {
    if (id >= 1 && id <= PAGE_Q_ID_MAX) q->id_map[(id - 1) / 32] &= ~(1u << ((id - 1) % 32));
}

// Under the semaphore: the lists and the map as a writer that finished its
// operation leaves them. A writer killed halfway leaves them otherwise; the
// queue as far as it can be followed is kept, and the free list and the map
// are made again from it.
void checkAndRepair(PAGE_Q* q, size_t bytes) {
    // The number of slots that fit comes from the segment's real size, so an index that passes
    // validIndex cannot lead beyond its end.
    const size_t room = (bytes - sizeof(PAGE_Q)) / sizeof(PAGE_Q_ENTRY);
    if (q->capacity <= 0 || static_cast<size_t>(q->capacity) > room) q->capacity = static_cast<int32_t>(room);
    const int n = q->capacity;
    PAGE_Q_ENTRY* e = entries(q);
    // 1 marks a queued slot and 2 a free one. Meeting a marked slot again means that a list loops
    // or that the two lists share a slot.
    std::vector<char> on(n, 0);
    bool sound = true;
    int last = -1;
    int count = 0;
    for (int i = q->head; i != -1; i = e[i].next) {
        if (!validIndex(q, i) || on[i] || e[i].id < 1 || e[i].id > PAGE_Q_ID_MAX || !idBit(q, e[i].id)) {
            sound = false;
            break;
        }
        on[i] = 1;
        last = i;
        ++count;
    }
    if (sound && last != q->tail) sound = false;
    int freeCount = 0;
    if (sound) {
        for (int i = q->free_head; i != -1; i = e[i].next) {
            if (!validIndex(q, i) || on[i]) {
                sound = false;
                break;
            }
            on[i] = 2;
            ++freeCount;
        }
    }
    // A slot in neither list is, for example, one that a writer took from the free list but did
    // not live to link.
    if (sound && count + freeCount != n) sound = false;
    if (sound) {
        // Each queued id was seen to have its bit, so a surplus here is a bit left over from a
        // page that is gone.
        int bits = 0;
        for (uint32_t w : q->id_map) bits += __builtin_popcount(w);
        if (bits != count) sound = false;
    }
    if (sound) return;

    ++repairs;
    std::fill(on.begin(), on.end(), 0);
    std::vector<uint32_t> map(1024, 0);
    int prev = -1;
    int newHead = -1;
    // The queue is kept up to the first entry that is out of range, already seen, or has a bad or
    // repeated id; whatever lies behind it goes to the free list.
    for (int i = q->head; validIndex(q, i) && !on[i]; i = e[i].next) {
        const int id = e[i].id;
        if (id < 1 || id > PAGE_Q_ID_MAX || (map[(id - 1) / 32] >> ((id - 1) % 32) & 1u)) break;
        map[(id - 1) / 32] |= 1u << ((id - 1) % 32);
        on[i] = 1;
        if (prev == -1) newHead = i;
        else e[prev].next = i;
        prev = i;
    }
    if (prev != -1) e[prev].next = -1;
    q->head = newHead;
    q->tail = prev;
    memcpy(q->id_map, map.data(), sizeof q->id_map);
    int freeHead = -1;
    // Going down makes the free list run upwards: with three slots and only slot 1 queued, slot 2
    // gets -1, slot 0 gets 2, and freeHead ends at 0.
    for (int i = n - 1; i >= 0; --i)
        if (!on[i]) {
            e[i].next = freeHead;
            freeHead = i;
        }
    q->free_head = freeHead;
    if (q->last_id < 0 || q->last_id > PAGE_Q_ID_MAX) q->last_id = 0;
    fprintf(stdout, "%s Error: PAGE_Q lists were broken by a process that died inside an operation; rebuilt\n",
            page_q_timestamp(time(nullptr)));
    fflush(stdout);
}

// Takes the semaphore; false (page_q_err set, the message given) on failure.
bool down(PAGE_Q* q, const char* op, const char* extraFmt = nullptr, const char* extra = nullptr) {
    Attached* a = find(q);
    if (a == nullptr) {
        errno = EINVAL;
    } else if (semOp(a->semid, -1, kLockWaitMs) == 0) {
        checkAndRepair(q, a->bytes);
        return true;
    }
    page_q_err = errno;
    if (extraFmt != nullptr)
        report(extraFmt, op, extra);
    else
        report("%s Error: Couldn't down PAGE_Q semaphore in %s() : %s\n", op);
    return false;
}

// Raising the value does not have to wait, so this fails for reasons such as a removed semaphore
// or a queue that is not attached here.
bool up(PAGE_Q* q, const char* op) {
    Attached* a = find(q);
    if (a != nullptr && semOp(a->semid, 1, kLockWaitMs) == 0) return true;
    page_q_err = errno;
    report("%s Error: Couldn't up PAGE_Q semaphore in %s() : %s\n", op);
    return false;
}

// Clears the whole field first, so no text of the slot's former page stays behind. field has to be
// larger than max for a terminator to remain.
void copyText(char* to, const char* from, size_t max, size_t field) {
    memset(to, 0, field);
    if (from != nullptr) strncpy(to, from, max);
}

void traceMessage(const char* start, const char* message) {
    printf("%s%.20s%s", start, message, strlen(message) > 20 ? "...)\n" : ")\n");
    fflush(stdout);
}

// EPERM means that the process exists but belongs to another user.
bool pidAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The creator's first work: header and free list, while the semaphore that
// every other process waits on is still 0.
void initialise(PAGE_Q* q, int shmid) {
    q->segment_id = shmid;
    q->capacity = q_size;
    q->head = q->tail = -1;
    q->free_head = 0;
    q->last_id = 0;
    q->creator_pid = getpid();
    memset(q->id_map, 0, sizeof q->id_map);
    PAGE_Q_ENTRY* e = entries(q);
    // Chains the slots in order: with q_size 500, slot 0 points to 1 and slot 499 ends the list
    // with -1.
    for (int i = 0; i < q_size; ++i) e[i].next = i + 1 < q_size ? i + 1 : -1;
}

const int kInitWaitMs = 5000;

// The queue's segment and semaphore are root's, found through root's
// records (qzownedipc.h), never by a key every local user knows and could
// take first, and taken only while root made and owns them with the
// station's group and the mode this file gives: so the group's members list
// and delete the pages of root's daemon, and nobody else's objects are ever
// taken for the queue.
qzipc::Expect queueObject(qzipc::Kind kind, size_t bytes = sizeof(PAGE_Q) + sizeof(PAGE_Q_ENTRY)) {
    qzipc::Expect e{kind, 0660};
    const struct group* g = getgrnam("qz");
    if (g != nullptr) e.group = g->gr_gid;
    e.owner = 0;
    e.size = kind == qzipc::Kind::shm ? bytes : 1;
    return e;
}

// Only root makes, records or mends the queue's objects; anyone else only
// takes what root made.
bool mayMake() { return geteuid() == 0; }

std::string segmentRecord(const char* name) { return std::string(name) + ".shm"; }
std::string semaphoreRecord(const char* name) { return std::string(name) + ".sem"; }

// The creator's semaphore, made afresh: whatever semaphore was recorded
// before the segment existed is nobody's that this queue can trust.
int makeSemaphore(const char* name) { return qzipc::makeFresh(semaphoreRecord(name).c_str(), queueObject(qzipc::Kind::sem)); }

// An attacher's look-up of the creator's semaphore: ENOENT while it is not
// made yet.
int findSemaphore(const char* name) { return qzipc::findOwned(semaphoreRecord(name).c_str(), queueObject(qzipc::Kind::sem)); }

}  // namespace

const char* page_q_timestamp(time_t t) {
    // One buffer serves all calls, so the text holds only until the next call. It is empty when
    // the time cannot be converted.
    static char buf[21];
    setlocale(LC_TIME, "");
    tzset();
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr || strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &tmv) == 0) buf[0] = 0;
    return buf;
}

int page_q_repairs() { return repairs; }

// Attaches to the named queue, or makes it when the caller is root and no segment is found. The
// creator makes the segment, the semaphore and the header and only then raises the semaphore; an
// attacher finds the segment, waits for the semaphore and passes it once. Returns null with
// page_q_err set on failure.
PAGE_Q* page_q_create(const char* name, void (*keyKnown)(key_t)) {
    const size_t bytes = sizeof(PAGE_Q) + sizeof(PAGE_Q_ENTRY) * static_cast<size_t>(q_size);
    const std::string segment = segmentRecord(name);
    bool keyTold = false;
    // The queue can be removed by its creator between the steps here. A new round looks it up
    // afresh, and the limit keeps a process from circling for ever.
    for (int round = 0; round < 20; ++round) {
        bool creator = false;
        int shmid = qzipc::findOwned(segment.c_str(), queueObject(qzipc::Kind::shm));
        if (shmid < 0 && errno == ENOENT) {
            if (!mayMake()) {
                // No queue of root's: nothing waits, and nothing is made.
                page_q_err = ENOENT;
                return nullptr;
            }
            shmid = qzipc::takeOrMake(segment.c_str(), queueObject(qzipc::Kind::shm, bytes), &creator);
        }
        if (shmid < 0) {
            page_q_err = errno;
            fprintf(stderr, "%s Error: Cannot get shared RAM : %s\n", page_q_timestamp(time(nullptr)), strerror(errno));
            return nullptr;
        }
        ipc_perm perm{};
        if (keyKnown && !keyTold && qzipc::permissions(shmid, qzipc::Kind::shm, &perm)) {
            keyKnown(perm.__key);
            keyTold = true;
        }
        if (creator) {
            printf("%s Allocated shared PAGE_Q, size = %d\n", page_q_timestamp(time(nullptr)), q_size);
            fflush(stdout);
        }
        void* at = shmat(shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            page_q_err = errno;
            // The segment found was removed before the attach, so it is looked up again.
            if (!creator && (errno == EINVAL || errno == EIDRM)) continue;
            report("%s Error: Couldn't attached shared RAM : %s\n", "");
            // A segment left without its semaphore could keep later attachers waiting for one, so
            // the creator removes what it made when it fails.
            if (creator) shmctl(shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        auto* q = static_cast<PAGE_Q*>(at);
        shmid_ds st{};
        if (shmctl(shmid, IPC_STAT, &st) < 0) {
            page_q_err = errno;
            shmdt(at);
            if (creator) shmctl(shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        if (creator) {
            // The semaphore is made after the segment and starts held (0):
            // an attacher that finds it waits until the header is whole.
            int semid = makeSemaphore(name);
            if (semid < 0) {
                page_q_err = errno;
                report("%s Error: Couldn't get PAGE_Q semaphore%s\n", "");
                shmdt(at);
                shmctl(shmid, IPC_RMID, nullptr);
                return nullptr;
            }
            if (semctl(semid, 0, SETVAL, 0) < 0) {
                page_q_err = errno;
                report("%s Error: Couldn't initialize PAGE_Q semaphore in page_q_create() : %s\n", "");
                semctl(semid, 0, IPC_RMID);
                shmdt(at);
                shmctl(shmid, IPC_RMID, nullptr);
                return nullptr;
            }
            initialise(q, shmid);
            q->semaphore_id = semid;
            if (semctl(semid, 0, SETVAL, 1) < 0) {
                page_q_err = errno;
                report("%s Error: Couldn't set PAGE_Q semaphore in page_q_create() : %s\n", "");
                semctl(semid, 0, IPC_RMID);
                shmdt(at);
                shmctl(shmid, IPC_RMID, nullptr);
                return nullptr;
            }
            attached.push_back({q, semid, shmid, true, st.shm_segsz});
            return q;
        }

        // An attacher waits, within a bound, for the creator's semaphore.
        int semid = -1;
        // Asks every 10 ms, at most 500 times. An error other than ENOENT or a dead creator ends
        // the wait at once, as more waiting would not bring the semaphore.
        for (int waited = 0; waited < kInitWaitMs; waited += 10) {
            semid = findSemaphore(name);
            if (semid >= 0 || errno != ENOENT) break;
            if (!pidAlive(st.shm_cpid)) break;
            usleep(10000);
        }
        if (semid < 0 && mayMake() && !pidAlive(st.shm_cpid)) {
            // The creator died before it made the semaphore: nobody could
            // have queued anything, so the segment is initialised here.
            bool made = false;
            // Only a process for which made comes back true fills the header; one that finds the
            // semaphore already there goes on to wait on it below.
            semid = qzipc::takeOrMake(semaphoreRecord(name).c_str(), queueObject(qzipc::Kind::sem), &made);
            if (semid >= 0 && made) {
                initialise(q, shmid);
                q->creator_pid = st.shm_cpid;
                q->semaphore_id = semid;
                semctl(semid, 0, SETVAL, 1);
            }
        }
        if (semid < 0) {
            page_q_err = errno;
            report("%s Error: Couldn't get PAGE_Q semaphore%s\n", "");
            shmdt(at);
            return nullptr;
        }
        // Passing the semaphore once proves the header whole. A creator that
        // died between making the semaphore and freeing it leaves it at 0
        // for ever: then the header is made here.
        if (semOp(semid, -1, kInitWaitMs) < 0) {
            // EAGAIN alone may just be a long operation. The header is made anew only when the
            // creator is dead, the value is still 0 and no pid is recorded for the semaphore; a
            // process that holds it inside an operation shows its pid here and is left alone.
            if (errno == EAGAIN && mayMake() && !pidAlive(st.shm_cpid) && semctl(semid, 0, GETVAL) == 0 &&
                semctl(semid, 0, GETPID) == 0) {
                initialise(q, shmid);
                q->creator_pid = st.shm_cpid;
                q->semaphore_id = semid;
                semctl(semid, 0, SETVAL, 1);
                if (semOp(semid, -1, kInitWaitMs) < 0) {
                    page_q_err = errno;
                    shmdt(at);
                    return nullptr;
                }
            } else {
                page_q_err = errno;
                if (errno == EIDRM || errno == EINVAL) {
                    shmdt(at);
                    continue;
                }
                report("%s Error: Couldn't down PAGE_Q semaphore in %s() : %s\n", "page_q_create");
                shmdt(at);
                return nullptr;
            }
        }
        checkAndRepair(q, st.shm_segsz);
        semOp(semid, 1, kLockWaitMs);
        attached.push_back({q, semid, shmid, false, st.shm_segsz});
        return q;
    }
    // Reached only when every round met a queue that vanished.
    page_q_err = EAGAIN;
    return nullptr;
}

// Returns the new id, 0 when nothing was queued, or -id when the page is queued but the semaphore
// could not be raised. Higher priorities come first; equal ones keep their order of arrival,
// except that a page joins earlier pages for its carrier.
int page_q_enq(int line, const char* file, PAGE_Q* q, const PAGE_Q_PERSON* person, const char* message,
               int priority, const char* from, int first_queued, int tries) {
    if (debug_page_queue) {
        if (person == nullptr || message == nullptr) {
            printf("%s %8.8s[%4.4d] calling page_q_enq(): Pri(%d) Person(?\?\?) Mesg(?\?\?)\n",
                   page_q_timestamp(time(nullptr)), file, line, priority);
            fflush(stdout);
        } else {
            char start[200];
            snprintf(start, sizeof start, "%s %8.8s[%4.4d] calling page_q_enq(): Pri(%d) Person(%s) Mesg(",
                     page_q_timestamp(time(nullptr)), file, line, priority, person->person);
            traceMessage(start, message);
        }
    }
    // A missing person block queues a page for nobody, which the daemon
    // logs as a person without pagers.
    PAGE_Q_PERSON none{};
    if (person == nullptr) person = &none;
    char who[200];
    snprintf(who, sizeof who, "%.40s", person->person);
    if (!down(q, "page_q_enq", "%s Error: Couldn't down PAGE_Q semaphore in page_q_enq(%s,%s) : %s\n", who)) {
        return 0;
    }
    if (q->free_head == -1) {
        const char* ts = page_q_timestamp(time(nullptr));
        printf("%s PAGE_Q is not expandable on this platform\n", ts);
        fprintf(stderr, "%s PAGE_Q is not expandable on this platform\n", ts);
        fprintf(stderr, "%s Error: PAGE_Q full\n", ts);
        printf("%s Error: PAGE_Q full\n", ts);
        fflush(stdout);
        up(q, "page_q_enq");
        return 0;
    }
    PAGE_Q_ENTRY* e = entries(q);
    const int n = q->free_head;
    PAGE_Q_ENTRY& N = e[n];
    // Fill the entry before it leaves the free list: a writer killed here
    // leaves the lists as they were.
    int id = 0;
    // The search starts behind the last id given and wraps round, so a freed id is not given out
    // again at once. With last_id 7 and id 8 in use, the page gets 9.
    const int start = (q->last_id % PAGE_Q_ID_MAX) + 1;
    for (int cand = start;; cand = cand % PAGE_Q_ID_MAX + 1) {
        if (cand == q->last_id) break;
        if (!idBit(q, cand)) {
            id = cand;
            break;
        }
        // A last_id of 0 equals no candidate, so the test above could not end that search; one
        // pass up to the maximum does.
        if (q->last_id == 0 && cand == PAGE_Q_ID_MAX) break;
    }
    const int freeNext = N.next;
    N.id = id;
    N.priority = priority;
    N.received = static_cast<int32_t>(time(nullptr));
    // The carrier has to be in place before the list is searched, because it is compared there.
    memcpy(N.person, person, sizeof(PAGE_Q_PERSON));
    copyText(N.message, message, 1024, sizeof N.message);
    N.message[1024] = 0;
    copyText(N.from, from, 80, sizeof N.from);
    N.from[80] = 0;
    N.first_queued = first_queued;
    N.tries = tries;
    // Between this line and the linking below, the slot is in neither list. If the process dies
    // there, the next down() finds the count short and puts the slot back on the free list,
    // without the page.
    q->free_head = freeNext;
    setBit(q, id);
    q->last_id = id;

    const char* ts = page_q_timestamp(time(nullptr));
    if (q->head == -1) {
        N.next = -1;
        q->head = q->tail = n;
        if (debug_page_queue) printf("%s %8.8s[%4.4d]         page_q_enq(): ID(%d) added as only item on the queue\n", ts, kLabel, __LINE__, id);
    } else if (e[q->head].priority < priority) {
        N.next = q->head;
        q->head = n;
        if (debug_page_queue) printf("%s %8.8s[%4.4d]         page_q_enq(): ID(%d) added as first in the queue\n", ts, kLabel, __LINE__, id);
    } else {
        int f = q->head;
        int pos = 1;
        for (;;) {
            if (e[f].next == -1) {
                N.next = -1;
                e[f].next = n;
                q->tail = n;
                if (debug_page_queue) printf("%s %8.8s[%4.4d]         page_q_enq(): ID(%d) added as last in the queue (number %d)\n", ts, kLabel, __LINE__, id, pos + 1);
                break;
            }
            const int x = e[f].next;
            // f ranks at or above the new page, so the first lower x is where its priority ends: 5
            // goes into 9, 5, 1 just before the 1.
            if (e[x].priority < priority) {
                N.next = x;
                e[f].next = n;
                if (debug_page_queue) printf("%s %8.8s[%4.4d]         page_q_enq(): ID(%d) added as number %d in the queue\n", ts, kLabel, __LINE__, id, pos);
                break;
            }
            // This is the end of a run of pages for one carrier: a new page for A in the
            // equal-priority list A, B goes between them and gives A, A, B.
            if (e[x].priority == priority && str_casecmp(e[f].carrier, N.carrier) == 0 &&
                str_casecmp(e[x].carrier, N.carrier) != 0) {
                N.next = x;
                e[f].next = n;
                if (debug_page_queue) printf("%s %8.8s[%4.4d]         page_q_enq(): ID(%d) added as last for carrier %s (number%d)\n", ts, kLabel, __LINE__, id, e[f].carrier, pos);
                break;
            }
            f = x;
            ++pos;
        }
    }
    if (debug_page_queue) fflush(stdout);
    if (!up(q, "page_q_enq")) return -id;
    return id;
}

// Takes out the first page and returns a copy in deqBuf. An empty queue gives null and normally
// leaves page_q_err as it was, while a semaphore failure gives null with page_q_err -2.
PAGE_Q_ENTRY* page_q_deq(PAGE_Q* q) {
    if (!down(q, "page_q_deq")) {
        page_q_err = -2;
        return nullptr;
    }
    if (q->head == -1) {
        up(q, "page_q_deq");
        return nullptr;
    }
    PAGE_Q_ENTRY* e = entries(q);
    const int i = q->head;
    // Kept so that the removal can be undone if the semaphore cannot be raised: the caller then
    // gets no page, and the page stays queued.
    const int oldTail = q->tail, oldFree = q->free_head, oldNext = e[i].next;
    q->head = e[i].next;
    if (oldTail == i) q->tail = -1;
    // A walk of this process that stood on the removed page goes on with the one after it.
    if (cursor == i) cursor = q->head;
    e[i].next = q->free_head;
    q->free_head = i;
    memcpy(&deqBuf, &e[i], PAGE_Q_COPY_SIZE);
    clearBit(q, e[i].id);
    if (!up(q, "page_q_deq")) {
        q->head = i;
        q->tail = oldTail;
        q->free_head = oldFree;
        e[i].next = oldNext;
        setBit(q, e[i].id);
        page_q_err = -2;
        return nullptr;
    }
    if (debug_page_queue) {
        char start[200];
        snprintf(start, sizeof start, "%s  page_q_deq(): ID(%d) Pri(%d) Person(%s) Mesg(", page_q_timestamp(time(nullptr)),
                 deqBuf.id, deqBuf.priority, deqBuf.person);
        traceMessage(start, deqBuf.message);
    }
    return &deqBuf;
}

// Returns 0 when the page was removed, 1 when no queued page has this id, and -1 when the
// semaphore failed; if only the raising failed, the page may already be out of the list.
int page_q_del(int line, const char* file, PAGE_Q* q, int id) {
    if (debug_page_queue) {
        printf("%s %8.8s[%4.4d]                      calling page_q_del(%d)\n", page_q_timestamp(time(nullptr)), file,
               line, id);
        fflush(stdout);
    }
    if (!down(q, "page_q_del")) return -1;
    PAGE_Q_ENTRY* e = entries(q);
    int result = 1;
    if (q->head != -1) {
        if (e[q->head].id == id) {
            const int i = q->head;
            clearBit(q, id);
            q->head = e[i].next;
            if (q->tail == i) q->tail = -1;
            e[i].next = q->free_head;
            q->free_head = i;
            result = 0;
        } else {
            // f is the entry before x, which the unlinking needs. Deleting the last of 3, 7, 9
            // leaves 7 with next -1 and makes it the tail.
            for (int f = q->head; e[f].next != -1; f = e[f].next) {
                const int x = e[f].next;
                if (e[x].id == id) {
                    clearBit(q, id);
                    e[f].next = e[x].next;
                    if (q->tail == x) q->tail = f;
                    e[x].next = q->free_head;
                    q->free_head = x;
                    result = 0;
                    break;
                }
            }
        }
    }
    if (!up(q, "page_q_del")) return -1;
    return result;
}

// Starts a walk: returns a copy of the first page and points the cursor at the second. Null with
// page_q_err 0 means an empty queue.
PAGE_Q_ENTRY* page_q_first(int line, const char* file, PAGE_Q* q) {
    page_q_err = 0;
    if (debug_page_queue) printf("%8.8s[%4.4d]                      calling page_q_first()\n", file, line);
    if (!down(q, "page_q_first")) return nullptr;
    PAGE_Q_ENTRY* result = nullptr;
    if (q->head != -1) {
        PAGE_Q_ENTRY* e = entries(q);
        cursor = e[q->head].next;
        memcpy(&firstBuf, &e[q->head], PAGE_Q_COPY_SIZE);
        result = &firstBuf;
    }
    if (!up(q, "page_q_first")) return nullptr;
    if (debug_page_queue) {
        if (result == nullptr)
            printf("%s %8.8s[%4.4d]       page_q_first() returning NULL entry\n", page_q_timestamp(time(nullptr)), kLabel, __LINE__);
        else
            printf("%s %8.8s[%4.4d]       page_q_first() returning ID(%d)\n", page_q_timestamp(time(nullptr)), kLabel, __LINE__, result->id);
        fflush(stdout);
    }
    return result;
}

PAGE_Q_ENTRY* page_q_next(int line, const char* file, PAGE_Q* q) {
    page_q_err = 0;
    if (debug_page_queue) {
        printf("%s %8.8s[%4.4d] calling page_q_next()\n", page_q_timestamp(time(nullptr)), file, line);
        fflush(stdout);
    }
    if (!down(q, "page_q_next")) return nullptr;
    PAGE_Q_ENTRY* result = nullptr;
    // The cursor names an index; a page taken out by another process since
    // may have left it on the free list, which ends this walk.
    if (cursor != -1 && validIndex(q, cursor)) {
        PAGE_Q_ENTRY* e = entries(q);
        bool queued = false;
        // An index says nothing about whether its page is still queued, so the list is searched
        // for the cursor first. If the slot was freed and filled again, the walk goes on from the
        // new page's place.
        for (int i = q->head; i != -1; i = e[i].next)
            if (i == cursor) {
                queued = true;
                break;
            }
        if (queued) {
            memcpy(&nextBuf, &e[cursor], PAGE_Q_COPY_SIZE);
            cursor = e[cursor].next;
            result = &nextBuf;
        } else {
            cursor = -1;
        }
    }
    if (!up(q, "page_q_next")) return nullptr;
    return result;
}

// Peeks without removing; by the time the caller reads the copy, another process may have taken
// the page.
PAGE_Q_ENTRY* page_q_head(PAGE_Q* q) {
    page_q_err = 0;
    if (!down(q, "page_q_head")) return nullptr;
    PAGE_Q_ENTRY* result = nullptr;
    if (q->head != -1) {
        memcpy(&headBuf, &entries(q)[q->head], PAGE_Q_COPY_SIZE);
        result = &headBuf;
    }
    if (!up(q, "page_q_head")) return nullptr;
    return result;
}

PAGE_Q_ENTRY* page_q_tail(PAGE_Q* q) {
    page_q_err = 0;
    if (!down(q, "page_q_tail")) return nullptr;
    PAGE_Q_ENTRY* result = nullptr;
    if (q->tail != -1) {
        memcpy(&tailBuf, &entries(q)[q->tail], PAGE_Q_COPY_SIZE);
        result = &tailBuf;
    }
    if (!up(q, "page_q_tail")) return nullptr;
    return result;
}

// Calls f on each page in order while the semaphore is held, with the entry in shared memory
// itself and not a copy. f should therefore be quick and must not call functions that take the
// semaphore; its return value is ignored.
int page_q_walk(PAGE_Q* q, int (*f)(PAGE_Q_ENTRY*, void*), void* arg) {
    if (!down(q, "page_q_walk")) {
        page_q_err = -2;
        return 1;
    }
    PAGE_Q_ENTRY* e = entries(q);
    for (int i = q->head; i != -1;) {
        const int next = e[i].next;
        f(&e[i], arg);
        i = next;
    }
    if (!up(q, "page_q_walk")) {
        page_q_err = -2;
        return 1;
    }
    return 0;
}

int page_q_print(PAGE_Q* q) {
    if (!down(q, "page_q_print")) return 1;
    PAGE_Q_ENTRY* e = entries(q);
    for (int i = q->head; i != -1; i = e[i].next)
        printf("%p -> ID: %d\n\tPriority: %d\n\tPerson: %s\n\tCarrier: %s\n\tMesg: %s\n", static_cast<void*>(&e[i]),
               e[i].id, e[i].priority, e[i].person, e[i].carrier, e[i].message);
    fflush(stdout);
    if (!up(q, "page_q_print")) return 1;
    return 0;
}

// Returns 1 when empty, 0 when not and -1 when the semaphore failed, so the result is no plain
// truth value.
int page_q_empty(PAGE_Q* q) {
    if (!down(q, "page_q_empty")) return -1;
    const int r = q->head == -1 ? 1 : 0;
    if (!up(q, "page_q_empty")) return -1;
    return r;
}

void page_q_detach(PAGE_Q* q) {
    Attached* a = find(q);
    if (a == nullptr) return;
    const int semid = a->semid;
    const int shmid = a->shmid;
    bool remove = false;
    // Only the creator considers removal. Holding the semaphore keeps others from queueing a page
    // between the test and the removal; if it cannot be had, the objects stay.
    if (a->creator && semOp(semid, -1, kLockWaitMs) == 0) {
        shmid_ds st{};
        checkAndRepair(q, a->bytes);
        // Only an empty queue that nobody else holds goes: a page accepted
        // into the queue outlives any process that dies or ends.
        remove = q->head == -1 && shmctl(shmid, IPC_STAT, &st) == 0 && st.shm_nattch <= 1;
        if (remove) {
            shmctl(shmid, IPC_RMID, nullptr);
            semctl(semid, 0, IPC_RMID);
        } else {
            semOp(semid, 1, kLockWaitMs);
        }
    }
    shmdt(q);
    // Once its entry is gone from attached, down() refuses q with EINVAL.
    for (size_t i = 0; i < attached.size(); ++i)
        if (attached[i].q == q) {
            attached.erase(attached.begin() + static_cast<long>(i));
            break;
        }
}

// Removes the queue whatever it holds and whoever made it, without taking the semaphore. Other
// processes keep their mapping until they detach, but their next semaphore operation fails.
void page_q_destroy(PAGE_Q* q) {
    Attached* a = find(q);
    if (a == nullptr) return;
    shmctl(a->shmid, IPC_RMID, nullptr);
    semctl(a->semid, 0, IPC_RMID);
    shmdt(q);
    for (size_t i = 0; i < attached.size(); ++i)
        if (attached[i].q == q) {
            attached.erase(attached.begin() + static_cast<long>(i));
            break;
        }
}

// This process's own answer, not the header's word, which the group may write.
int page_q_is_creator(PAGE_Q* q) {
    const Attached* a = find(q);
    return a != nullptr && a->creator ? 1 : 0;
}
// This and the segment id are the header's words, which members of the group can change; the
// locking and removal here work with the ids in attached.
int page_q_semaphore_id(PAGE_Q* q) { return q->semaphore_id; }
int page_q_segment_id(PAGE_Q* q) { return q->segment_id; }

key_t page_q_key(PAGE_Q* q) {
    Attached* a = find(q);
    ipc_perm perm{};
    if (a == nullptr || !qzipc::permissions(a->shmid, qzipc::Kind::shm, &perm)) return -1;
    return perm.__key;
}

// Returns 0 when the semaphore is free, the pid of the last process that operated on it when it is
// held, and -1 on failure. The value and the pid come from two calls, so the holder may have
// changed in between.
int page_q_lock_holder(PAGE_Q* q) {
    Attached* a = find(q);
    if (a == nullptr) return -1;
    const int v = semctl(a->semid, 0, GETVAL);
    if (v < 0) return -1;
    if (v != 0) return 0;
    return semctl(a->semid, 0, GETPID);
}

// Forces the semaphore free, whoever holds it. It is meant for a holder that will not go on: a
// live one's later up() would raise the value from 1 to 2, and two processes could then be inside
// at once.
int page_q_reset_lock(PAGE_Q* q) {
    Attached* a = find(q);
    if (a == nullptr) return -1;
    return semctl(a->semid, 0, SETVAL, 1) < 0 ? -1 : 0;
}
