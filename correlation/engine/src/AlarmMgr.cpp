// The alarm manager: one list of pending alarms and ITIMER_REAL for the
// earliest, changed only while SIGALRM is held blocked.
#include "alarmmgr.h"

#include <signal.h>
#include <sys/time.h>

#include <new>

#include "aotclock.h"

AlarmNode* AlarmMgr::head = nullptr;
int AlarmMgr::timerid = ITIMER_REAL;
AlarmMgr* AlarmMgr::theMgr = nullptr;
int AlarmMgr::count = 0;
// How many block_alarms() calls are still open, across all managers. SIGALRM is let through again
// when the count returns to 0.
int AlarmMgr::sig_stack = 0;
bool AlarmMgr::ownedElsewhere = false;
volatile sig_atomic_t AlarmMgr::seen = 0;

AlarmMgr::AlarmMgr() {
    // The list, the timer and the depth are static and shared, so the handler is installed by the
    // first manager and the list freed by the last.
    if (count++ == 0) {
        sig_stack = 0;
        theMgr = this;
        install_handler();
    }
}

AlarmMgr::~AlarmMgr() {
    if (--count > 0) return;
    block_alarms();
    // Alarms still pending are deleted without their callbacks being run.
    while (head) {
        AlarmNode* n = head;
        head = n->next;
        delete n;
    }
    timerid = ITIMER_REAL;
    if (theMgr == this) theMgr = nullptr;
    unblock_alarms();
}

int AlarmMgr::install_handler() {
    head = nullptr;
    if (ownedElsewhere) return 0;
    struct sigaction sa {};
    sa.sa_handler = alrm_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGALRM, &sa, nullptr) == 0 ? 0 : -1;
}

// The handler does nothing but count. Callbacks run later from unblock_alarms(), outside signal
// context, where they may allocate and change the list.
void AlarmMgr::alrm_handler(int) { seen = seen + 1; }

void AlarmMgr::blockSignal(bool block) {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGALRM);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}

void AlarmMgr::block_alarms() {
    blockSignal(true);
    ++sig_stack;
}

void AlarmMgr::unblock_alarms() {
    if (sig_stack == 0) return;
    // An inner unblock stops here: from depth 2 it goes to 1, and the due alarms wait for the
    // outermost call.
    if (--sig_stack > 0) return;
    // Callbacks that block and unblock nest inside this dispatch.
    sig_stack = 1;
    // The head is read afresh on each turn because a callback may add or remove alarms. Each node
    // is unlinked before its callback runs, so a remove_alarm() on it from inside finds nothing
    // and cannot delete it a second time.
    while (head && head->expiry <= AotClock::now()) {
        AlarmNode* n = head;
        unlink(n);
        n->callback(n->user_data);
        delete n;
    }
    if (head) set_timer(head->expiry);
    sig_stack = 0;
    blockSignal(false);
}

void AlarmMgr::dispatch() {
    if (theMgr == nullptr) return;
    // At depth 0 this pair runs whatever is due; inside an open block it leaves that to the outer
    // unblock.
    theMgr->block_alarms();
    theMgr->unblock_alarms();
}

int AlarmMgr::set_timer(time_t expiry) {
    const long d = long(expiry - AotClock::now());
    if (d < 0) return -1;
    // The interval stays zero, so the timer fires once and has to be armed again for the next
    // alarm.
    itimerval v{};
    v.it_value.tv_sec = d;
    return setitimer(ITIMER_REAL, &v, nullptr) == 0 ? 0 : -1;
}

void AlarmMgr::unlink(AlarmNode* n) {
    (n->prev ? n->prev->next : head) = n->next;
    if (n->next) n->next->prev = n->prev;
    n->prev = n->next = nullptr;
}

AlarmNode* AlarmMgr::add_alarm(void* user_data, void (*callback)(void*), long seconds) {
    auto* n = new (std::nothrow) AlarmNode{user_data, callback, AotClock::now() + seconds, nullptr, nullptr};
    if (n == nullptr) return nullptr;
    block_alarms();
    if (head == nullptr) {
        head = n;
        set_timer(n->expiry);
    } else {
        AlarmNode* at = head;
        AlarmNode* last = nullptr;
        // Passing equal expiries keeps alarms of the same second in the order they were added:
        // with 10 and 20 pending, a new 10 goes between them.
        while (at && at->expiry <= n->expiry) {
            last = at;
            at = at->next;
        }
        n->prev = last;
        n->next = at;
        (last ? last->next : head) = n;
        if (at) at->prev = n;
        if (head == n) set_timer(n->expiry);
    }
    unblock_alarms();
    return n;
}

namespace {
bool pending(AlarmNode* handle) {
    for (AlarmNode* n = AlarmMgr::head; n; n = n->next)
        if (n == handle) return true;
    return false;
}
}  // namespace

bool AlarmMgr::remove_alarm(AlarmNode* handle) {
    block_alarms();
    // The handle is looked up by address before it is followed, since its alarm may already have
    // run and been deleted.
    const bool found = handle && pending(handle);
    if (found) {
        const bool wasFirst = handle == head;
        unlink(handle);
        delete handle;
        // 0 is refused: with nothing left the timer stays as it was.
        if (wasFirst) set_timer(head ? head->expiry : 0);
    }
    unblock_alarms();
    return found;
}

void AlarmMgr::remove_matching(void* argument, int (*test)(void*, void*)) {
    block_alarms();
    for (AlarmNode *n = head, *next; n; n = next) {
        next = n->next;
        // The test steers the walk: 1 deletes the alarm and goes on, -1 deletes it and stops, -2
        // stops and keeps it, and other answers keep it and go on.
        const int r = test(n->user_data, argument);
        if (r == -2) break;
        if (r == 1 || r == -1) {
            const bool wasFirst = n == head;
            unlink(n);
            delete n;
            if (wasFirst) set_timer(head ? head->expiry : 0);
        }
        if (r == -1) break;
    }
    unblock_alarms();
}

void AlarmMgr::for_each_alarm(void* argument, void (*visitor)(void*, long, void (*)(void*), void*)) {
    const time_t now = AotClock::now();
    for (AlarmNode* n = head; n; n = n->next) visitor(argument, long(n->expiry - now), n->callback, n->user_data);
}

int AlarmMgr::block_state() {
    sigset_t cur;
    sigprocmask(SIG_BLOCK, nullptr, &cur);
    const bool blocked = sigismember(&cur, SIGALRM) == 1;
    // 1 means blocked and counted, -1 counted though the signal is open, -2 blocked without a
    // count, and 0 neither.
    if (sig_stack > 0) return blocked ? 1 : -1;
    return blocked ? -2 : 0;
}
