// AlarmMgr: the engine's timed callbacks. Code registers a callback, its
// user data and a delay in whole seconds; the manager keeps the pending
// alarms in order of expiry, drives ITIMER_REAL as a one-shot timer for the
// earliest, and calls each once it is due.
//
// A callback never runs inside the SIGALRM handler: the handler only
// records that the signal came. Due alarms run at the outermost
// unblock_alarms, or when the owner of the process's loop calls dispatch
// (a daemon whose skeleton owns the signals gets SIGALRM as a loop event
// and calls it there; such a process says so with signalOwnedElsewhere
// before the first manager is made, and no handler of the manager's is
// installed). The handler is installed with SA_RESTART, so an alarm never
// makes another wait of the process fail with EINTR.
//
// Every instance shares one list and one timer; the first installs the
// handler, the destruction of the last discards what is pending.
#pragma once

#include <csignal>
#include <ctime>

struct AlarmNode {
    void* user_data;
    void (*callback)(void*);
    time_t expiry;
    AlarmNode* prev;
    AlarmNode* next;
};

class AlarmMgr {
public:
    AlarmMgr();
    ~AlarmMgr();
    AlarmMgr(const AlarmMgr&) = delete;
    AlarmMgr& operator=(const AlarmMgr&) = delete;

    int install_handler();
    // Null when no node can be allocated.
    AlarmNode* add_alarm(void* user_data, void (*callback)(void*), long seconds);
    bool remove_alarm(AlarmNode* handle);
    // test(user data, argument): 1 remove and go on, -1 remove and stop,
    // -2 stop and keep, else keep and go on.
    void remove_matching(void* argument, int (*test)(void*, void*));
    void for_each_alarm(void* argument, void (*visitor)(void*, long, void (*)(void*), void*));
    void block_alarms();
    void unblock_alarms();
    int set_timer(time_t expiry);
    // 1 held and blocked, -1 held but not blocked, 0 free, -2 blocked by
    // someone else.
    int block_state();

    static void alrm_handler(int sig);
    static AlarmMgr* mgr() { return theMgr; }
    // Runs the alarms that are due (from the loop that saw the signal).
    static void dispatch();
    // The process's loop owns SIGALRM; call before the first manager.
    static void signalOwnedElsewhere(bool owned) { ownedElsewhere = owned; }
    // How many times the signal arrived (the handler counts, nothing more).
    static long signalsSeen() { return seen; }

    static AlarmNode* head;
    static int timerid;
    static AlarmMgr* theMgr;
    static int count;
    static int sig_stack;

private:
    static void unlink(AlarmNode* n);
    static void blockSignal(bool block);
    static bool ownedElsewhere;
    static volatile sig_atomic_t seen;
};
