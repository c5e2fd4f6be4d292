// actionsvr: the action server. Root's processes (the correlation daemon's
// action nodes) send it action lines on /usr/QZ/sockets/actionsvr.socket;
// it runs the program each names, directly and never through a shell, with
// the event's fields in its environment. Anyone else is refused and logged,
// and no TCP door is served: no remote peer has commands run.
//
// A bounded number of programs run at once; the others wait, in one queue
// per command and node (the acting node of a rule set, and the agent the
// event came from), and the queues take turns. A queue holds a bounded
// number of lines and drops its oldest when full; a line that repeats one
// already waiting in its queue but for its date and time is not queued
// again; and past the bound on all waiting lines the busiest queue gives up
// its oldest, so a flood from forged agents costs the forged agents' own
// lines and never the real router's. Refusals and drops are logged with
// the program and the node, the first of a kind at once and the rest as a
// count every ten seconds. A line comes in one of two forms: the short one
// every sender has written, and the long one that carries its length, up
// to 64 KiB (actionfields.h); the SNMP set node's community comes beside
// it, for agentset's environment alone. Each program runs in a process
// group of its own, killed whole past the time limit (60 s, or
// "ACTIONSVR_TIME_LIMIT_MS" milliseconds when that is set). Their output goes to
// /usr/QZ/log/actionsvr.log; the log names the program and how it ended,
// never its arguments (they may hold communities).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "qzenvsetting.h"
#include "actionfields.h"
#include "actionline.h"
#include "qzdaemon.h"

namespace {

const char kSocket[] = "/usr/QZ/sockets/actionsvr.socket";
constexpr size_t kMaxRunning = 8;
constexpr size_t kMaxQueued = 1024;    // waiting lines of all queues
constexpr size_t kQueueLines = 16;     // waiting lines of one command and node
constexpr size_t kReportedKinds = 32;  // refusals told one by one per interval
constexpr int kReportIntervalMs = 10000;
int timeLimitMs = 60000;

struct Job {
    std::string program;
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::string queue;  // its command and node
    std::string who;    // the program and the node, for the log
    std::string repeatForm;
};

struct Running {
    std::string program;
    QZdTimerId timer;
};

// The waiting lines by queue, and the queues that hold lines in turn order.
std::map<std::string, std::deque<Job>> queues;
std::deque<std::string> turns;
size_t waiting = 0;
std::map<pid_t, Running> running;

// Refusals since the last report: the first of each kind was logged as it
// came, the rest are counted here; kinds past the first kReportedKinds are
// counted together. A flood of forged nodes thus costs the log a few
// dozen lines every ten seconds, not one a line.
std::map<std::string, long> refusedSince;
long otherRefusals = 0;
// Queues that began to wait since the last report: the first
// kReportedKinds are logged as they begin, the others counted.
size_t queuesBegun = 0;
long queuesUntold = 0;

void refuse(const std::string& who, const std::string& why) {
    const std::string kind = who + ": " + why;
    auto it = refusedSince.find(kind);
    if (it != refusedSince.end()) {
        ++it->second;
    } else if (refusedSince.size() < kReportedKinds) {
        refusedSince.emplace(kind, 0);
        qzdLog("%s", kind.c_str());
    } else {
        ++otherRefusals;
    }
}

void reportRefusals() {
    for (const auto& [kind, more] : refusedSince)
        if (more > 0) qzdLog("%s (%ld more in %d s)", kind.c_str(), more, kReportIntervalMs / 1000);
    if (otherRefusals > 0)
        qzdLog("%ld more lines of other programs or nodes refused or dropped in %d s", otherRefusals,
               kReportIntervalMs / 1000);
    if (queuesUntold > 0)
        qzdLog("%ld more queues of other programs or nodes began to wait in %d s", queuesUntold,
               kReportIntervalMs / 1000);
    refusedSince.clear();
    otherRefusals = 0;
    queuesBegun = 0;
    queuesUntold = 0;
}

void start(const Job& job) {
    std::vector<char*> argv, envp;
    for (const std::string& w : job.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : job.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        qzdLog("%s not started: %s", job.program.c_str(), strerror(errno));
        return;
    }
    if (pid == 0) {
        setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGCHLD, SIGHUP, SIGTERM, SIGINT}) signal(s, SIG_DFL);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        // Output to the log (standard error is the log); nothing else open.
        dup2(2, 1);
        closefrom(3);
        execve(job.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);
    QZdTimerId t = qzdAfter(timeLimitMs, [pid] {
        qzdLog("program of pid %d ran past %d ms: its process group is killed", int(pid), timeLimitMs);
        kill(-pid, SIGKILL);
    });
    running[pid] = Running{job.program, t};
    // Each start is a program run in one of the few slots, as the
    // operator reads the log: every one is told.
    qzdLogEach("%s started (pid %d)", job.who.c_str(), int(pid));
}

// The queues in turn, one line each.
void startWaiting() {
    while (running.size() < kMaxRunning && !turns.empty()) {
        const std::string key = turns.front();
        turns.pop_front();
        auto q = queues.find(key);
        if (q == queues.end() || q->second.empty()) continue;
        Job j = std::move(q->second.front());
        q->second.pop_front();
        --waiting;
        if (q->second.empty())
            queues.erase(q);
        else
            turns.push_back(key);
        start(j);
    }
}

// Takes the oldest line out of a queue; a queue left empty leaves its turn.
void dropOldest(std::map<std::string, std::deque<Job>>::iterator q, const std::string& why) {
    refuse(q->second.front().who, "its oldest waiting line is dropped: " + why);
    q->second.pop_front();
    --waiting;
    if (q->second.empty()) {
        auto turn = std::find(turns.begin(), turns.end(), q->first);
        if (turn != turns.end()) turns.erase(turn);
        queues.erase(q);
    }
}

void enqueue(Job j) {
    auto mine = queues.find(j.queue);
    const size_t held = mine == queues.end() ? 0 : mine->second.size();
    if (mine != queues.end())
        for (const Job& w : mine->second)
            if (w.repeatForm == j.repeatForm) {
                refuse(j.who, "refused: the same line waits already");
                return;
            }
    if (held >= kQueueLines) {
        dropOldest(mine, std::to_string(held) + " of its lines wait");
    } else if (waiting >= kMaxQueued) {
        // The busiest queue pays, unless this one would then be as busy.
        auto busiest = queues.begin();
        for (auto it = queues.begin(); it != queues.end(); ++it)
            if (it->second.size() > busiest->second.size()) busiest = it;
        if (busiest->second.size() > held + 1) {
            dropOldest(busiest, std::to_string(waiting) + " lines wait");
        } else if (held > 0) {
            dropOldest(mine, std::to_string(waiting) + " lines wait");
        } else {
            refuse(j.who, "refused: " + std::to_string(waiting) + " lines wait");
            return;
        }
    }
    std::deque<Job>& q = queues[j.queue];
    if (q.empty()) {
        turns.push_back(j.queue);
        if (++queuesBegun <= kReportedKinds)
            qzdLog("%s waits: %zu programs run", j.who.c_str(), running.size());
        else
            ++queuesUntold;
    }
    q.push_back(std::move(j));
    ++waiting;
}

void reap(int) {
    int status;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        auto it = running.find(pid);
        if (it == running.end()) continue;
        qzdCancelTimer(it->second.timer);
        if (WIFEXITED(status))
            qzdLog("%s (pid %d) exited with status %d", it->second.program.c_str(), int(pid), WEXITSTATUS(status));
        else
            qzdLog("%s (pid %d) ended by signal %d", it->second.program.c_str(), int(pid), WTERMSIG(status));
        running.erase(it);
    }
    startWaiting();
}

void run(const ActionRequest& r) {
    if (!r.error.empty()) {
        qzdLog("action line refused: %s", r.error.c_str());
        return;
    }
    Job j{findProgram(r.words[0]), r.words, r.env, r.command + '\0' + r.node, "", r.repeatForm};
    if (j.program.empty()) {
        qzdLog("action line refused: no program %s in /usr/QZ/bin, /usr/bin or /bin", r.words[0].c_str());
        return;
    }
    j.who = j.program + " for node " + (r.node.empty() ? std::string("(none)") : r.node);
    if (running.size() < kMaxRunning && waiting == 0)
        start(j);
    else
        enqueue(std::move(j));
}

void onRequest(QZdConn* c, const char* msg, size_t len) {
    ActionRequest r;
    switch (decodeActionRequest(msg, len, &r)) {
    case RequestKind::NoMessage:
        qzdLog("%s sent bytes that are no message; closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    case RequestKind::NoActionLine:
        qzdLog("%s sent a request that is no action line", qzdPeer(c).describe().c_str());
        return;
    case RequestKind::Line:
        run(r);
        return;
    }
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: actionsvr (no arguments; qzstart actionsvr starts it)\n", stderr);
        return 1;
    }
    long limitMs = timeLimitMs;
    if (!qzEnvSetting("actionsvr", "ACTIONSVR_TIME_LIMIT_MS", 1, 86400000L, &limitMs)) return 1;
    timeLimitMs = int(limitMs);
    QZdDescription d;
    d.name = "actionsvr";
    d.pidFile = "actionsvr.pid";
    d.logFile = "actionsvr.log";
    d.signals = {SIGCHLD};
    // The engine opens a connection for every line, and a burst of traps is
    // a burst of lines: room for a round of accepts and more, so a burst
    // waits in the queues, where it is shared out fairly, rather than being
    // refused at the door.
    d.caps.maxConnections = 4096;
    // A line in the long form comes whole in its first message.
    d.caps.strangerInputCap = 2 * actionfields::kMaxLine;
    if (qzdInit(d) < 0) return 1;

    QZdListener l;
    l.unixPath = kSocket;
    l.mode = 0666;  // others may knock, to be refused and logged
    l.zrotFrames = true;
    l.framing = qzdFrameChannelMsg;
    l.onMessage = onRequest;
    l.onAccept = [](QZdConn* c) {
        const QZdPeer& who = qzdPeer(c);
        if (who.userKnown && who.uid == 0) return true;
        qzdLog("request from %s refused: only root's are served", who.describe().c_str());
        return false;
    };
    if (qzdListen(l) < 0) return qzdFail(std::string("cannot listen on ") + kSocket);
    qzdOnSignal(SIGCHLD, reap);
    qzdEvery(kReportIntervalMs, reportRefusals);
    return qzdRun();
}
