// qzspmd: the process manager. Starts the object managers listed in the
// start-up file (dependencies first), waits for each one's start-up report,
// forwards pause and resume, stops them (EXIT, then SIGTERM, then SIGKILL) and
// answers status requests, all over the protocol's server endpoint.
//
// One loop does everything. Signal handlers only note the signal and write a
// byte to a self-pipe that ends the endpoint's wait; children are reaped, time
// limits checked and requests advanced in the loop itself. The protocol's
// clock, whose timers fire from SIGALRM, is used only by the endpoint's reads,
// whose timer functions merely set a flag; the manager's own time limits are
// deadlines the loop compares with the monotonic clock.
#include <fcntl.h>
#include <signal.h>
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

#include "qzsproto.h"
#include "startup_file.h"

namespace {

using Clk = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

const char* kStartupFile = "/usr/QZ/conf/qzsuf";
const char* kLogFile = "/usr/QZ/log/qzspmd.log";
const char* kPidFile = "/usr/QZ/pids/qzspmd.pid";
constexpr int kExitWaitSeconds = 10;    // EXIT sent: time to answer DONE or drop the link
constexpr int kGraceSeconds = 5;        // after DONE, and again after SIGTERM and SIGKILL
constexpr int kPauseWaitSeconds = 10;   // for the acknowledgement of pause or resume

std::string startupPath = kStartupFile;

// ---- signals ---------------------------------------------------------------

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t gotChild = 0;
volatile sig_atomic_t gotTerm = 0;

void noteSignal(int sig) {
    int saved = errno;
    if (sig == SIGCHLD)
        gotChild = 1;
    else
        gotTerm = 1;
    if (wakePipe[1] >= 0) {
        char b = 0;
        ssize_t ignored = write(wakePipe[1], &b, 1);
        (void)ignored;
    }
    errno = saved;
}

void setAction(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

// ---- log -------------------------------------------------------------------

void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logf(const char* fmt, ...) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
    std::fprintf(stderr, "%s qzspmd[%d]: ", stamp, static_cast<int>(getpid()));
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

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

// Length of a message the endpoint handed out: its buffer holds exactly that
// many bytes, as the length word (already checked to lie in 4..1024) says.
int messageLength(const char* buffer) {
    uint32_t len;
    std::memcpy(&len, buffer, 4);
    return static_cast<int>(std::min<uint32_t>(len, kProtoMaxMessage));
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
    int link = -1;            // its management connection
    State state = State::Stopped;
    bool ended = false;
    int endStatus = 0;
    std::string report;       // text of its last report
    Clk::time_point killAt{}; // SIGKILL due for a process that was told to go
    bool killPending = false;
};

std::map<std::string, Daemon> daemons;
std::vector<std::string> fileOrder;  // names in start-up file order

Server* srv = nullptr;

void reloadStartupFile() {
    bool readable = false;
    std::vector<StartupEntry> entries = readStartupFile(startupPath, &readable);
    if (!readable) logf("cannot read %s: %s", startupPath.c_str(), strerror(errno));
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

Daemon* byLink(int fd) {
    for (auto& kv : daemons)
        if (kv.second.link == fd && fd >= 0) return &kv.second;
    return nullptr;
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
    if (d.link >= 0) srv->close(d.link);
    d.link = -1;
}

bool sendToDaemon(Daemon& d, uint32_t code) {
    if (d.link < 0) return false;
    char buf[kProtoMaxMessage];
    Request r;
    r.build(buf, code, nullptr);
    if (srv->sendmessage(d.link, buf, static_cast<int>(r.totallen)) != static_cast<int>(r.totallen)) {
        logf("%s: cannot send %s: %s", d.entry.name.c_str(), codename(code), strerror(errno));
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
    int reqfd = -1;     // where replies go; -1 once the command has gone
    int ownfd = -1;     // the request connection the job came on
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

std::unique_ptr<Job> job;
bool exitWhenIdle = false;
bool shuttingDown = false;

void reply(uint32_t code, const std::string& text) {
    if (!job || job->reqfd < 0) return;
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, code, text.c_str());
    if (srv->sendmessage(job->reqfd, buf, static_cast<int>(r.totallen)) < 0) job->reqfd = -1;
}

void finishJob(const std::string& doneText) {
    reply(DONE, doneText);
    if (job->ownfd >= 0 && srv->requestconnection() == job->ownfd) srv->close(job->ownfd);
    bool stopAll = job->op == STOP && job->all;
    job.reset();
    if (stopAll) {
        bool anyAlive = false;
        for (auto& kv : daemons) anyAlive = anyAlive || alive(kv.second);
        if (!anyAlive) exitWhenIdle = true;
    }
}

void startFailed(Daemon& d, const std::string& why) {
    reply(FAILURE, d.entry.name + ": " + why + "\n");
    logf("%s: %s", d.entry.name.c_str(), why.c_str());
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
        logf("%s: started %s as pid %d", d.entry.name.c_str(), d.entry.path.c_str(), static_cast<int>(pid));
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
        logf("%s: stopping pid %d", cur.entry.name.c_str(), static_cast<int>(cur.pid));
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

void answerStatus(const std::vector<std::string>& named) {
    std::vector<std::string> names = named.empty() ? knownNames() : named;
    int running = 0;
    for (const std::string& n : names) {
        auto it = daemons.find(n);
        if (it == daemons.end() || (!it->second.registered && !alive(it->second))) {
            reply(FAILURE, n + ": not in the start-up file\n");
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
        reply(STATUS, line + "\n");
    }
    finishJob(format("qzspmd (pid %d): %d object managers, %d running\n", static_cast<int>(getpid()),
                     static_cast<int>(names.size()), running));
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

void beginJob(uint32_t op, const char* text, int reqfd) {
    job.reset(new Job);
    job->op = op;
    job->reqfd = job->ownfd = reqfd;
    std::vector<std::string> names = splitNames(text);
    job->all = names.empty();
    logf("request %s%s%s", codename(op), names.empty() ? "" : " ", text ? text : "");
    switch (op) {
    case START: {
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
    case STATUS_REQUEST:
        reloadStartupFile();
        answerStatus(names);
        return;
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
    logf("%s %s%s (ABORT)", codename(job->op), why, what.c_str());
    reply(FAILURE, format("qzspmd: %s %s%s\n", codename(job->op), why, what.c_str()));
    job->phase = Phase::Idle;
    finishJob("");
}

// ---- events ----------------------------------------------------------------

void onChildEnded(pid_t pid, int status) {
    Daemon* d = byPid(pid);
    if (!d) return;
    logf("%s: pid %d ended, %s", d->entry.name.c_str(), static_cast<int>(pid), describeEnd(status).c_str());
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
    gotChild = 0;
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        onChildEnded(pid, status);
    }
}

void onDaemonMessage(int fd, char* buffer, int length) {
    char whole[kProtoMaxMessage + 1] = {};
    std::memcpy(whole, buffer, static_cast<size_t>(std::min(length, kProtoMaxMessage)));
    Response r(whole);
    std::string text = whole + kResponseHeader;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    Daemon* d = byLink(fd);
    if (!d) {
        d = byPid(static_cast<pid_t>(r.pid));
        if (!d) {
            logf("report %s from pid %u, which is no object manager of ours", codename(r.code), r.pid);
            return;
        }
        if (d->link >= 0 && d->link != fd) dropLink(*d);
        d->link = fd;
    }
    const std::string& name = d->entry.name;
    bool inJob = job != nullptr;
    switch (r.code) {
    case SUCCESS:
        if (d->state == State::Starting) {
            d->state = State::Running;
            d->report = text;
            logf("%s: running%s%s", name.c_str(), text.empty() ? "" : ": ", text.c_str());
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
        logf("%s: reports its end%s%s", name.c_str(), text.empty() ? "" : ": ", text.c_str());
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
            logf("%s: report %s%s%s", name.c_str(), codename(r.code), text.empty() ? "" : ": ", text.c_str());
        }
        break;
    }
}

void onLinkEnded(int fd) {
    Daemon* d = byLink(fd);
    if (!d) return;
    d->link = -1;  // the endpoint has closed it
    logf("%s: management connection closed", d->entry.name.c_str());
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

// How long the endpoint may wait: until the nearest time limit, at most 5 s.
struct timeval waitLimit() {
    auto now = Clk::now();
    auto until = now + std::chrono::seconds(5);
    if (job && (job->phase != Phase::Idle || !job->waiting.empty())) until = std::min(until, job->deadline);
    for (auto& kv : daemons)
        if (kv.second.killPending) until = std::min(until, kv.second.killAt);
    long ms = std::chrono::duration_cast<Ms>(until - now).count();
    if (ms < 0) ms = 0;
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000 + 1000;
    return tv;
}

void beginShutdown() {
    gotTerm = 0;
    if (shuttingDown) return;
    shuttingDown = true;
    logf("shutting down");
    if (job) {
        reply(ERROR, "qzspmd: shutting down\n");
        abortJob("given up");
    }
    beginJob(STOP, "", -1);
    if (job) job->internal = true;
    exitWhenIdle = true;
}

void redirectOutput() {
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) dup2(devnull, 0);
    int log = open(kLogFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
    int out = log >= 0 ? log : devnull;
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (log > 2) close(log);
    if (devnull > 2) close(devnull);
}

}  // namespace

int main(int argc, char** argv) {
    Name = "qzspmd";
    // qzstart runs us with SIGCHLD ignored, which would reap our children for
    // us and hide their ends; and we leave its session and terminal behind.
    setAction(SIGCHLD, SIG_DFL);
    setsid();
    redirectOutput();

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc)
            startupPath = argv[++i];
        else
            logf("ignoring argument %s", argv[i]);
    }

    int held = semlock();
    if (held != 0) {
        logf(held == 1 ? "another qzspmd is running" : "cannot take the qzspmd semaphore: %s", strerror(errno));
        return 1;
    }

    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        logf("pipe: %s", strerror(errno));
        return 1;
    }
    setAction(SIGPIPE, SIG_IGN);
    setAction(SIGCHLD, noteSignal);
    setAction(SIGTERM, noteSignal);
    setAction(SIGINT, noteSignal);
    setAction(SIGHUP, noteSignal);

    Clock clock;
    Server endpoint;
    srv = &endpoint;
    server = &endpoint;
    endpoint.setwakefd(wakePipe[0]);
    if (endpoint.initialize() < 0) {
        logf("cannot listen on %s and %s: %s", QZS_PMD_REQ_SOCKET, QZS_PMD_MGMT_SOCKET, strerror(errno));
        return 1;
    }
    if (FILE* pf = std::fopen(kPidFile, "w")) {
        std::fprintf(pf, "%d\n", static_cast<int>(getpid()));
        std::fclose(pf);
    }
    reloadStartupFile();
    logf("ready, %zu object managers in %s", fileOrder.size(), startupPath.c_str());

    int status = 0;
    for (;;) {
        reapChildren();
        if (gotTerm) beginShutdown();
        enforceKills();
        stepJob();
        if (!job && exitWhenIdle) break;

        struct timeval tv = waitLimit();
        int type = -1, from = -1, fatal = 0;
        char* buffer = nullptr;
        int n = endpoint.nextmessage(!job && !shuttingDown, &tv, &type, &from, &buffer, &fatal);
        if (n < 0) {
            if (fatal) {
                logf("cannot go on: %s", strerror(errno));
                status = 1;
                break;
            }
            continue;
        }
        if (n == 0) continue;
        if (type == MSG_EOF) {
            if (job && from == job->ownfd) {
                job->reqfd = -1;
                job->ownfd = -1;
            } else {
                onLinkEnded(from);
            }
        } else if (type == MSG_REQUEST) {
            char whole[kProtoMaxMessage + 1] = {};
            std::memcpy(whole, buffer, static_cast<size_t>(messageLength(buffer)));
            Request req(whole);
            if (!job)
                beginJob(req.code, whole + kRequestHeader, from);
            else if (req.code == ABORT)
                abortJob("aborted");
            else
                reply(ERROR, "qzspmd: one request per connection\n");
        } else if (type == MSG_RESPONSE) {
            onDaemonMessage(from, buffer, messageLength(buffer));
        }
        std::free(buffer);
    }

    logf("exiting");
    unlink(kPidFile);
    server = nullptr;
    return status;
}
