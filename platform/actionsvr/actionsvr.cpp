// actionsvr: the action server. Root's processes (the correlation daemon's
// action nodes) send it action lines on /usr/QZ/sockets/actionsvr.socket;
// it runs the program each names, directly and never through a shell, with
// the event's fields in its environment. Anyone else is refused and logged,
// and no TCP door is served: no remote peer has commands run.
//
// A bounded number of programs run at once, the others wait in a bounded
// queue, and past it a line is refused. Each program runs in a process
// group of its own, killed whole past the time limit (60 s, or
// "ACTIONSVR_TIME_LIMIT_MS" milliseconds when that is set). Their output goes to
// /usr/QZ/log/actionsvr.log; the log names the program and how it ended,
// never its arguments (they may hold communities).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "actionline.h"
#include "esemessage.h"
#include "qzdaemon.h"

namespace {

const char kSocket[] = "/usr/QZ/sockets/actionsvr.socket";
constexpr int kRequest = 5004;
constexpr size_t kMaxRunning = 8;
constexpr size_t kMaxQueued = 64;
int timeLimitMs = 60000;

struct Job {
    std::string program;
    std::vector<std::string> words;
    std::vector<std::string> env;
};

struct Running {
    std::string program;
    QZdTimerId timer;
};

std::deque<Job> queued;
std::map<pid_t, Running> running;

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
    qzdLog("%s started (pid %d)", job.program.c_str(), int(pid));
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
    while (running.size() < kMaxRunning && !queued.empty()) {
        Job j = queued.front();
        queued.pop_front();
        start(j);
    }
}

void run(const std::string& line) {
    ActionRequest r = parseActionLine(line);
    if (!r.error.empty()) {
        qzdLog("action line refused: %s", r.error.c_str());
        return;
    }
    Job j{findProgram(r.words[0]), r.words, r.env};
    if (j.program.empty()) {
        qzdLog("action line refused: no program %s in /usr/QZ/bin, /usr/bin or /bin", r.words[0].c_str());
        return;
    }
    if (running.size() < kMaxRunning) {
        start(j);
    } else if (queued.size() < kMaxQueued) {
        queued.push_back(j);
        qzdLog("%s waits: %zu programs run", j.program.c_str(), running.size());
    } else {
        qzdLog("%s refused: %zu programs run and %zu wait", j.program.c_str(), running.size(), queued.size());
    }
}

void onRequest(QZdConn* c, const char* msg, size_t len) {
    _ESEMsg m;
    if (m.decode(msg, len) != 0) {
        qzdLog("%s sent bytes that are no message; closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    int one = 0;
    char* line = nullptr;
    if (m.id() != kRequest || m.getFirstIntParameter(&one) != 0 || m.getNextStringParameter(&line) != 0 || !line) {
        qzdLog("%s sent a request that is no action line", qzdPeer(c).describe().c_str());
        return;
    }
    run(line);
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: actionsvr (no arguments; qzstart actionsvr starts it)\n", stderr);
        return 1;
    }
    if (const char* e = getenv("ACTIONSVR_TIME_LIMIT_MS")) {
        char* end = nullptr;
        long v = strtol(e, &end, 10);
        if (end == e || *end || v <= 0 || v > 86400000L) {
            std::fprintf(stderr, "actionsvr: ACTIONSVR_TIME_LIMIT_MS must be 1 to 86400000, not \"%s\"\n", e);
            return 1;
        }
        timeLimitMs = int(v);
    }
    QZdDescription d;
    d.name = "actionsvr";
    d.pidFile = "actionsvr.pid";
    d.logFile = "actionsvr.log";
    d.signals = {SIGCHLD};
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
    return qzdRun();
}
