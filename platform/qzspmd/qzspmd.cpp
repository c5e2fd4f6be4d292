// qzspmd: the process manager. Starts the object managers listed in the
// start-up file (dependencies first), waits for each one's start-up report,
// forwards pause and resume, stops them (EXIT, then SIGTERM, then SIGKILL) and
// answers status requests, over the protocol's two sockets.
//
// It runs on the daemon skeleton: one loop, whole messages gathered per
// connection (a peer that sends part of a length word holds only its own
// connection), deadlines for silent and slow peers, signals as events. It
// trusts only what the kernel tells about a peer: commands that change
// something come from root alone, status from anyone; a management
// connection belongs to the object manager whose process made it, and any
// other is refused at accept.
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qzdaemon.h"
#include "qzescape.h"
#include "qzsproto.h"
#include "startup_file.h"

namespace {

using Clk = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

const char* kStartupFile = "/usr/QZ/conf/qzsuf";
constexpr int kExitWaitSeconds = 10;    // EXIT sent: time to answer DONE or drop the link
constexpr int kGraceSeconds = 5;        // after DONE, and again after SIGTERM and SIGKILL
constexpr int kPauseWaitSeconds = 10;   // for the acknowledgement of pause or resume
constexpr int kMessageDeadlineMs = 5000; // a started message must be whole by then
constexpr int kRequestIdleMs = 10000;    // a command connection that sends no request
enum { kRequestListener = 1, kManagementListener = 2 };

std::string startupPath = kStartupFile;

// ---- signals ---------------------------------------------------------------

void setAction(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

// ---- texts ------------------------------------------------------------------

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[kProtoMaxMessage];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string describeEnd(int status) {
    if (WIFEXITED(status)) return format("exit status %d", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return format("killed by signal %d", WTERMSIG(status));
    return "ended";
}

std::vector<std::string> splitNames(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// ---- object managers -------------------------------------------------------

enum class State { Stopped, Starting, Running, Paused, Stopping };

const char* stateWord(State s) {
    switch (s) {
    case State::Stopped: return "not running";
    case State::Starting: return "starting";
    case State::Running: return "running";
    case State::Paused: return "paused";
    case State::Stopping: return "stopping";
    }
    return "?";
}

struct Daemon {
    StartupEntry entry;
    bool registered = false;  // has a live line in the start-up file
    pid_t pid = -1;
    uint64_t link = 0;        // its management connection (0: none)
    State state = State::Stopped;
    bool ended = false;
    int endStatus = 0;
    std::string report;       // text of its last report
    Clk::time_point killAt{}; // SIGKILL due for a process that was told to go
    bool killPending = false;
};

std::map<std::string, Daemon> daemons;
std::vector<std::string> fileOrder;  // names in start-up file order

void reloadStartupFile() {
    bool readable = false;
    std::vector<std::string> notes;
    std::vector<StartupEntry> entries = readStartupFile(startupPath, &readable, &notes);
    if (!readable) qzdLog("cannot read %s: %s", startupPath.c_str(), strerror(errno));
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
    for (auto& kv : daemons) kv.second.registered = false;
    fileOrder.clear();
    for (const StartupEntry& e : entries) {
        Daemon& d = daemons[e.name];
        d.entry = e;
        d.registered = true;
        fileOrder.push_back(e.name);
    }
}

// Names known to the manager: the start-up file's, then any others it still
// watches (registrations removed while their process runs).
std::vector<std::string> knownNames() {
    std::vector<std::string> names = fileOrder;
    for (auto& kv : daemons)
        if (!kv.second.registered && kv.second.pid > 0) names.push_back(kv.first);
    return names;
}

Daemon* byPid(pid_t pid) {
    for (auto& kv : daemons)
        if (kv.second.pid == pid && pid > 0) return &kv.second;
    return nullptr;
}

Daemon* byLink(uint64_t id) {
    for (auto& kv : daemons)
        if (kv.second.link == id && id != 0) return &kv.second;
    return nullptr;
}

// Sends one whole message; false when the connection is gone.
bool sendBytes(uint64_t conn, const char* bytes, uint32_t n) {
    QZdConn* c = conn ? qzdFindConn(conn) : nullptr;
    return c && qzdSend(c, bytes, n);
}

bool alive(const Daemon& d) { return d.pid > 0; }

// SIGTERM now, SIGKILL after the grace period unless it has ended by then.
void terminate(Daemon& d) {
    if (!alive(d)) return;
    kill(d.pid, SIGTERM);
    d.killPending = true;
    d.killAt = Clk::now() + std::chrono::seconds(kGraceSeconds);
    d.state = State::Stopping;
}

void dropLink(Daemon& d) {
    uint64_t link = d.link;
    d.link = 0;
    if (QZdConn* c = link ? qzdFindConn(link) : nullptr) qzdClose(c);
}

bool sendToDaemon(Daemon& d, uint32_t code) {
    if (d.link == 0) return false;
    char buf[kProtoMaxMessage];
    Request r;
    r.build(buf, code, nullptr);
    if (!sendBytes(d.link, buf, r.totallen)) {
        qzdLog("%s: cannot send %s: the management connection has gone", d.entry.name.c_str(), codename(code));
        dropLink(d);
        return false;
    }
    return true;
}

pid_t launch(Daemon& d) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The object manager starts with the signal state of a fresh process.
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM}) setAction(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    const char* path = d.entry.path.c_str();
    execl(path, path, static_cast<char*>(nullptr));
    std::fprintf(stderr, "qzspmd: exec %s: %s\n", path, strerror(errno));
    _exit(127);
}

// Order in which names are started: each one's dependencies before it. Names
// that are missing from the start-up file, or sit in a dependency cycle, are
// reported through problems and left out.
void addWithDependencies(const std::string& name, std::vector<std::string>* order,
                         std::set<std::string>* onPath, std::map<std::string, std::string>* problems) {
    if (std::find(order->begin(), order->end(), name) != order->end()) return;
    if (problems->count(name)) return;
    auto it = daemons.find(name);
    if (it == daemons.end() || !it->second.registered) {
        (*problems)[name] = "not in the start-up file";
        return;
    }
    if (onPath->count(name)) {
        (*problems)[name] = "dependency cycle";
        return;
    }
    onPath->insert(name);
    for (const std::string& dep : it->second.entry.depends) addWithDependencies(dep, order, onPath, problems);
    onPath->erase(name);
    if (!problems->count(name)) order->push_back(name);
}

// Dependents before what they depend on.
std::vector<std::string> stopOrder(const std::vector<std::string>& names) {
    std::vector<std::string> all, order;
    std::set<std::string> path;
    std::map<std::string, std::string> problems;
    for (const std::string& n : knownNames()) addWithDependencies(n, &all, &path, &problems);
    for (const std::string& n : knownNames())
        if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
    std::reverse(all.begin(), all.end());
    for (const std::string& n : all)
        if (std::find(names.begin(), names.end(), n) != names.end()) order.push_back(n);
    return order;
}

// ---- requests --------------------------------------------------------------

enum class Phase { Idle, AwaitReport, AwaitDone, AwaitExit, AwaitTerm, AwaitKill };

struct Job {
    uint32_t op = 0;
    uint64_t reqConn = 0;  // where replies go; 0 once the command has gone
    uint64_t ownConn = 0;  // the request connection the job came on
    bool all = false;   // no names given
    bool internal = false;
    std::vector<std::string> queue;
    size_t next = 0;
    std::string current;
    Phase phase = Phase::Idle;
    Clk::time_point deadline{};
    std::set<std::string> waiting;  // pause and resume
    int ok = 0, failed = 0;
    std::string how;                // how the current stop went
};

// A request that came while another was being carried out; it is begun when
// that one ends, in the order they came.
struct Waiting {
    uint64_t conn;
    uint32_t op;
    std::string text;
};

std::unique_ptr<Job> job;
std::vector<Waiting> waitingRequests;
bool exitWhenIdle = false;
bool shuttingDown = false;

void replyOn(uint64_t conn, uint32_t code, const std::string& text) {
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, code, text.c_str());
    sendBytes(conn, buf, r.totallen);
}

void reply(uint32_t code, const std::string& text) {
    if (!job || job->reqConn == 0) return;
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, code, text.c_str());
    if (!sendBytes(job->reqConn, buf, r.totallen)) job->reqConn = 0;
}

// The command reads replies until the manager closes: closed once they have left.
void endRequest(uint64_t conn) {
    if (QZdConn* c = conn ? qzdFindConn(conn) : nullptr) qzdCloseAfterOutput(c);
}

void finishJob(const std::string& doneText) {
    reply(DONE, doneText);
    endRequest(job->ownConn);
    bool stopAll = job->op == STOP && job->all;
    job.reset();
    if (stopAll) {
        bool anyAlive = false;
        for (auto& kv : daemons) anyAlive = anyAlive || alive(kv.second);
        if (!anyAlive) exitWhenIdle = true;
    }
}

void startFailed(Daemon& d, const std::string& why) {
    // Why may hold a daemon's own text: it reaches the operator's terminal
    // escaped, as the log (qzdLog) has it.
    reply(FAILURE, d.entry.name + ": " + QZescapeText(why.data(), why.size()) + "\n");
    qzdLog("%s: %s", d.entry.name.c_str(), why.c_str());
    job->failed++;
    job->phase = Phase::Idle;
}

void stepStart() {
    while (job) {
        if (job->phase == Phase::AwaitReport) {
            Daemon& d = daemons[job->current];
            if (Clk::now() < job->deadline) return;
            terminate(d);
            startFailed(d, format("no start-up report within %d s", d.entry.startTimeout));
            continue;
        }
        if (job->next >= job->queue.size()) {
            if (job->ok + job->failed == 0)
                finishJob("qzspmd: no object manager to start\n");
            else
                finishJob(format("qzspmd: %d of %d object managers started\n", job->ok, job->ok + job->failed));
            return;
        }
        job->current = job->queue[job->next++];
        Daemon& d = daemons[job->current];
        if (alive(d) && d.state != State::Stopping) {
            reply(SUCCESS, format("%s: already %s (pid %d)\n", d.entry.name.c_str(), stateWord(d.state),
                                  static_cast<int>(d.pid)));
            job->ok++;
            continue;
        }
        if (alive(d)) {
            startFailed(d, "still stopping");
            continue;
        }
        std::string missing;
        for (const std::string& dep : d.entry.depends) {
            auto it = daemons.find(dep);
            if (it == daemons.end() || !(it->second.state == State::Running || it->second.state == State::Paused)) {
                missing = dep;
                break;
            }
        }
        if (!missing.empty()) {
            startFailed(d, "not started: " + missing + " is not running");
            continue;
        }
        pid_t pid = launch(d);
        if (pid < 0) {
            startFailed(d, format("fork: %s", strerror(errno)));
            continue;
        }
        d.pid = pid;
        d.state = State::Starting;
        d.ended = false;
        d.report.clear();
        d.killPending = false;
        qzdLog("%s: started %s as pid %d", d.entry.name.c_str(), d.entry.path.c_str(), static_cast<int>(pid));
        job->phase = Phase::AwaitReport;
        job->deadline = Clk::now() + std::chrono::seconds(d.entry.startTimeout);
        return;
    }
}

void stepStop() {
    while (job) {
        Daemon* d = job->current.empty() ? nullptr : &daemons[job->current];
        if (job->phase != Phase::Idle && d) {
            if (!alive(*d)) {
                reply(SUCCESS, format("%s: stopped%s\n", d->entry.name.c_str(), job->how.c_str()));
                job->ok++;
                job->phase = Phase::Idle;
                continue;
            }
            if (Clk::now() < job->deadline) return;
            switch (job->phase) {
            case Phase::AwaitDone:
            case Phase::AwaitExit:
                kill(d->pid, SIGTERM);
                job->how = " by SIGTERM";
                job->phase = Phase::AwaitTerm;
                job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
                return;
            case Phase::AwaitTerm:
                kill(d->pid, SIGKILL);
                job->how = " by SIGKILL";
                job->phase = Phase::AwaitKill;
                job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
                return;
            default:
                reply(FAILURE, format("%s: does not end (pid %d)\n", d->entry.name.c_str(), static_cast<int>(d->pid)));
                job->failed++;
                job->phase = Phase::Idle;
                continue;
            }
        }
        if (job->next >= job->queue.size()) {
            if (job->ok + job->failed == 0)
                finishJob("qzspmd: no object manager to stop\n");
            else
                finishJob(format("qzspmd: %d of %d object managers stopped\n", job->ok, job->ok + job->failed));
            return;
        }
        job->current = job->queue[job->next++];
        Daemon& cur = daemons[job->current];
        job->how.clear();
        if (!alive(cur)) {
            reply(SUCCESS, format("%s: not running\n", cur.entry.name.c_str()));
            job->ok++;
            continue;
        }
        cur.state = State::Stopping;
        cur.killPending = false;
        qzdLog("%s: stopping pid %d", cur.entry.name.c_str(), static_cast<int>(cur.pid));
        if (sendToDaemon(cur, EXIT)) {
            job->phase = Phase::AwaitDone;
            job->deadline = Clk::now() + std::chrono::seconds(kExitWaitSeconds);
        } else {
            kill(cur.pid, SIGTERM);
            job->how = " by SIGTERM";
            job->phase = Phase::AwaitTerm;
            job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
        }
        return;
    }
}

void stepPause() {
    if (!job) return;
    if (!job->waiting.empty() && Clk::now() < job->deadline) return;
    const char* what = job->op == PAUSE_REQUEST ? "pause" : "resume";
    for (const std::string& n : job->waiting) {
        reply(FAILURE, format("%s: no answer to %s\n", n.c_str(), what));
        job->failed++;
    }
    job->waiting.clear();
    if (job->ok + job->failed == 0)
        finishJob(format("qzspmd: no object manager to %s\n", what));
    else
        finishJob(format("qzspmd: %d of %d object managers %s\n", job->ok, job->ok + job->failed,
                         job->op == PAUSE_REQUEST ? "paused" : "resumed"));
}

void stepJob() {
    if (!job) return;
    switch (job->op) {
    case START: stepStart(); break;
    case STOP: stepStop(); break;
    case PAUSE_REQUEST:
    case RESUME_REQUEST: stepPause(); break;
    default: break;
    }
}

// Status is answered at once, on its own connection, whatever else runs.
void answerStatus(uint64_t conn, const std::vector<std::string>& named) {
    std::vector<std::string> names = named.empty() ? knownNames() : named;
    int running = 0;
    for (const std::string& n : names) {
        auto it = daemons.find(n);
        if (it == daemons.end() || (!it->second.registered && !alive(it->second))) {
            replyOn(conn, FAILURE, n + ": not in the start-up file\n");
            continue;
        }
        const Daemon& d = it->second;
        std::string line = n + ": " + stateWord(d.state);
        if (alive(d)) {
            line += format(", pid %d", static_cast<int>(d.pid));
            running++;
        } else if (d.ended) {
            line += " (" + describeEnd(d.endStatus) + ")";
        }
        replyOn(conn, STATUS, line + "\n");
    }
    replyOn(conn, DONE, format("qzspmd (pid %d): %d object managers, %d running\n", static_cast<int>(getpid()),
                               static_cast<int>(names.size()), running));
    endRequest(conn);
}

void beginPause(uint32_t op) {
    uint32_t code = op == PAUSE_REQUEST ? PAUSE : RESUME;
    for (const std::string& n : knownNames()) {
        Daemon& d = daemons[n];
        if (!alive(d) || d.state == State::Starting || d.state == State::Stopping) continue;
        if (sendToDaemon(d, code)) {
            job->waiting.insert(n);
        } else {
            reply(FAILURE, n + ": no management connection\n");
            job->failed++;
        }
    }
    job->deadline = Clk::now() + std::chrono::seconds(kPauseWaitSeconds);
}

void beginJob(uint32_t op, const char* text, uint64_t conn) {
    job.reset(new Job);
    job->op = op;
    job->reqConn = job->ownConn = conn;
    std::vector<std::string> names = splitNames(text);
    job->all = names.empty();
    qzdLog("request %s%s%s", codename(op), names.empty() ? "" : " ", text ? text : "");
    switch (op) {
    case START: {
        // A start that waited behind a stop of everything keeps the manager.
        exitWhenIdle = false;
        reloadStartupFile();
        if (names.empty())
            for (const std::string& n : fileOrder)
                if (daemons[n].entry.startsByDefault()) names.push_back(n);
        std::set<std::string> path;
        std::map<std::string, std::string> problems;
        for (const std::string& n : names) addWithDependencies(n, &job->queue, &path, &problems);
        for (auto& p : problems) {
            reply(FAILURE, p.first + ": " + p.second + "\n");
            job->failed++;
        }
        // Whatever depends on a name that cannot start is refused when its turn
        // comes, since that dependency is then not running.
        break;
    }
    case STOP: {
        reloadStartupFile();
        std::vector<std::string> chosen;
        if (names.empty()) {
            for (const std::string& n : knownNames()) {
                const Daemon& d = daemons[n];
                if (alive(d) && (shuttingDown || !d.registered || d.entry.stopsByDefault())) chosen.push_back(n);
            }
        } else {
            for (const std::string& n : names) {
                if (!daemons.count(n) || (!daemons[n].registered && !alive(daemons[n]))) {
                    reply(FAILURE, n + ": not in the start-up file\n");
                    job->failed++;
                } else {
                    chosen.push_back(n);
                }
            }
        }
        job->queue = stopOrder(chosen);
        break;
    }
    case PAUSE_REQUEST:
    case RESUME_REQUEST:
        beginPause(op);
        break;
    case ABORT:
        finishJob("qzspmd: nothing to abort\n");
        return;
    default:
        reply(ERROR, format("qzspmd: unknown request code %u\n", op));
        finishJob("");
        return;
    }
    stepJob();
}

void abortJob(const char* why) {
    if (!job) return;
    std::string what;
    if (job->op == START && job->phase == Phase::AwaitReport)
        what = "; " + job->current + " was still starting";
    else if (job->op == STOP && job->phase != Phase::Idle)
        what = "; " + job->current + " was still stopping";
    qzdLog("%s %s%s (ABORT)", codename(job->op), why, what.c_str());
    reply(FAILURE, format("qzspmd: %s %s%s\n", codename(job->op), why, what.c_str()));
    job->phase = Phase::Idle;
    finishJob("");
}

// ---- events ----------------------------------------------------------------

void onChildEnded(pid_t pid, int status) {
    Daemon* d = byPid(pid);
    if (!d) return;
    qzdLog("%s: pid %d ended, %s", d->entry.name.c_str(), static_cast<int>(pid), describeEnd(status).c_str());
    bool wasStarting = d->state == State::Starting;
    d->pid = -1;
    d->state = State::Stopped;
    d->ended = true;
    d->endStatus = status;
    d->killPending = false;
    dropLink(*d);
    if (!job) return;
    if (job->op == START && job->phase == Phase::AwaitReport && job->current == d->entry.name && wasStarting) {
        startFailed(*d, "ended before its start-up report (" + describeEnd(status) + ")");
    } else if ((job->op == PAUSE_REQUEST || job->op == RESUME_REQUEST) && job->waiting.erase(d->entry.name)) {
        reply(FAILURE, d->entry.name + ": ended (" + describeEnd(status) + ")\n");
        job->failed++;
    }
}

void reapChildren() {
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        onChildEnded(pid, status);
    }
}

// A report on a management connection. Which object manager it is comes from
// the connection (bound at accept to the process that made it), never from
// the pid the report claims. Its text is the peer's: the log (qzdLog) and
// the replies to commands carry it escaped.
void onDaemonMessage(QZdConn* c, const char* bytes, size_t length) {
    char whole[kProtoMaxMessage + 1] = {};
    std::memcpy(whole, bytes, std::min(length, static_cast<size_t>(kProtoMaxMessage)));
    Response r(whole);
    std::string text = length > static_cast<size_t>(kResponseHeader) ? whole + kResponseHeader : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    Daemon* d = byLink(qzdConnId(c));
    if (!d) return;  // a link dropped in this round
    const std::string& name = d->entry.name;
    bool inJob = job != nullptr;
    switch (r.code) {
    case SUCCESS:
        if (d->state == State::Starting) {
            d->state = State::Running;
            d->report = text;
            qzdLog("%s: running%s%s", name.c_str(), text.empty() ? "" : ": ", text.c_str());
            if (inJob && job->op == START && job->phase == Phase::AwaitReport && job->current == name) {
                reply(SUCCESS, format("%s: started (pid %d)\n", name.c_str(), static_cast<int>(d->pid)));
                job->ok++;
                job->phase = Phase::Idle;
            }
        } else if (inJob && job->op == RESUME_REQUEST && job->waiting.erase(name)) {
            d->state = State::Running;
            reply(SUCCESS, name + ": resumed\n");
            job->ok++;
        }
        break;
    case PAUSE_DONE:
        if (inJob && job->op == PAUSE_REQUEST && job->waiting.erase(name)) {
            d->state = State::Paused;
            reply(SUCCESS, name + ": paused\n");
            job->ok++;
        }
        break;
    case DONE:
        qzdLog("%s: reports its end%s%s", name.c_str(), text.empty() ? "" : ": ", text.c_str());
        if (inJob && job->op == STOP && job->current == name && job->phase == Phase::AwaitDone) {
            job->phase = Phase::AwaitExit;
            job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
        }
        if (d->state != State::Starting) d->state = State::Stopping;
        break;
    default:
        if (d->state == State::Starting) {
            // Any other answer to start-up is a failed start: the process goes.
            d->report = text;
            terminate(*d);
            if (inJob && job->op == START && job->phase == Phase::AwaitReport && job->current == name)
                startFailed(*d, "start-up failed" + (text.empty() ? std::string() : ": " + text));
        } else {
            qzdLog("%s: report %s%s%s", name.c_str(), codename(r.code), text.empty() ? "" : ": ", text.c_str());
        }
        break;
    }
}

void onLinkEnded(QZdConn* c) {
    Daemon* d = byLink(qzdConnId(c));
    if (!d) return;
    d->link = 0;
    qzdLog("%s: management connection closed", d->entry.name.c_str());
    if (!job) return;
    if (job->op == STOP && job->current == d->entry.name && job->phase == Phase::AwaitDone) {
        job->phase = Phase::AwaitExit;
        job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
    } else if ((job->op == PAUSE_REQUEST || job->op == RESUME_REQUEST) && job->waiting.erase(d->entry.name)) {
        reply(FAILURE, d->entry.name + ": management connection closed\n");
        job->failed++;
    }
}

void enforceKills() {
    auto now = Clk::now();
    for (auto& kv : daemons) {
        Daemon& d = kv.second;
        if (d.killPending && alive(d) && now >= d.killAt) {
            kill(d.pid, SIGKILL);
            d.killPending = false;
        }
    }
}

void beginShutdown() {
    if (shuttingDown) return;
    shuttingDown = true;
    qzdLog("shutting down");
    if (job) {
        reply(ERROR, "qzspmd: shutting down\n");
        abortJob("given up");
    }
    for (const Waiting& w : waitingRequests) {
        replyOn(w.conn, ERROR, "qzspmd: shutting down\n");
        replyOn(w.conn, DONE, "");
        endRequest(w.conn);
    }
    waitingRequests.clear();
    beginJob(STOP, "", 0);
    if (job) job->internal = true;
    exitWhenIdle = true;
}

// ---- the loop's side -------------------------------------------------------

QZdTimerId tickTimer = 0;
void tick();

// The next look at the time limits: at the nearest one, at most 5 s away.
void armTick() {
    auto now = Clk::now();
    auto until = now + std::chrono::seconds(5);
    if (job && (job->phase != Phase::Idle || !job->waiting.empty())) until = std::min(until, job->deadline);
    for (auto& kv : daemons)
        if (kv.second.killPending) until = std::min(until, kv.second.killAt);
    long ms = std::max<long>(0, std::chrono::duration_cast<Ms>(until - now).count() + 1);
    qzdCancelTimer(tickTimer);
    tickTimer = qzdAfter(static_cast<int>(ms), tick);
}

void beginWaitingRequest();

// Advances whatever waits on a time limit or on an event just handled.
void tick() {
    enforceKills();
    stepJob();
    if (!job) beginWaitingRequest();
    if (!job && exitWhenIdle) {
        qzdStop(0);
        return;
    }
    armTick();
}

// Refusals are logged one a second at most, so that a peer cannot fill the
// log (and the disk under it) by asking again and again.
bool refusalLogDue() {
    static Clk::time_point last{};
    static int held = 0;
    auto now = Clk::now();
    if (last != Clk::time_point{} && now - last < std::chrono::seconds(1)) {
        held++;
        return false;
    }
    if (held > 0) qzdLog("%d more refusals not logged", held);
    held = 0;
    last = now;
    return true;
}

bool changesState(uint32_t op) {
    return op == START || op == STOP || op == PAUSE_REQUEST || op == RESUME_REQUEST || op == ABORT;
}

void beginWaitingRequest() {
    while (!job && !waitingRequests.empty() && !shuttingDown) {
        Waiting w = waitingRequests.front();
        waitingRequests.erase(waitingRequests.begin());
        if (!qzdFindConn(w.conn)) continue;  // the command has gone meanwhile
        if (w.op == ABORT) {
            replyOn(w.conn, DONE, "qzspmd: nothing to abort\n");
            endRequest(w.conn);
            continue;
        }
        beginJob(w.op, w.text.c_str(), w.conn);
    }
}

void onRequest(QZdConn* c, const char* bytes, size_t length) {
    char whole[kProtoMaxMessage + 1] = {};
    std::memcpy(whole, bytes, std::min(length, static_cast<size_t>(kProtoMaxMessage)));
    Request req(whole);
    const char* text = whole + kRequestHeader;
    const uint64_t id = qzdConnId(c);
    const QZdPeer& peer = qzdPeer(c);
    // The command now waits for replies for as long as the request takes.
    qzdSetIdleDeadline(c, 0);
    if (changesState(req.code) && !(peer.verified && peer.uid == 0)) {
        if (refusalLogDue())
            qzdLog("refused %s from %s: only root may change the object managers", codename(req.code),
                   peer.describe().c_str());
        replyOn(id, ERROR, format("qzspmd: permission denied: %s needs root\n", codename(req.code)));
        replyOn(id, DONE, "");
        endRequest(id);
        return;
    }
    if (req.code == STATUS_REQUEST) {
        reloadStartupFile();
        answerStatus(id, splitNames(text));
        return;
    }
    if (job && job->ownConn == id) {
        if (req.code == ABORT)
            abortJob("aborted");
        else
            replyOn(id, ERROR, "qzspmd: one request per connection\n");
    } else if (!changesState(req.code)) {
        replyOn(id, ERROR, format("qzspmd: unknown request code %u\n", req.code));
        replyOn(id, DONE, "");
        endRequest(id);
    } else if (shuttingDown) {
        replyOn(id, ERROR, "qzspmd: shutting down\n");
        replyOn(id, DONE, "");
        endRequest(id);
    } else if (job || !waitingRequests.empty()) {
        waitingRequests.push_back({id, req.code, text});
    } else if (req.code == ABORT) {
        qzdLog("request ABORT");
        replyOn(id, DONE, "qzspmd: nothing to abort\n");
        endRequest(id);
    } else {
        beginJob(req.code, text, id);
    }
    tick();
}

void onRequestClosed(QZdConn* c) {
    if (job && job->ownConn == qzdConnId(c)) job->reqConn = 0;
}

// A management connection is kept only when the process that made it is an
// object manager this manager started: it becomes that one's link.
bool onManagementAccept(QZdConn* c) {
    const QZdPeer& peer = qzdPeer(c);
    Daemon* d = peer.verified ? byPid(peer.pid) : nullptr;
    if (!d) {
        if (refusalLogDue())
            qzdLog("refused a management connection from %s: no object manager of ours", peer.describe().c_str());
        return false;
    }
    if (d->link != 0) dropLink(*d);  // its own earlier link
    d->link = qzdConnId(c);
    qzdSetIdleDeadline(c, 0);
    return true;
}

void onManagementClosed(QZdConn* c) {
    onLinkEnded(c);
    tick();
}

bool listenOn(int tag, const char* path) {
    QZdListener l;
    l.tag = tag;
    l.unixPath = path;
    l.mode = 0666;  // anyone may ask for status; who may do what is decided per peer
    l.framing = qzdFramePmMessage;
    l.messageDeadlineMs = kMessageDeadlineMs;
    if (tag == kRequestListener) {
        l.idleDeadlineMs = kRequestIdleMs;
        l.onMessage = onRequest;
        l.onClose = onRequestClosed;
    } else {
        l.onAccept = onManagementAccept;
        l.onMessage = [](QZdConn* c, const char* b, size_t n) {
            onDaemonMessage(c, b, n);
            tick();
        };
        l.onClose = onManagementClosed;
    }
    if (qzdListen(l) >= 0) return true;
    qzdLog("cannot listen on %s: %s", path, strerror(errno));
    return false;
}

// The manager's semaphore set goes with the manager, so that the commands
// never take a set left behind for a running manager.
void removeSemaphore() {
    int id = semget(QZS_PMD_SEMKEY, 0, 0);
    if (id >= 0) semctl(id, 0, IPC_RMID);
}

}  // namespace

int main(int argc, char** argv) {
    Name = "qzspmd";
    // qzstart runs us with SIGCHLD ignored, which would reap our children for
    // us and hide their ends; and we leave its session, terminal and output
    // behind (the log takes the output over, when it can be opened).
    setAction(SIGCHLD, SIG_DFL);
    setsid();
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull >= 0) {
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (devnull > 2) close(devnull);
    }

    QZdDescription desc;
    desc.name = "qzspmd";
    desc.pidFile = "qzspmd.pid";
    desc.logFile = "qzspmd.log";
    desc.signals = {SIGCHLD, SIGHUP};
    desc.reportsToManager = false;
    desc.caps.maxConnections = 256;
    desc.caps.maxPerPeer = 16;
    desc.caps.outputCap = 256 * 1024;
    desc.caps.messageDeadlineMs = kMessageDeadlineMs;
    desc.caps.idleDeadlineMs = kRequestIdleMs;
    if (qzdInit(desc) < 0) return 1;

    // qzstart passes the options it does not know itself; one the manager
    // does not know either ends it before any daemon starts, where it was
    // passed over and every daemon started as if nothing had been given.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            startupPath = argv[++i];
        } else {
            qzdLog("unknown argument %s (usage: qzspmd [-f start-up-file]); not started", argv[i]);
            return 2;
        }
    }

    int held = semlock();
    if (held != 0) {
        qzdLog(held == 1 ? "another qzspmd is running" : "cannot take the qzspmd semaphore: %s", strerror(errno));
        return 1;
    }
    qzdOnExit(removeSemaphore);

    setAction(SIGPIPE, SIG_IGN);
    qzdOnSignal(SIGCHLD, [](int) {
        reapChildren();
        tick();
    });
    auto shutdown = [](int) {
        beginShutdown();
        tick();
    };
    qzdOnSignal(SIGTERM, shutdown);
    qzdOnSignal(SIGINT, shutdown);
    qzdOnSignal(SIGHUP, shutdown);

    if (!listenOn(kRequestListener, QZS_PMD_REQ_SOCKET) || !listenOn(kManagementListener, QZS_PMD_MGMT_SOCKET)) {
        removeSemaphore();
        return qzdFail("cannot listen");
    }
    reloadStartupFile();
    qzdLog("ready, %zu object managers in %s", fileOrder.size(), startupPath.c_str());
    // Children that ended before the handler was in place.
    reapChildren();
    armTick();
    int status = qzdRun();
    qzdLog("exiting");
    return status;
}
