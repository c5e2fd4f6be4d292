// Slow work of the rule nodes in child processes, results back in lane order.
#include "offloopwork.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "aotlog.h"

namespace offloop {
namespace {

// What a child writes: well under PIPE_BUF, so children never interleave.
struct Record {
    uint64_t id;
    int32_t result;
    int32_t pad;
};

struct Job {
    uint64_t id = 0;
    std::string lane, what;
    int deadlineMs = 0;
    std::function<int()> work;
    std::function<void(int, End)> done;
    pid_t pid = -1;
    // What the child logs, given to the daemon's log when its result is.
    int logFd = -1;
    long deadline = 0;
    bool ended = false;
    int result = 0;
    End how = End::failed;
};

struct State {
    bool on = false;
    bool child = false;
    Settings settings;
    int readFd = -1, writeFd = -1;
    uint64_t nextId = 1;
    std::map<uint64_t, std::unique_ptr<Job>> jobs;
    std::map<std::string, std::deque<Job*>> lanes;
    std::deque<Job*> waiting;
    std::map<pid_t, Job*> running;
    // Children killed or done whose exit is not collected yet.
    std::vector<pid_t> zombies;
    std::string lane;
    // While a continuation runs, the work it hands in to its own lane goes
    // where the finished work stood, ahead of later events' work.
    const std::string* delivering = nullptr;
    size_t insertAt = 0;
};

State& state() {
    static State* s = new State;
    return *s;
}

long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

[[noreturn]] void runChild(State& s, Job& job, pid_t parent) {
    s.child = true;
    // The child holds the daemon's sockets: it ends with the daemon, however
    // that ends, so a daemon started again finds them free.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    // The daemon's handlers write to its own loop's pipes: the child ends by
    // the default actions instead.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close(s.readFd);
    // The child's lines go to the loop with its result: they are logged in
    // the order of the results, and the log's files are turned by the daemon
    // alone.
    if (job.logFd >= 0 && dup2(job.logFd, STDOUT_FILENO) == STDOUT_FILENO) AotLog.open(nullptr, nullptr, 1 << 30);
    Record r{job.id, 0, 0};
    r.result = int32_t(job.work());
    std::cout.flush();
    for (;;) {
        ssize_t n = write(s.writeFd, &r, sizeof r);
        if (n == ssize_t(sizeof r)) break;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{s.writeFd, POLLOUT, 0};
            poll(&p, 1, 1000);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        _exit(2);
    }
    _exit(0);
}

// What one job's lines may take of the daemon; the rest is counted.
constexpr off_t kLogMax = 64 * 1024;

// What the child logged, into the daemon's log as it stands.
void passOnLog(Job& job) {
    if (job.logFd < 0) return;
    std::string text;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; at < kLogMax && (n = pread(job.logFd, buf, size_t(std::min<off_t>(sizeof buf, kLogMax - at)), at)) > 0;
         at += n)
        text.append(buf, size_t(n));
    struct stat st {};
    const off_t total = fstat(job.logFd, &st) == 0 ? st.st_size : at;
    close(job.logFd);
    job.logFd = -1;
    if (!text.empty()) {
        if (text.back() != '\n') text += '\n';
        AotLog.stream("") << text << std::flush;
    }
    if (total > at)
        AOT_ERROR << job.what << " logged " << (total - at) << " bytes more, left out" << std::endl;
}

void start(State& s, Job& job) {
    job.deadline = nowMs() + job.deadlineMs;
    job.logFd = memfd_create("zrcorr-work-log", MFD_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) runChild(s, job, parent);
    if (pid < 0) {
        AOT_ERROR << "could not start a process for " << job.what << ": " << std::strerror(errno) << std::endl;
        job.ended = true;
        job.how = End::failed;
        return;
    }
    job.pid = pid;
    s.running[pid] = &job;
}

void startWaiting(State& s) {
    while (!s.waiting.empty() && int(s.running.size()) < s.settings.running) {
        Job* j = s.waiting.front();
        s.waiting.pop_front();
        start(s, *j);
    }
}

void finish(State& s, Job& job, End how, int result) {
    job.ended = true;
    job.how = how;
    job.result = result;
    s.running.erase(job.pid);
}

void readRecords(State& s) {
    Record r{};
    for (;;) {
        ssize_t n = read(s.readFd, &r, sizeof r);
        if (n == ssize_t(sizeof r)) {
            auto it = s.jobs.find(r.id);
            if (it != s.jobs.end() && !it->second->ended) {
                finish(s, *it->second, End::finished, r.result);
                s.zombies.push_back(it->second->pid);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

void reap(State& s) {
    for (size_t i = 0; i < s.zombies.size();) {
        int status = 0;
        const pid_t r = waitpid(s.zombies[i], &status, WNOHANG);
        if (r == s.zombies[i] || (r < 0 && errno == ECHILD)) {
            s.zombies[i] = s.zombies.back();
            s.zombies.pop_back();
        } else {
            ++i;
        }
    }
}

// Children that ended without a result, and those past their deadline.
void checkRunning(State& s) {
    std::vector<Job*> gone;
    for (auto& [pid, job] : s.running) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) gone.push_back(job);
    }
    // A child that wrote and ended at once: its result is in the pipe.
    if (!gone.empty()) readRecords(s);
    for (Job* job : gone) {
        if (job->ended) continue;
        AOT_ERROR << job->what << " ended without a result" << std::endl;
        finish(s, *job, End::failed, 0);
    }
    const long now = nowMs();
    std::vector<Job*> late;
    for (auto& [pid, job] : s.running)
        if (now >= job->deadline) late.push_back(job);
    for (Job* job : late) {
        kill(job->pid, SIGKILL);
        AOT_ERROR << job->what << " did not end within " << job->deadlineMs << " ms; its process was killed"
                  << std::endl;
        s.zombies.push_back(job->pid);
        finish(s, *job, End::timedOut, 0);
    }
}

size_t deliver(State& s) {
    size_t count = 0;
    for (auto lane = s.lanes.begin(); lane != s.lanes.end();) {
        std::deque<Job*>& q = lane->second;
        while (!q.empty() && q.front()->ended) {
            Job* job = q.front();
            q.pop_front();
            std::unique_ptr<Job> owned = std::move(s.jobs[job->id]);
            s.jobs.erase(job->id);
            passOnLog(*owned);
            s.delivering = &lane->first;
            s.insertAt = 0;
            Lane within(lane->first);
            owned->done(owned->result, owned->how);
            s.delivering = nullptr;
            ++count;
        }
        lane = q.empty() ? s.lanes.erase(lane) : std::next(lane);
    }
    return count;
}

Job* enqueue(State& s, const std::string& what, int deadlineMs, std::function<void(int, End)> done) {
    auto job = std::make_unique<Job>();
    job->id = s.nextId++;
    job->lane = s.lane;
    job->what = what;
    job->deadlineMs = deadlineMs > 0 ? deadlineMs : 1;
    job->done = std::move(done);
    Job* j = job.get();
    s.jobs[j->id] = std::move(job);
    std::deque<Job*>& q = s.lanes[j->lane];
    if (s.delivering && *s.delivering == j->lane)
        q.insert(q.begin() + long(std::min(s.insertAt++, q.size())), j);
    else
        q.push_back(j);
    return j;
}

}  // namespace

void enable(const Settings& settings) {
    State& s = state();
    s.settings = settings;
    if (s.settings.running < 1) s.settings.running = 1;
    if (s.on) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        AOT_ERROR << "no pipe for work off the loop (" << std::strerror(errno) << "); nodes work in place" << std::endl;
        return;
    }
    s.readFd = fds[0];
    s.writeFd = fds[1];
    s.on = true;
}

void disable() {
    State& s = state();
    if (!s.on) return;
    for (auto& [pid, job] : s.running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (pid_t pid : s.zombies) waitpid(pid, nullptr, 0);
    for (auto& [id, job] : s.jobs) passOnLog(*job);
    s.running.clear();
    s.zombies.clear();
    s.waiting.clear();
    s.lanes.clear();
    s.jobs.clear();
    close(s.readFd);
    close(s.writeFd);
    s.readFd = s.writeFd = -1;
    s.on = false;
}

bool enabled() { return state().on && !state().child; }
bool inChild() { return state().child; }

Lane::Lane(const std::string& name) : saved_(state().lane) { state().lane = name; }
Lane::~Lane() { state().lane = saved_; }

bool submit(const std::string& what, int deadlineMs, std::function<int()> work,
            std::function<void(int result, End how)> done) {
    State& s = state();
    if (!enabled()) return false;
    if (int(s.running.size()) >= s.settings.running && s.waiting.size() >= s.settings.waiting) {
        AOT_ERROR << what << " refused: " << s.running.size() << " running and " << s.waiting.size()
                  << " waiting already" << std::endl;
        return false;
    }
    Job* j = enqueue(s, what, deadlineMs, std::move(done));
    j->work = std::move(work);
    s.waiting.push_back(j);
    startWaiting(s);
    return true;
}

bool afterLane(std::function<void()> f) {
    State& s = state();
    if (!enabled()) return false;
    Job* j = enqueue(s, "", 0, [f](int, End) { f(); });
    j->ended = true;
    j->how = End::finished;
    return true;
}

int notifyFd() { return enabled() ? state().readFd : -1; }

size_t collect() {
    State& s = state();
    if (!enabled()) return 0;
    size_t count = 0;
    for (;;) {
        readRecords(s);
        checkRunning(s);
        reap(s);
        startWaiting(s);
        const size_t n = deliver(s);
        if (n == 0) break;
        count += n;
    }
    return count;
}

size_t runningCount() { return state().running.size(); }
size_t waitingCount() { return state().waiting.size(); }

}  // namespace offloop
