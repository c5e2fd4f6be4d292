// The map program's signals. Handlers only note what arrived and wake the
// event loop through a pipe; the loop then reaps the children, ends the
// program, asks the operator or dies in order. Only the fatal signals whose
// end tells nobody die in the handler itself, with a line written by write.
#include "appmgr/ChildSignals.h"

#include <fcntl.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CoreInternal.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "classes/Communicator.h"
#include "classes/DisplayShell.h"
#include "model/Exit.h"
#include "qztl.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/MenuBarManager.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"
#include "widgets/WidgetShield.h"

pid_t child_pid[childTableSize];
int pid_status[childTableSize];
int CommandExit = 0;
sigset_t blockSigs;

namespace {

sigset_t noSigs;
bool setsBuilt = false;
int wakePipe[2] = {-1, -1};
XtInputId wakeInputId = 0;
XtIntervalId cleanTimer = 0;
int killCalls = 0;
volatile sig_atomic_t pendingSignal[65];
// The exit SIGUSR1 asked for has begun. It stays begun: the map close it
// starts waits for the applications' answers in a nested loop that runs
// this clean-up every half second, and asking for the exit again from there
// would end the program before any late answer came.
bool commandExitBegun = false;

void buildSets() {
    if (setsBuilt) return;
    sigemptyset(&noSigs);
    sigemptyset(&blockSigs);
    sigaddset(&blockSigs, SIGHUP);
    sigaddset(&blockSigs, SIGINT);
    sigaddset(&blockSigs, SIGQUIT);
    sigaddset(&blockSigs, SIGTERM);
    setsBuilt = true;
}

void wake() {
    if (wakePipe[1] < 0) return;
    int saved = errno;
    char c = 0;
    ssize_t r = write(wakePipe[1], &c, 1);
    (void)r;
    errno = saved;
}

void note(int signo) {
    if (signo > 0 && signo < 65) pendingSignal[signo] = 1;
    wake();
}

bool take(int signo) {
    if (!pendingSignal[signo]) return false;
    pendingSignal[signo] = 0;
    return true;
}

void install(int signo, void (*handler)(int), const sigset_t* mask) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_mask = *mask;
    // Handlers only note; restarting keeps the loop's reads whole.
    sa.sa_flags = SA_RESTART;
    sigaction(signo, &sa, nullptr);  // refusals (9, 19, reserved ones) are ignored
}

bool tableHasRoom() {
    for (int i = 0; i < childTableSize; ++i)
        if (child_pid[i] == 0) return true;
    return false;
}

// Reaps while the table has room: a child that finds it full stays a zombie
// until the clean-up has emptied it, so no exit is ever lost.
void reapIntoTable() {
    int saved = errno;
    while (tableHasRoom()) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        recordChildExit(pid, status);
    }
    errno = saved;
}

// Fatal signals after which nobody is told anything: the line goes out with
// write (the only output a handler may use) and the program ends.
void fatalSignal(int signo) {
    if (sigismember(&blockSigs, signo) == 1) {
        note(signo);
        return;
    }
    static volatile sig_atomic_t dying = 0;
    if (dying++) _exit(1);
    char line[48] = "qzw: Died on signal ";
    size_t n = strlen(line);
    char digits[12];
    int k = 0;
    for (int v = signo; v > 0 && k < 11; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
    while (k > 0) line[n++] = digits[--k];
    line[n++] = '\n';
    ssize_t r = write(2, line, n);
    (void)r;
    _exit(1);
}

void noteUsr2(int signo) { note(signo); }

// The program that sent the last SIGTERM, read in the handler (open, read
// and close may be called there) while the sender still runs: a logout ends
// right after it has signalled. A logout the program's own exit started
// (its child) is no end from elsewhere and leaves the name empty.
char termSender[32];

// "/proc/<pid>/<file>" into path (at least 40 bytes).
void procPath(char* path, long pid, const char* file) {
    memcpy(path, "/proc/", 7);
    size_t n = 6;
    char digits[12];
    int k = 0;
    for (long v = pid; v > 0 && k < 11; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
    while (k > 0) path[n++] = digits[--k];
    path[n++] = '/';
    for (const char* f = file; *f; ++f) path[n++] = *f;
    path[n] = '\0';
}

// The file's first bytes, terminated; the count read (0 on failure).
ssize_t readProc(long pid, const char* file, char* buf, size_t size) {
    char path[48];
    procPath(path, pid, file);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t got = read(fd, buf, size - 1);
    close(fd);
    if (got < 0) got = 0;
    buf[got] = '\0';
    return got;
}

// The parent of a process from its stat line ("pid (name) state ppid ...").
long parentOf(long pid) {
    char stat[256];
    if (readProc(pid, "stat", stat, sizeof stat) <= 0) return -1;
    char* end = strrchr(stat, ')');
    if (end == nullptr || end[1] != ' ' || end[2] == '\0' || end[3] != ' ') return -1;
    long ppid = 0;
    for (const char* p = end + 4; *p >= '0' && *p <= '9'; ++p) ppid = ppid * 10 + (*p - '0');
    return ppid;
}

void termWithSender(int signo, siginfo_t* info, void*) {
    int saved = errno;
    termSender[0] = '\0';
    if (info != nullptr && info->si_code == SI_USER && info->si_pid > 0 && info->si_pid != getpid() &&
        parentOf(info->si_pid) != getpid()) {
        ssize_t got = readProc(info->si_pid, "comm", termSender, sizeof termSender);
        if (got > 0 && termSender[got - 1] == '\n') termSender[got - 1] = '\0';
    }
    errno = saved;
    dodanger(signo);
}

void cleanTick(XtPointer, XtIntervalId*) {
    cleanTimer = 0;
    SigClean(nullptr);
}

void runPending() {
    SigClean(nullptr);
    if (take(SIGUSR2)) printWidgetTree();
    if (take(SIGQUIT)) killqzw(SIGQUIT);
    if (take(SIGTERM)) {
        if (appcore::endsSession(termSender)) {
            appcore::announceSessionEnd(termSender);
            exitMapGuiSessionEnded(SIGTERM);
        }
        exitMapGui(SIGTERM);
    }
    for (int s : {SIGHUP, SIGINT}) {
        if (!take(s)) continue;
        if (!MenuBarManager::menumgr || !XTimer::xtimer)
            killqzw(s);
        else if (s == SIGHUP)
            // A hang-up has nobody at the terminal to answer a question:
            // the map ends in order, as on SIGTERM.
            exitMapGui(SIGHUP);
        else
            MenuBarManager::menumgr->confirmExit();
    }
}

void wakeInput(XtPointer, int*, XtInputId*) {
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
    runPending();
}

}  // namespace

namespace appcore {

bool exitPending(pid_t pid) {
    if (pid == 0) return false;
    for (int i = 0; i < childTableSize && child_pid[i] != 0; ++i)
        if (child_pid[i] == pid) return true;
    return false;
}

}  // namespace appcore

void installSignalHandlers() {
    buildSets();
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    if (wakePipe[0] >= 0 && !wakeInputId && app_c)
        wakeInputId = XtAppAddInput(app_c, wakePipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), wakeInput,
                                    nullptr);
    install(SIGHUP, doexit, &noSigs);
    install(SIGINT, doexit, &noSigs);
    for (int s : {SIGQUIT, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGPROF, SIGKILL,
                  SIGSTOP})
        install(s, fatalSignal, &noSigs);
    for (int s = 31; s <= 37; ++s) install(s, fatalSignal, &noSigs);
    for (int s = 60; s <= 63; ++s) install(s, fatalSignal, &noSigs);
    install(SIGUSR1, cmmdexit, &blockSigs);
    install(SIGUSR2, noteUsr2, &blockSigs);
    struct sigaction ign;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
    struct sigaction term;
    memset(&term, 0, sizeof term);
    term.sa_sigaction = termWithSender;
    term.sa_mask = noSigs;
    term.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGTERM, &term, nullptr);
    install(SIGCHLD, reapchild, &blockSigs);
}

void resetSignalHandlers(const sigset_t* signals) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    auto reset = [&](int s) {
        if (!signals || sigismember(signals, s) == 1) sigaction(s, &sa, nullptr);
    };
    for (int s = 1; s <= 25; ++s) reset(s);
    for (int s = 27; s <= 37; ++s) reset(s);
    for (int s = 60; s <= 63; ++s) reset(s);
}

void SigClean(XtPointer) {
    if (!cleanTimer && app_c) cleanTimer = XtAppAddTimeOut(app_c, 500, cleanTick, nullptr);
    AppManager* m = AppManager::appmgr;
    bool entered = false;
    for (;;) {
        pid_t pids[childTableSize];
        int statuses[childTableSize];
        int n = 0;
        sigset_t chld, old;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old);
        for (; n < childTableSize && child_pid[n] != 0; ++n) {
            pids[n] = child_pid[n];
            statuses[n] = pid_status[n];
        }
        for (int i = 0; i < n; ++i) child_pid[i] = 0;
        bool wasFull = n == childTableSize;
        // Children that found the table full are still waiting to be reaped.
        if (wasFull) reapIntoTable();
        sigprocmask(SIG_SETMASK, &old, nullptr);
        for (int i = 0; i < n; ++i) {
            if (!m || !m->instances) continue;
            if (!entered) {
                m->enterCritical(0);
                entered = true;
            }
            _HashItem* e = m->instances->find(reinterpret_cast<const void*>(static_cast<uintptr_t>(pids[i])));
            if (!e) continue;
            auto* inst = static_cast<CmdInstance*>(e->data());
            m->instances->remove(inst);
            inst->exited(statuses[i]);
            if (appcore::isFinished(inst)) delete inst;
        }
        if (!wasFull) break;
    }
    if (CommandExit && !commandExitBegun) {
        commandExitBegun = true;
        if (m && !entered) {
            m->enterCritical(0);
            entered = true;
        }
        exitMapGui(0);
    }
    if (entered) m->leaveCritical(0);
}

void recordChildExit(pid_t pid, int status) {
    for (int i = 0; i < childTableSize; ++i) {
        if (child_pid[i] != 0) continue;
        pid_status[i] = status;
        child_pid[i] = pid;
        return;
    }
}

void initChildTable() {
    for (int i = 0; i < childTableSize; ++i) {
        child_pid[i] = 0;
        pid_status[i] = 0;
    }
}

void reapchild(int) {
    reapIntoTable();
    wake();
}

void cmmdexit(int) {
    CommandExit = 1;
    install(SIGCHLD, reapchild, &blockSigs);
    wake();
}

void doexit(int signo) { note(signo); }

void dodanger(int signo) { note(signo); }

void killqzw(int signo) {
    if (++killCalls > 1) _exit(1);
    buildSets();
    if (signo) {
        QZuLogS(80, 8, "qzw", 6, 0, "Died on signal %d", signo);
        fprintf(stderr, "qzw: Died on signal %d\n", signo);
        fflush(stderr);
    }
    AppManager* m = AppManager::appmgr;
    if (sigismember(&blockSigs, signo) == 1 && m) {
        m->clearRunning();
        if (m->apps) {
            AppListIter it(m->apps);
            for (App* a = it++; a; a = it++)
                if (a->eventInterest(1) != 0) a->sendEndSession(0);
        }
        if (m->instances) {
            for (_HashIter it(m->instances); _HashItem* e = it(); ++it) {
                auto* inst = static_cast<CmdInstance*>(e->data());
                App* app = inst && inst->appInfo ? inst->appInfo->application : nullptr;
                if (!app || app->eventInterest(1) == 0 || !inst->channel) continue;
                // What the end-session event left queued gets its chance.
                appcore::flushOutput(inst->channel, 1000);
                inst->channel->onShutdown(nullptr, nullptr);
                inst->channel->shutdown();
            }
        }
    }
    resetSignalHandlers(nullptr);
    sigset_t all;
    sigfillset(&all);
    if (signo > 0) sigdelset(&all, signo);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    if (m && m->listener && m->listener->id() >= 0) close(m->listener->id());
    // The exit routines that would remove the window channel's queue do not
    // run on this road; a kernel queue outlives the process, so it goes here.
    if (_displayShellPtr && _displayShellPtr->communicator() && _displayShellPtr->communicator()->queueId() >= 0)
        msgctl(_displayShellPtr->communicator()->queueId(), IPC_RMID, nullptr);
    _exit(1);
}
