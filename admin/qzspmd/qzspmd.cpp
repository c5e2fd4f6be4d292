// qzspmd: the process manager. Starts the object managers listed in the
// start-up file (dependencies first), waits for each one's start-up report,
// forwards pause and resume, stops them (EXIT, then SIGTERM, then SIGKILL) and
// answers status requests, over the protocol's two sockets. It watches what it
// runs: a daemon that ends unasked is started again after a growing delay,
// with the daemons that depend on it, until it fails too often; and at its
// own start it adopts the daemons an earlier manager left running.
//
// It runs on the daemon skeleton: one loop, whole messages gathered per
// connection (a peer that sends part of a length word holds only its own
// connection), deadlines for silent and slow peers, signals as events. It
// trusts only what the kernel tells about a peer: commands that change
// something come from root alone, status from anyone; a management
// connection belongs to the object manager whose process made it, and any
// other is refused at accept.
#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <dirent.h>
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

#include "handover.h"
#include "qzdaemon.h"
#include "qzdrefusals.h"
#include "qzescape.h"
#include "qzproc.h"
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
// A daemon that ends unasked comes back after 1 s, then 2, 4, ... at most 60;
// five such ends within ten minutes and it is left stopped.
constexpr int kFirstRestartDelaySeconds = 1;
constexpr int kMaxRestartDelaySeconds = 60;
constexpr int kFailuresToGiveUp = 5;
constexpr auto kFailureWindow = std::chrono::minutes(10);
// A process that has ended is taken as ended once what it sent on its link
// has been read to the link's close; a link kept open by a process it left
// behind (or a connection that never comes) is waited for this long.
constexpr auto kLinkAfterEnd = std::chrono::seconds(2);
// However busy its link or the management socket stays after its end.
constexpr auto kLinkAfterEndAtMost = std::chrono::seconds(10);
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

// Why a daemon ended unasked, as its restart is logged and listed.
std::string causeOf(int status) {
    if (WIFEXITED(status)) return format("exited with status %d", WEXITSTATUS(status));
    return describeEnd(status);
}
const char* kAdoptedEnd = "ended (not a child of this qzspmd: how is not known)";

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

// "pmd", "pmd and trapd", "dadi, pmd and trapd".
std::string namesText(const std::set<std::string>& names) {
    std::string text;
    size_t i = 0;
    for (const std::string& n : names) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + n;
        i++;
    }
    return text;
}
const char* isOrAre(const std::set<std::string>& names) { return names.size() == 1 ? "is" : "are"; }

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
    uid_t uid = 0;            // the user its process runs as, which its link must come from
    uint64_t link = 0;        // its management connection (0: none)
    // Its link was made again (after a manager before this one, or after a
    // link of its own that went): its first report tells paused or running.
    bool relinked = false;
    State state = State::Stopped;
    bool ended = false;
    int endStatus = 0;
    // Its process has ended (reaped, or its pidfd said so), its link not yet
    // read to its close: no signal goes to the pid any more.
    bool endSeen = false;
    int seenStatus = 0;
    Clk::time_point endSeenAt{};
    Clk::time_point linkWaitUntil{};
    Clk::time_point linkWaitAtMost{};
    std::string report;       // text of its last report
    Clk::time_point killAt{}; // SIGKILL due for a process that was told to go
    bool killPending = false;
    // Watching: a daemon that reached its start-up report (or was adopted)
    // and has not been told to stop is brought back when it ends unasked.
    bool watched = false;
    bool asked = false;       // told to end (EXIT or a signal from here) since its start
    int pidfd = -1;           // an adopted daemon (not our child): readable at its end
    int restarts = 0;
    std::string lastCause;    // of the last end not asked for
    std::vector<Clk::time_point> failures;  // those ends, within the failure window
    int streak = 0;           // such ends in a row, for the delay
    int streakBefore = 0;     // before the last of them (taken back when it was another's)
    bool restartDue = false;
    Clk::time_point restartAt{};
    bool restarting = false;  // picked for the restart job now running
    bool gaveUp = false;      // failed too often: left stopped
    // Stopped because daemons it depends on restart (or were stopped while
    // they restarted): it comes back once every one of them is started again.
    std::set<std::string> heldBy;
    bool repause = false;     // was paused: paused again once it is back
    // The sockets of its F6 this manager holds open (descriptors, and the
    // field they were bound for): they outlive each of its processes until
    // it is stopped for good.
    std::vector<int> heldSockets;
    std::string heldSocketsField;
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

// A live process first: an ended one keeps its pid until its link is read,
// and the kernel may have given that pid to another process since.
Daemon* byPid(pid_t pid) {
    Daemon* ended = nullptr;
    for (auto& kv : daemons)
        if (kv.second.pid == pid && pid > 0) {
            if (!kv.second.endSeen) return &kv.second;
            ended = &kv.second;
        }
    return ended;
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

// Never to a process already reaped: its pid may be another's by now.
void signalDaemon(const Daemon& d, int sig) {
    if (alive(d) && !d.endSeen) kill(d.pid, sig);
}

// SIGTERM now, SIGKILL after the grace period unless it has ended by then.
void terminate(Daemon& d) {
    if (!alive(d)) return;
    signalDaemon(d, SIGTERM);
    d.asked = true;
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
        qzdLogEach("%s: cannot send %s: the management connection has gone", d.entry.name.c_str(), codename(code));
        dropLink(d);
        return false;
    }
    return true;
}

// Every descriptor above standard error closed: what qzspmd inherited from
// whoever started it (a caller's file, the output of /usr/bin/time) and its
// own sockets never reach a daemon.
void closeFrom(int from) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, unsigned(from), ~0U, 0U) == 0) return;
#endif
    std::vector<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') fds.push_back(std::atoi(e->d_name));
        closedir(dir);
    }
    for (int fd : fds)
        if (fd >= from) close(fd);
}
void closeFromThree() { closeFrom(3); }

// The descriptors become 3, 4, ... in their order, each copied above them
// first so that none is overwritten before it is moved, and everything above
// them is closed; false (errno set) when one cannot be moved.
bool moveToThree(const std::vector<int>& fds) {
    const int n = static_cast<int>(fds.size());
    std::vector<int> copies;
    for (int fd : fds) {
        const int copy = fcntl(fd, F_DUPFD, 3 + n);
        if (copy < 0) return false;
        copies.push_back(copy);
    }
    for (int i = 0; i < n; ++i)
        if (dup2(copies[size_t(i)], 3 + i) < 0) return false;
    closeFrom(3 + n);
    return true;
}

// ---- sockets held across restarts ---------------------------------------------

// Closes a held socket. What came for it since the last process that read
// it ended is lost with it: counted and said ("trapd: 3 datagrams that came
// for udp/162 while it was not running are lost"), never dropped without a
// word.
void closeHeld(int fd, const std::string& owner, const std::string& name, const char* whileText) {
    // A sender that keeps sending does not keep the loop here: the
    // kernel's queue is bounded, and so is this count.
    constexpr unsigned long long kCountAtMost = 1000000;
    int type = SOCK_DGRAM;
    socklen_t tlen = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen);
    unsigned long long lost = 0;
    char byte;
    if (type == SOCK_STREAM) {
        // Clients waiting in a listener's queue are closed, each counted;
        // never waited for (a daemon may have changed the shared flags).
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (int c; lost < kCountAtMost && (c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; lost++) close(c);
    } else {
        while (lost < kCountAtMost && recv(fd, &byte, 1, MSG_DONTWAIT | MSG_TRUNC) >= 0) lost++;
    }
    if (lost)
        qzdLogEach("%s: %s%llu %s that came for %s %s are %s", owner.c_str(), lost == kCountAtMost ? "at least " : "",
                   lost, type == SOCK_STREAM ? "connections" : "datagrams", name.c_str(), whileText,
                   type == SOCK_STREAM ? "closed" : "lost");
    close(fd);
}

// Sockets held for no daemon now: those a manager stopping for an upgrade
// keeps for the next one, and those the next one took over until a daemon
// of its F6 takes each one.
struct Spare {
    int fd;
    std::string name;   // as bound: "udp/162"
    std::string owner;  // the daemon it was held for, when known
};
std::vector<Spare> spares;
// Stopping everything with its program replaced by an installation: the
// sockets of the daemons that stop are kept for the next manager.
bool handingOver = false;

void releaseSpares() {
    for (const Spare& s : spares)
        closeHeld(s.fd, s.owner.empty() ? "qzspmd" : s.owner, s.name, "while no daemon of it ran");
    spares.clear();
}

// A spare socket that is what name of F6 asks for (type, address, port as
// the kernel tells), -1 when none is.
int takeSpare(const HeldSocket& want) {
    for (size_t i = 0; i < spares.size(); ++i) {
        HeldSocket bound;
        if (boundAs(spares[i].fd, &bound) && bound.stream == want.stream && bound.address == want.address &&
            bound.port == want.port) {
            const int fd = spares[i].fd;
            spares.erase(spares.begin() + long(i));
            return fd;
        }
    }
    return -1;
}

// Closes what is held for d (or keeps it for the next manager).
void releaseSockets(Daemon& d) {
    const std::vector<std::string> names = splitNames(d.heldSocketsField.c_str());
    for (size_t i = 0; i < d.heldSockets.size(); ++i) {
        const std::string name = i < names.size() ? names[i] : "its socket";
        if (handingOver)
            spares.push_back({d.heldSockets[i], name, d.entry.name});
        else
            closeHeld(d.heldSockets[i], d.entry.name, name, "while it was not running");
    }
    d.heldSockets.clear();
    d.heldSocketsField.clear();
}

// Binds what d's F6 names, unless it is held already. A socket that cannot
// be bound is said and left to the daemon, which binds its own.
void holdSockets(Daemon& d) {
    if (d.heldSocketsField == d.entry.fields[4] && d.heldSockets.size() == d.entry.sockets.size()) return;
    releaseSockets(d);
    d.heldSocketsField = d.entry.fields[4];
    for (const std::string& name : d.entry.sockets) {
        HeldSocket h;
        parseHeldSocket(name, &h);
        // One the manager before this one held, with what waits in it.
        const int spare = takeSpare(h);
        if (spare >= 0) {
            d.heldSockets.push_back(spare);
            continue;
        }
        int fd = socket(AF_INET, (h.stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(h.port);
        sa.sin_addr.s_addr = h.address;
        // A listener's port is free again at once when it goes, as the
        // daemon's own listener would be.
        const int on = 1;
        if (fd >= 0 && h.stream) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            (h.stream && listen(fd, SOMAXCONN) != 0)) {
            qzdLogEach("%s: cannot hold %s for it: %s; it binds its own", d.entry.name.c_str(), name.c_str(),
                   strerror(errno));
            if (fd >= 0) close(fd);
            continue;
        }
        d.heldSockets.push_back(fd);
    }
    // Only what was bound is passed: the names stay in step with the descriptors.
    if (d.heldSockets.size() != d.entry.sockets.size()) d.heldSocketsField.clear();
}

pid_t launch(Daemon& d) {
    holdSockets(d);
    // A signal sent to the child before it runs the object manager is the
    // child's: the manager stops a dependant it has just started when what
    // it depends on ends again.
    pid_t pid = qzdFork();
    if (pid != 0) return pid;
    // The object manager starts with the signal state of a fresh process.
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM}) setAction(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // The held sockets become descriptors 3, 4, ..., the number of them in
    // QZSPMD_SOCKETS; nothing else of the manager's stays open. A daemon
    // that cannot have them all is not started on others in their place.
    const int n = static_cast<int>(d.heldSockets.size());
    if (!moveToThree(d.heldSockets)) {
        qzdLog("%s: cannot pass it its %d held sockets: %s; not started", d.entry.name.c_str(), n, strerror(errno));
        _exit(127);
    }
    if (n > 0) setenv("QZSPMD_SOCKETS", std::to_string(n).c_str(), 1);
    else unsetenv("QZSPMD_SOCKETS");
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
    // A start's summary names what it started and what ran already, a
    // stop's what it stopped and what did not run.
    std::vector<std::string> started, alreadyRan, failedNames, stopped, notRunning;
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
    const bool started = job->op == START;
    job.reset();
    // Sockets taken over that no daemon of the start took are not kept.
    if (started) releaseSpares();
    for (auto& kv : daemons) kv.second.restarting = false;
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
    qzdLogEach("%s: %s", d.entry.name.c_str(), why.c_str());
    job->failed++;
    job->failedNames.push_back(d.entry.name);
    job->phase = Phase::Idle;
}

// "qzspmd: 1 object manager started (nonipd), 1 already running (pmd)",
// "qzspmd: 2 object managers stopped (ems_sieve_agent, trapd)": a count
// alone would not tell the operator which of them the command reached.
std::string summary(const std::vector<std::string>& done, const char* verb, const std::vector<std::string>& already,
                    const char* alreadyWord, const std::vector<std::string>& failed, const char* failedWord) {
    const auto part = [](const std::vector<std::string>& names, const std::string& what) {
        std::string text = std::to_string(names.size()) + what;
        if (names.empty()) return text;
        text += " (";
        for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
        return text + ")";
    };
    std::string text =
        "qzspmd: " + part(done, std::string(done.size() == 1 ? " object manager " : " object managers ") + verb);
    if (!already.empty()) text += ", " + part(already, std::string(" ") + alreadyWord);
    if (!failed.empty()) text += ", " + part(failed, std::string(" ") + failedWord);
    return text + "\n";
}
std::string startSummary(const Job& j) {
    return summary(j.started, "started", j.alreadyRan, "already running", j.failedNames, "not started");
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
                finishJob(startSummary(*job));
            return;
        }
        job->current = job->queue[job->next++];
        Daemon& d = daemons[job->current];
        // Held again since the restart began: it follows what holds it.
        if (job->internal && !alive(d) && !d.heldBy.empty()) {
            d.restarting = false;
            continue;
        }
        if (alive(d) && d.state != State::Stopping) {
            reply(SUCCESS, format("%s: already %s (pid %d)\n", d.entry.name.c_str(), stateWord(d.state),
                                  static_cast<int>(d.pid)));
            job->ok++;
            job->alreadyRan.push_back(d.entry.name);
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
        d.uid = geteuid();
        d.state = State::Starting;
        d.ended = false;
        d.report.clear();
        d.killPending = false;
        d.restartDue = false;
        d.gaveUp = false;
        d.asked = false;
        d.heldBy.clear();
        if (d.restarting) {
            d.restarting = false;
            d.restarts++;
            qzdLogEach("%s: restart %d (%s)", d.entry.name.c_str(), d.restarts, d.lastCause.c_str());
        } else {
            // Started by a command: watched again from its report on.
            d.watched = false;
        }
        qzdLogEach("%s: started %s as pid %d", d.entry.name.c_str(), d.entry.path.c_str(), static_cast<int>(pid));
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
                job->stopped.push_back(d->entry.name);
                job->phase = Phase::Idle;
                continue;
            }
            if (Clk::now() < job->deadline) return;
            switch (job->phase) {
            case Phase::AwaitDone:
            case Phase::AwaitExit:
                signalDaemon(*d, SIGTERM);
                job->how = " by SIGTERM";
                job->phase = Phase::AwaitTerm;
                job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
                return;
            case Phase::AwaitTerm:
                signalDaemon(*d, SIGKILL);
                job->how = " by SIGKILL";
                job->phase = Phase::AwaitKill;
                job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
                return;
            default:
                reply(FAILURE, format("%s: does not end (pid %d)\n", d->entry.name.c_str(), static_cast<int>(d->pid)));
                job->failed++;
                job->failedNames.push_back(d->entry.name);
                job->phase = Phase::Idle;
                continue;
            }
        }
        if (job->next >= job->queue.size()) {
            if (job->ok + job->failed == 0)
                finishJob("qzspmd: no object manager to stop\n");
            else
                finishJob(summary(job->stopped, "stopped", job->notRunning, "not running", job->failedNames, "not stopped"));
            return;
        }
        job->current = job->queue[job->next++];
        Daemon& cur = daemons[job->current];
        job->how.clear();
        if (!alive(cur)) {
            reply(SUCCESS, format("%s: not running\n", cur.entry.name.c_str()));
            job->ok++;
            job->notRunning.push_back(cur.entry.name);
            continue;
        }
        cur.state = State::Stopping;
        cur.asked = true;
        cur.killPending = false;
        qzdLogEach("%s: stopping pid %d", cur.entry.name.c_str(), static_cast<int>(cur.pid));
        if (sendToDaemon(cur, EXIT)) {
            job->phase = Phase::AwaitDone;
            job->deadline = Clk::now() + std::chrono::seconds(kExitWaitSeconds);
        } else {
            signalDaemon(cur, SIGTERM);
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

// What the watch did and will do with a daemon, for its status line; empty
// for one that never ended unasked.
std::string watchText(const Daemon& d) {
    std::string text;
    if (!alive(d) && !d.heldBy.empty()) {
        std::set<std::string> leftWith, stoppedWith, waiting;
        for (const std::string& h : d.heldBy) {
            auto holder = daemons.find(h);
            if (holder != daemons.end() && holder->second.gaveUp)
                leftWith.insert(h);
            else if (holder != daemons.end() && !alive(holder->second) && !holder->second.restartDue)
                stoppedWith.insert(h);
            else
                waiting.insert(h);
        }
        if (!leftWith.empty()) text += ", left stopped with " + namesText(leftWith);
        if (!stoppedWith.empty())
            text += ", held stopped until " + namesText(stoppedWith) + " " + isOrAre(stoppedWith) + " started again";
        if (!waiting.empty()) text += ", waiting for " + namesText(waiting) + " to restart";
    }
    if (d.restartDue) {
        long s = std::chrono::duration_cast<std::chrono::seconds>(d.restartAt - Clk::now()).count();
        text += format(", restart in %ld s", std::max(0L, s));
    }
    if (d.restarts > 0 || d.restartDue || d.gaveUp)
        text += format(", %d restart%s, last cause: %s", d.restarts, d.restarts == 1 ? "" : "s", d.lastCause.c_str());
    if (d.gaveUp) text += format(", left stopped after %d failures in 10 minutes", kFailuresToGiveUp);
    return text;
}

// Status is answered at once, on its own connection, whatever else runs.
void answerStatus(uint64_t conn, const std::vector<std::string>& named) {
    std::vector<std::string> names = named.empty() ? knownNames() : named;
    // The count is of the daemons the start-up file has: a name it does
    // not have was answered as a failure and is no object manager.
    int running = 0, counted = 0;
    for (const std::string& n : names) {
        auto it = daemons.find(n);
        if (it == daemons.end() || (!it->second.registered && !alive(it->second))) {
            replyOn(conn, FAILURE, n + ": not in the start-up file\n");
            continue;
        }
        counted++;
        const Daemon& d = it->second;
        std::string line = n + ": " + stateWord(d.state);
        if (alive(d)) {
            line += format(", pid %d", static_cast<int>(d.pid));
            if (d.pidfd >= 0) line += ", adopted";
            running++;
        } else if (d.ended) {
            line += " (" + (d.endStatus < 0 ? std::string(kAdoptedEnd) : describeEnd(d.endStatus)) + ")";
        }
        line += watchText(d);
        replyOn(conn, STATUS, line + "\n");
    }
    replyOn(conn, DONE, format("qzspmd (pid %d): %d object manager%s, %d running\n", static_cast<int>(getpid()), counted,
                               counted == 1 ? "" : "s", running));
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

// A daemon told to stop is no longer watched, nor brought back later. With
// everything stopped, neither are the daemons held stopped while it was to
// restart; stopped by its name, they stay held for it: they come back when
// it is started again, and the stop says so, so that none is left stopped
// without a word.
void unwatch(Daemon& d, bool withHeld = true) {
    d.watched = false;
    d.restartDue = false;
    d.repause = false;
    for (auto& kv : daemons)
        if (withHeld && kv.second.heldBy.count(d.entry.name)) unwatch(kv.second);
    d.heldBy.clear();
    if (!alive(d)) releaseSockets(d);
}

void beginJob(uint32_t op, const char* text, uint64_t conn, bool restart = false) {
    job.reset(new Job);
    job->op = op;
    job->reqConn = job->ownConn = conn;
    std::vector<std::string> names = splitNames(text);
    job->all = names.empty();
    job->internal = restart;
    // A restart is the manager's own work, said each time; a request is a
    // command's.
    if (restart) qzdLogEach("restarting: %s", text ? text : "");
    else qzdLog("request %s%s%s", codename(op), names.empty() ? "" : " ", text ? text : "");
    switch (op) {
    case START: {
        // A start that waited behind a stop of everything keeps the manager.
        exitWhenIdle = false;
        handingOver = false;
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
            // An upgrade: the next manager, of the installed build, takes the
            // sockets over (handover.h).
            handingOver = handingOver || programReplaced();
            for (auto& kv : daemons) unwatch(kv.second);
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
                    unwatch(daemons[n], false);
                    chosen.push_back(n);
                }
            }
            for (const std::string& n : knownNames()) {
                const std::set<std::string>& holders = daemons[n].heldBy;
                std::set<std::string> named;
                for (const std::string& h : holders)
                    if (std::find(chosen.begin(), chosen.end(), h) != chosen.end()) named.insert(h);
                if (named.empty()) continue;
                const std::string all = namesText(holders);
                reply(STATUS, format("%s: stopped while %s restarted; it starts again once %s %s started\n", n.c_str(),
                                      namesText(named).c_str(), all.c_str(), isOrAre(holders)));
                qzdLogEach("%s: held stopped until %s %s started again", n.c_str(), all.c_str(), isOrAre(holders));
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

// An end of x's own that was counted as its failure came with d's end (it
// ended as what it depends on went, before the manager had seen that end):
// it is d's, so it is taken back from x's count and delay.
void takeBackEnd(Daemon& x, const Daemon& d) {
    if (x.failures.empty() || x.failures.back() < d.endSeenAt - kLinkAfterEnd) return;
    x.failures.pop_back();
    x.streak = x.streakBefore;
    x.lastCause = "ended with " + d.entry.name + " (" + x.lastCause + ")";
    qzdLogEach("%s: its end came with %s's: no failure of its own", x.entry.name.c_str(), d.entry.name.c_str());
}

// Ends the daemons that depend on d (and theirs) while d restarts: they are
// started again after it, as they were (paused ones paused again). One held
// already for another daemon is held for this one too.
void holdDependants(const Daemon& d, const std::string& root, std::set<std::string>* seen) {
    for (const std::string& n : knownNames()) {
        Daemon& x = daemons[n];
        if (x.entry.name == d.entry.name || seen->count(n) ||
            std::find(x.entry.depends.begin(), x.entry.depends.end(), d.entry.name) == x.entry.depends.end())
            continue;
        if (alive(x) && x.state != State::Stopping && x.watched) {
            x.heldBy.insert(root);
            x.repause = x.state == State::Paused;
            x.lastCause = "stopped while " + root + " restarted";
            qzdLogEach("%s: stopping pid %d while %s restarts", n.c_str(), static_cast<int>(x.pid), root.c_str());
            // A start that waits for its report waits no more: it would
            // hold back the restart of what it depends on.
            if (job && job->op == START && job->phase == Phase::AwaitReport && job->current == n) {
                qzdLogEach("%s: stopped while starting; its report is not waited for", n.c_str());
                reply(STATUS, format("%s: stopped while starting, as %s restarts; it starts again after it\n",
                                     n.c_str(), root.c_str()));
                job->phase = Phase::Idle;
            }
            x.state = State::Stopping;
            x.asked = true;
            if (!sendToDaemon(x, EXIT)) signalDaemon(x, SIGTERM);
            x.killPending = true;
            x.killAt = Clk::now() + std::chrono::seconds(kExitWaitSeconds);
        } else if (alive(x) && x.state == State::Stopping && !x.heldBy.empty()) {
            x.heldBy.insert(root);
        } else if (!alive(x) && (x.restartDue || x.restarting || !x.heldBy.empty())) {
            // Its own restart, due or about to be made, waits for the one it
            // depends on.
            if (x.restartDue && d.entry.name == root) takeBackEnd(x, d);
            x.restartDue = false;
            x.restarting = false;
            x.heldBy.insert(root);
        } else {
            continue;
        }
        seen->insert(n);
        holdDependants(x, root, seen);
    }
}
void holdDependants(const Daemon& d) {
    std::set<std::string> seen;
    holdDependants(d, d.entry.name, &seen);
}

// The daemons whose restart an end of d's would be: those it depends on
// that are ending, to restart, or held stopped for others' restarts.
std::set<std::string> restartingDependencies(const Daemon& d) {
    std::set<std::string> out;
    for (const std::string& dep : d.entry.depends) {
        auto it = daemons.find(dep);
        if (it == daemons.end()) continue;
        const Daemon& p = it->second;
        if (p.endSeen || p.restartDue || p.state == State::Stopping)
            out.insert(dep);
        else if (!alive(p) && !p.heldBy.empty())
            out.insert(p.heldBy.begin(), p.heldBy.end());
    }
    return out;
}

// An end the daemon was not asked for: it comes back after its delay, or,
// after too many such ends, stays stopped and is reported.
void scheduleRestart(Daemon& d, const std::string& cause, bool wasPaused) {
    auto now = Clk::now();
    // An end that comes while what it depends on is going or restarting is
    // that one's (a daemon that ends when its peer's connection goes): it
    // comes back with it, and counts as no failure of its own.
    const std::set<std::string> holders = restartingDependencies(d);
    if (!holders.empty()) {
        d.heldBy.insert(holders.begin(), holders.end());
        d.repause = wasPaused;
        d.lastCause = "ended with " + namesText(holders) + " (" + cause + ")";
        qzdLogEach("%s: its end (%s) came while %s %s restarting; it comes back with %s, no failure of its own",
               d.entry.name.c_str(), cause.c_str(), namesText(holders).c_str(), isOrAre(holders),
               holders.size() == 1 ? "it" : "them");
        return;
    }
    d.lastCause = cause;
    d.failures.erase(std::remove_if(d.failures.begin(), d.failures.end(),
                                    [&](Clk::time_point t) { return now - t > kFailureWindow; }),
                     d.failures.end());
    d.streakBefore = d.failures.empty() ? 0 : d.streak;
    d.streak = d.streakBefore + 1;
    d.failures.push_back(now);
    if (static_cast<int>(d.failures.size()) >= kFailuresToGiveUp) {
        d.watched = false;
        d.gaveUp = true;
        d.restartDue = false;
        qzdLogEach("%s: %s; it failed %d times in 10 minutes and is left stopped", d.entry.name.c_str(), cause.c_str(),
               kFailuresToGiveUp);
        holdDependants(d);
        for (auto& kv : daemons)
            if (kv.second.heldBy.count(d.entry.name))
                qzdLogEach("%s: left stopped with %s", kv.first.c_str(), d.entry.name.c_str());
        return;
    }
    int delay = kFirstRestartDelaySeconds << std::min(d.streak - 1, 6);
    delay = std::min(delay, kMaxRestartDelaySeconds);
    d.restartDue = true;
    d.restartAt = now + std::chrono::seconds(delay);
    d.repause = wasPaused;
    qzdLogEach("%s: %s; restart in %d s", d.entry.name.c_str(), cause.c_str(), delay);
    holdDependants(d);
}

// status is the wait status of a child, -1 for an adopted daemon, whose
// status only its parent learns.
void daemonEnded(Daemon* d, int status) {
    const bool known = status >= 0;
    const std::string how = known ? describeEnd(status) : kAdoptedEnd;
    qzdLogEach("%s: pid %d ended, %s", d->entry.name.c_str(), static_cast<int>(d->pid), how.c_str());
    const State was = d->state;
    if (d->pidfd >= 0) {
        qzdUnwatch(d->pidfd);
        close(d->pidfd);
        d->pidfd = -1;
    }
    d->pid = -1;
    d->endSeen = false;
    d->state = State::Stopped;
    d->ended = true;
    d->endStatus = status;
    d->killPending = false;
    dropLink(*d);
    // Asked to end (a stop, a failed start-up, a dependency's restart) or a
    // clean end of its own: left as it is.
    const bool clean = known && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (d->watched && !shuttingDown && !d->asked && !clean)
        scheduleRestart(*d, known ? causeOf(status) : "ended, not a child of this qzspmd", was == State::Paused);
    else if (d->heldBy.empty())
        d->watched = false;
    // Its sockets are kept only while it is to come back.
    if (!d->restartDue && d->heldBy.empty()) releaseSockets(*d);
    if (!job) return;
    if (job->op == START && job->phase == Phase::AwaitReport && job->current == d->entry.name &&
        was == State::Starting) {
        startFailed(*d, "ended before its start-up report (" + how + ")");
    } else if ((job->op == PAUSE_REQUEST || job->op == RESUME_REQUEST) && job->waiting.erase(d->entry.name)) {
        reply(FAILURE, d->entry.name + ": ended (" + how + ")\n");
        job->failed++;
    }
}

int managementFd = -1;

bool readableNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && poll(&p, 1, 0) > 0;
}

// Its end is taken once nothing it sent can still be read: its link closed,
// or, without a link, no connection waiting on the management socket (the
// one it made before it ended may be among them). Past the short wait a link
// left open is not read to its close; only what is already there is.
bool linkDone(const Daemon& d, Clk::time_point now) {
    if (now >= d.linkWaitAtMost) return true;
    QZdConn* c = d.link ? qzdFindConn(d.link) : nullptr;
    if (c) return now >= d.linkWaitUntil && !readableNow(qzdFd(c));
    return !readableNow(managementFd) || now >= d.linkWaitUntil;
}

// The process has ended: whatever it sent before (its start-up report, a
// status text, its DONE) is read first, so that its end comes after them.
void processEnded(Daemon* d, int status) {
    if (d->endSeen) return;
    auto now = Clk::now();
    d->endSeen = true;
    d->endSeenAt = now;
    d->seenStatus = status;
    d->killPending = false;
    d->linkWaitUntil = now + kLinkAfterEnd;
    d->linkWaitAtMost = now + kLinkAfterEndAtMost;
    if (d->pidfd >= 0) qzdUnwatch(d->pidfd);  // readable from now on
    if (linkDone(*d, now)) daemonEnded(d, status);
}

void takeDueEnds() {
    auto now = Clk::now();
    for (auto& kv : daemons)
        if (kv.second.endSeen && linkDone(kv.second, now)) daemonEnded(&kv.second, kv.second.seenStatus);
}

void onChildEnded(pid_t pid, int status) {
    if (Daemon* d = byPid(pid)) processEnded(d, status);
}

bool effectiveUid(pid_t pid, uid_t* uid);

// A child's user is read while its pid is still its own (it has ended and
// is not yet reaped): a link it made just before its end is taken as its
// own afterwards, whichever user its start-up line had it run as.
void reapChildren() {
    for (;;) {
        siginfo_t si{};
        if (waitid(P_ALL, 0, &si, WEXITED | WNOHANG | WNOWAIT) != 0 || si.si_pid <= 0) break;
        if (Daemon* d = byPid(si.si_pid))
            if (d->pidfd < 0 && !d->endSeen) effectiveUid(si.si_pid, &d->uid);
        int status = 0;
        pid_t pid = waitpid(si.si_pid, &status, WNOHANG);
        if (pid <= 0) break;
        onChildEnded(pid, status);
    }
}

// Whoever started name (the watch or a command), what was held stopped for
// it and for nothing else follows now: in the start that runs, which then
// names it among what it started, or in a restart of its own. One that
// depends on a daemon that does not run, and that this start does not
// start before it, is held for that one instead.
void releaseHeld(const std::string& name) {
    for (const std::string& n : knownNames()) {
        Daemon& x = daemons[n];
        if (!x.heldBy.erase(name) || !x.heldBy.empty()) continue;
        if (alive(x)) {
            // Still ending: its restart is made once it has ended.
            x.restartDue = true;
            x.restartAt = Clk::now();
            continue;
        }
        const bool starting = job && job->op == START;
        const auto pending = [&](const std::string& dep) {
            return starting && std::find(job->queue.begin() + long(job->next), job->queue.end(), dep) != job->queue.end();
        };
        std::set<std::string> missing;
        for (const std::string& dep : x.entry.depends) {
            auto it = daemons.find(dep);
            if (it == daemons.end() ||
                !(it->second.state == State::Running || it->second.state == State::Paused || pending(dep)))
                missing.insert(dep);
        }
        if (!missing.empty()) {
            x.heldBy = missing;
            qzdLogEach("%s: held stopped until %s %s started again", n.c_str(), namesText(missing).c_str(),
                   isOrAre(missing));
            continue;
        }
        if (starting) {
            if (!pending(n)) job->queue.push_back(n);
            x.restarting = x.watched;
        } else {
            x.restartDue = true;
            x.restartAt = Clk::now();
        }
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
    if (d->relinked) {
        // What it says on linking is where it stands, not an answer to a
        // command sent on the new link (that answer comes after it).
        d->relinked = false;
        if (r.code == SUCCESS || r.code == PAUSE_DONE) {
            if (d->state == State::Running || d->state == State::Paused)
                d->state = r.code == PAUSE_DONE ? State::Paused : State::Running;
            qzdLogEach("%s: linked%s, %s", name.c_str(), d->pidfd >= 0 ? " (adopted)" : " again", stateWord(d->state));
            return;
        }
    }
    switch (r.code) {
    case SUCCESS:
        if (d->state == State::Starting) {
            d->state = State::Running;
            d->report = text;
            d->watched = true;
            qzdLogEach("%s: running%s%s", name.c_str(), text.empty() ? "" : ": ", text.c_str());
            if (d->repause && sendToDaemon(*d, PAUSE)) qzdLogEach("%s: paused again, as it was before its restart", name.c_str());
            if (inJob && job->op == START && job->phase == Phase::AwaitReport && job->current == name) {
                reply(SUCCESS, format("%s: started (pid %d)\n", name.c_str(), static_cast<int>(d->pid)));
                job->ok++;
                job->started.push_back(name);
                job->phase = Phase::Idle;
            }
            releaseHeld(name);
        } else if (inJob && job->op == RESUME_REQUEST && job->waiting.erase(name)) {
            d->state = State::Running;
            reply(SUCCESS, name + ": resumed\n");
            job->ok++;
        } else if (!text.empty()) {
            // A running daemon's progress (the log escapes its control characters).
            qzdLog("%s: status: %s", name.c_str(), text.c_str());
        }
        break;
    case PAUSE_DONE:
        if (inJob && job->op == PAUSE_REQUEST && job->waiting.erase(name)) {
            d->state = State::Paused;
            reply(SUCCESS, name + ": paused\n");
            job->ok++;
        } else if (d->repause) {
            d->repause = false;
            if (d->state == State::Running) d->state = State::Paused;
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
            // A start the watch made for it that fails is one more failure
            // of its own: its end is counted and restarted as any unasked
            // end, so a daemon that refuses to start is left stopped after
            // five, and said so.
            const bool watchedRestart = d->watched;
            terminate(*d);
            if (watchedRestart) d->asked = false;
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
    qzdLogEach("%s: management connection closed", d->entry.name.c_str());
    if (job) {
        if (job->op == STOP && job->current == d->entry.name && job->phase == Phase::AwaitDone) {
            job->phase = Phase::AwaitExit;
            job->deadline = Clk::now() + std::chrono::seconds(kGraceSeconds);
        } else if ((job->op == PAUSE_REQUEST || job->op == RESUME_REQUEST) && job->waiting.erase(d->entry.name)) {
            reply(FAILURE, d->entry.name + ": management connection closed\n");
            job->failed++;
        }
    }
    if (d->endSeen) daemonEnded(d, d->seenStatus);
}

void enforceKills() {
    auto now = Clk::now();
    for (auto& kv : daemons) {
        Daemon& d = kv.second;
        if (d.killPending && alive(d) && now >= d.killAt) {
            signalDaemon(d, SIGKILL);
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
    for (auto& kv : daemons) {
        if (kv.second.killPending) until = std::min(until, kv.second.killAt);
        if (kv.second.restartDue) until = std::min(until, kv.second.restartAt);
        // Past the short wait, a link still being read is looked at again soon.
        if (kv.second.endSeen)
            until = std::min(until, std::min(std::max(kv.second.linkWaitUntil, now + Ms(50)), kv.second.linkWaitAtMost));
    }
    long ms = std::max<long>(0, std::chrono::duration_cast<Ms>(until - now).count() + 1);
    qzdCancelTimer(tickTimer);
    tickTimer = qzdAfter(static_cast<int>(ms), tick);
}

void beginWaitingRequest();

// ---- taking over -----------------------------------------------------------

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The real and effective uids of a process, as the kernel's status file
// gives them; false when it cannot be read.
bool uidsOf(pid_t pid, uid_t* realUid, uid_t* uid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
    if (!f) return false;
    char line[256];
    bool found = false;
    unsigned long real = 0, effective = 0;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "Uid: %lu %lu", &real, &effective) == 2;
    std::fclose(f);
    if (found) {
        *realUid = static_cast<uid_t>(real);
        *uid = static_cast<uid_t>(effective);
    }
    return found;
}

bool effectiveUid(pid_t pid, uid_t* uid) {
    uid_t real = 0;
    return uidsOf(pid, &real, uid);
}

// The pid in a daemon's pid file, 0 when there is none that reads as one.
pid_t pidInFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    char text[32] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    return pid > 1 && pid < INT_MAX && (*end == '\n' || *end == '\0') ? static_cast<pid_t>(pid) : -1;
}

// Why the process is no daemon of this installation for the entry, empty
// when it is one: the program of the entry (the file its path names) in the
// mount namespace of this manager.
std::string notOurs(pid_t pid, const StartupEntry& e) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string exe = linkTarget(proc + "/exe");
    if (exe.empty()) return "no process";
    char real[PATH_MAX];
    if (!realpath(e.path.c_str(), real) || exe != real) return "runs " + exe + ", not " + e.path;
    const std::string ns = linkTarget(proc + "/ns/mnt");
    if (ns.empty() || ns != linkTarget("/proc/self/ns/mnt")) return "runs in another mount namespace";
    return "";
}

// A daemon a manager before this one started, and that runs on: watched from
// here through a pidfd (it is not our child, so its end is no SIGCHLD). Its
// link went with that manager; the daemon makes it again, and from then on
// it is paused, resumed and stopped through it as a child is (by a signal
// until then). A pid file that names no such daemon is stale and removed, so
// that the daemon can start again.
void adoptRunning() {
    for (const std::string& name : fileOrder) {
        Daemon& d = daemons[name];
        if (alive(d)) continue;
        const std::string file = "/usr/QZ/pids/" + name + ".pid";
        const pid_t pid = pidInFile(file);
        if (pid == 0) continue;
        int pidfd = pid > 0 ? QZpidfdOpen(pid) : -1;
        std::string why = pid < 0 ? "no pid in it" : pidfd < 0 ? "no process" : notOurs(pid, d.entry);
        uid_t uid = 0, realUid = 0;
        if (why.empty() && !uidsOf(pid, &realUid, &uid)) why = "no process";
        // The daemons run as this manager does: another user's copy of the
        // program at a pid the file names (reused, or written there) is that
        // user's, never adopted, paused or stopped from here.
        if (why.empty() && (realUid != geteuid() || uid != geteuid()))
            why = "runs as another user (uid " + std::to_string(realUid) + ")";
        if (!why.empty()) {
            if (pidfd >= 0) close(pidfd);
            qzdLogEach("%s: %s names pid %d: %s; the stale file is removed", name.c_str(), file.c_str(),
                   static_cast<int>(pid), why.c_str());
            unlink(file.c_str());
            continue;
        }
        fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        d.pid = pid;
        d.uid = uid;
        d.pidfd = pidfd;
        d.state = State::Running;
        d.watched = true;
        d.asked = false;
        d.ended = false;
        qzdLogEach("%s: adopted pid %d, running %s", name.c_str(), static_cast<int>(pid), d.entry.path.c_str());
        qzdWatch(pidfd, POLLIN, [name](int, short) {
            Daemon& a = daemons[name];
            if (a.pidfd >= 0) processEnded(&a, -1);
            tick();
        });
    }
}

// The daemons whose restart is due, as one start in dependency order, once
// those held stopped for them have ended; the held ones follow each one's
// start-up report (releaseHeld).
void beginRestarts() {
    if (job || shuttingDown) return;
    auto now = Clk::now();
    std::string names;
    std::vector<Daemon*> picked;
    for (auto& kv : daemons) {
        Daemon& d = kv.second;
        if (!d.restartDue || now < d.restartAt || alive(d) || !d.registered) continue;
        picked.push_back(&d);
        for (auto& dependant : daemons)
            if (dependant.second.heldBy.count(d.entry.name) && alive(dependant.second))
                return;  // still ending: its end comes back here
    }
    for (Daemon* d : picked) {
        d->restarting = true;
        d->restartDue = false;
        names += (names.empty() ? "" : " ") + d->entry.name;
    }
    if (!picked.empty()) beginJob(START, names.c_str(), 0, true);
}

// Advances whatever waits on a time limit or on an event just handled.
void tick() {
    takeDueEnds();
    enforceKills();
    stepJob();
    if (!job) beginWaitingRequest();
    if (!job) beginRestarts();
    if (!job && exitWhenIdle) {
        qzdStop(0);
        return;
    }
    armTick();
}

// What the manager refuses is said with the first of each kind in 10 s; the
// rest of the kind is counted, naming who was refused, so that a peer
// cannot fill the log (and the disk under it) by asking again and again.
constexpr int kRefusalReportMs = 10000;
QZdRefusals& refusals() {
    static QZdRefusals r([](const std::string& line) { qzdLog("%s", line.c_str()); },
                         [](const std::string& kind, unsigned long long more) {
                             return format("%llu more %s in %d s", more,
                                           kind.empty() ? "refusals of other kinds" : kind.c_str(),
                                           kRefusalReportMs / 1000);
                         });
    return r;
}
void refused(const std::string& kind, const std::string& line, const QZdPeer& peer) {
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        qzdEvery(kRefusalReportMs, [] { refusals().report(); });
        qzdOnExit([] { refusals().report(); });
    }
    refusals().note(kind, line, peer.userKnown ? "uid " + std::to_string(peer.uid) : peer.describe());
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
        refused("requests refused: only root may change the object managers",
                format("refused %s from %s: only root may change the object managers", codename(req.code),
                       peer.describe().c_str()),
                peer);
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

// A management connection is kept only when the process that made it, as
// the kernel tells (pid and uid), is an object manager this manager started
// or adopted: it becomes that one's link.
bool onManagementAccept(QZdConn* c) {
    const QZdPeer& peer = qzdPeer(c);
    Daemon* d = peer.verified ? byPid(peer.pid) : nullptr;
    // A child of ours not yet reaped holds its pid, whatever user its
    // start-up line made it (a wrapper that gives up root before the
    // daemon): its user is the one it runs as now.
    if (d && d->pidfd < 0 && !d->endSeen) effectiveUid(d->pid, &d->uid);
    if (!d || peer.uid != d->uid) {
        refused("management connections refused: no object manager of ours",
                format("refused a management connection from %s: no object manager of ours",
                       peer.describe().c_str()),
                peer);
        return false;
    }
    if (d->link != 0) dropLink(*d);  // its own earlier link
    d->link = qzdConnId(c);
    d->relinked = d->state != State::Starting;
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
    // The commands and the daemons find the manager by these paths alone.
    l.remakeRemovedPath = true;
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
    int fd = qzdListen(l);
    if (tag == kManagementListener) managementFd = fd;
    if (fd >= 0) return true;
    qzdLog("cannot listen on %s: %s", path, strerror(errno));
    return false;
}

// The sockets the manager before this one held, from its holder.
void takeOver() {
    pid_t holder = 0;
    std::string why;
    constexpr int kHolderAnswerMs = 5000;
    for (int fd : takeHandover(kHolderAnswerMs, &holder, &why)) {
        const std::string name = describeHeld(fd);
        if (name.empty()) {
            close(fd);  // not a socket a start-up file can name
            continue;
        }
        spares.push_back({fd, name, ""});
        qzdLog("took over %s from the manager before this one (its holder, pid %d)", name.c_str(), int(holder));
    }
    if (!why.empty()) qzdLog("the sockets of the manager before this one: %s", why.c_str());
}

// The sockets kept for the next manager go to a holder of their own, which
// outlives this process for a bounded time.
void holdForTheNext() {
    std::string names;
    for (const Spare& s : spares) names += (names.empty() ? "" : ", ") + s.name + " of " + s.owner;
    const pid_t pid = qzdFork();
    if (pid == 0) {
        std::vector<int> fds;
        for (const Spare& s : spares) fds.push_back(s.fd);
        if (!moveToThree(fds)) {
            qzdLog("cannot keep %s for the next manager: %s", names.c_str(), strerror(errno));
            _exit(1);
        }
        for (size_t i = 0; i < fds.size(); ++i) fds[i] = 3 + static_cast<int>(i);
        serveHandover(fds, kHandoverHoldSeconds);
    }
    if (pid < 0) {
        qzdLog("cannot keep %s for the next manager: %s", names.c_str(), strerror(errno));
        return;
    }
    qzdLog("%s kept for the next manager for at most %d s (pid %d)", names.c_str(), kHandoverHoldSeconds, int(pid));
    for (const Spare& s : spares) close(s.fd);
    spares.clear();
}

// The manager's semaphore set goes with the manager, so that the commands
// never take a set left behind for a running manager.
void removeSemaphore() { semremove(); }

}  // namespace

int main(int argc, char** argv) {
    Name = "qzspmd";
    // Nothing the caller had open is kept (a file on fd 9, the output of
    // /usr/bin/time): the daemons would hold it for as long as they run.
    closeFromThree();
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

    // 0 taken; 1 while another manager holds it; -1 on an error.
    const int refusal = semlock();
    if (refusal != 0) {
        qzdLog(refusal == 1 ? "another qzspmd is running" : "cannot take the qzspmd semaphore: %s", strerror(errno));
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
    takeOver();
    reloadStartupFile();
    adoptRunning();
    qzdLog("ready, %zu object managers in %s", fileOrder.size(), startupPath.c_str());
    // Children that ended before the handler was in place.
    reapChildren();
    armTick();
    int status = qzdRun();
    if (!spares.empty() && handingOver) holdForTheNext();
    releaseSpares();
    qzdLog("exiting");
    return status;
}
