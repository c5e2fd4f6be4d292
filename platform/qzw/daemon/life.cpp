// The daemon skeleton's life: setting up, the loop, the end.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "daemon_private.h"
#include "qzescape.h"
#include "qzs.h"

namespace qzd {

State& state() {
    static State s;
    return s;
}

std::string readyText() {
    const State& s = state();
    return s.desc.readyText.empty() ? s.desc.name + " ready" : s.desc.readyText;
}

namespace {

void envCap(const char* name, int& into) {
    if (const char* v = getenv(name)) {
        char* end = nullptr;
        long n = strtol(v, &end, 10);
        if (end != v && *end == '\0' && n >= 0 && n <= 1000000000L) into = int(n);
    }
}

void envCap(const char* name, size_t& into) {
    int v = -1;
    envCap(name, v);
    if (v > 0) into = size_t(v);
}

// The poll time-out in milliseconds until `until` (at least 0, at most a minute).
int waitMs(TimePoint now, TimePoint until) {
    if (until == TimePoint::max()) return 60000;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    return int(std::max<long long>(0, std::min<long long>(ms, 60000)));
}

enum class Slot { Signal, Manager, Listener, Conn, Reply, Watch };

void oneRound() {
    State& s = state();
    TimePoint now = Clock::now();
    runTimers(now);
    TimePoint next = enforceDeadlines(now);
    reapConns();
    if (s.stopRequested) return;
    remakeRemovedPaths();
    // Close hooks and timer functions may have set timers of their own.
    next = std::min(next, nextTimer());
    // What the timers sent goes before the wait.
    flushGathered();

    std::vector<pollfd> fds;
    std::vector<std::pair<Slot, uint64_t>> what;
    auto add = [&](int fd, short ev, Slot k, uint64_t ref) {
        fds.push_back({fd, ev, 0});
        what.push_back({k, ref});
    };
    add(s.signalPipe[0], POLLIN, Slot::Signal, 0);
    if (s.managerFd >= 0) add(s.managerFd, managerEvents(), Slot::Manager, 0);
    for (auto& kv : s.conns) {
        QZdConn* c = kv.second.get();
        short ev = c->draining ? 0 : POLLIN;
        if (c->outSent < c->out.size()) ev |= POLLOUT;
        add(c->fd, ev, Slot::Conn, c->id);
        if (c->replyFd >= 0) add(c->replyFd, POLLIN, Slot::Reply, c->id);
    }
    for (auto& kv : s.watches) add(kv.first, kv.second.events, Slot::Watch, uint64_t(kv.first));
    // Listeners last: connections that ended in this wait are closed (and
    // leave the caps) before new ones are counted.
    for (size_t i = 0; i < s.listeners.size(); ++i) add(s.listeners[i].fd, POLLIN, Slot::Listener, i);

    int n = poll(fds.data(), fds.size(), waitMs(now, next));
    if (n < 0 && errno != EINTR) {
        qzdLog("poll: %s", strerror(errno));
        qzdStop(1);
        return;
    }
    if (n <= 0) return;
    for (size_t i = 0; i < fds.size() && !s.stopRequested; ++i) {
        short rev = fds[i].revents;
        if (rev == 0) continue;
        switch (what[i].first) {
        case Slot::Signal: handleSignals(); break;
        case Slot::Manager:
            if (s.managerFd >= 0) handleManager(rev);
            break;
        case Slot::Listener: acceptAll(s.listeners[what[i].second]); break;
        case Slot::Conn:
            if (QZdConn* c = qzdFindConn(what[i].second)) {
                if (rev & POLLOUT) flushConn(c);
                if (rev & (POLLIN | POLLHUP | POLLERR)) readConn(c);
                if ((rev & (POLLHUP | POLLERR)) && c->draining) qzdClose(c);
            }
            break;
        case Slot::Reply:
            if (QZdConn* c = qzdFindConn(what[i].second)) drainReplyChannel(c);
            break;
        case Slot::Watch: {
            auto it = s.watches.find(int(what[i].second));
            if (it != s.watches.end()) {
                auto f = it->second.f;  // the watch may remove itself
                f(fds[i].fd, rev);
            }
            break;
        }
        }
    }
    flushGathered();
}

}  // namespace

}  // namespace qzd

using namespace qzd;

int qzdInit(const QZdDescription& d) {
    State& s = state();
    s.desc = d;
    envCap("QZD_MESSAGE_DEADLINE_MS", s.desc.caps.messageDeadlineMs);
    envCap("QZD_IDLE_DEADLINE_MS", s.desc.caps.idleDeadlineMs);
    envCap("QZD_MAX_CONNECTIONS", s.desc.caps.maxConnections);
    envCap("QZD_MAX_PER_PEER", s.desc.caps.maxPerPeer);
    envCap("QZD_OUTPUT_CAP", s.desc.caps.outputCap);
    envCap("QZD_STRANGER_DEADLINE_MS", s.desc.caps.strangerDeadlineMs);
    envCap("QZD_STRANGER_INPUT_CAP", s.desc.caps.strangerInputCap);
    envCap("QZD_INPUT_BUDGET", s.desc.caps.inputBudget);
    // A peer's large buffers go back to the system when it goes, so that a
    // crowd of partial messages leaves no lasting mark on the daemon's memory
    // (the allocator would otherwise keep them in its heap ever after).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    openLogFile();
    if (!setUpSignals()) {
        qzdLog("cannot set up signals: %s", strerror(errno));
        return -1;
    }
    linkManager();
    if (!openPidFile()) {
        report(FAILURE, s.desc.name + ": already running");
        unlinkManager();
        return -1;
    }
    s.initialised = true;
    return 0;
}

int qzdRun() {
    State& s = state();
    const QZdCaps& caps = s.desc.caps;
    // What a peer can hold of the daemon, for whoever measures it.
    qzdLog("caps: %d connections (%d kept for root, %d more for local users), %d per peer; "
           "input budget of %zu bytes, %zu for a connection before its first whole message",
           caps.maxConnections, keptSlots(caps.reservedForRoot, caps.maxConnections),
           keptSlots(caps.reservedForLocal, caps.maxConnections), caps.maxPerPeer, caps.inputBudget,
           caps.strangerInputCap);
    report(SUCCESS, readyText());
    s.running = true;
    for (auto& f : s.onStartup) f();
    while (!s.stopRequested) oneRound();
    s.running = false;
    for (auto& f : s.onExit) f();
    closeAllConns();
    closeListeners();
    logHeldCounts();
    report(DONE, !s.doneText.empty() ? s.doneText : !s.desc.doneText.empty() ? s.desc.doneText : s.desc.name + " done");
    unlinkManager();
    removePidFile();
    return s.exitStatus;
}

void qzdStop(int status) {
    State& s = state();
    if (!s.stopRequested) s.exitStatus = status;
    s.stopRequested = true;
}

void qzdReportStatus(int code, const std::string& text) {
    if (code != SUCCESS && code != FAILURE) return;
    report(code, text);
}

int qzdFail(const std::string& why, const std::string& text) {
    State& s = state();
    const std::string& own = !text.empty() ? text : s.desc.failText;
    // The log says what the manager's operator is told in the daemon's own
    // words, with the reason where those words leave it out.
    if (own.empty())
        qzdLog("%s", why.c_str());
    else if (own.find(why) != std::string::npos)
        qzdLog("%s", own.c_str());
    else
        qzdLog("%s: %s", own.c_str(), why.c_str());
    report(FAILURE, !own.empty() ? own : s.desc.name + ": " + why);
    unlinkManager();
    closeListeners();
    removePidFile();
    return 1;
}

void qzdOnStartupComplete(std::function<void()> f) { state().onStartup.push_back(std::move(f)); }
void qzdOnPause(std::function<void()> f) { state().onPause.push_back(std::move(f)); }
void qzdOnResume(std::function<void()> f) { state().onResume.push_back(std::move(f)); }
void qzdOnExit(std::function<void()> f) { state().onExit.push_back(std::move(f)); }
void qzdOnExitCommand(std::function<void()> f) { state().onExitCommand.push_back(std::move(f)); }
void qzdSetDoneText(const std::string& text) { state().doneText = text; }
