/*
 * Plants links, FIFOs, files and directories as an unprivileged member of a group, where a program
 * running as root will meet them, and checks afterwards what became of them. plantableDirectory
 * comes first, since it makes the group, the directory's mode and the root-only file the links
 * point to. The planting is done in child processes that change to the planter's ids, so the test
 * itself keeps its own. Replanters does the same from several processes at once, steered and
 * counted through pipes.
 */
#include "planted.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qztest.h"

namespace qztest {

const char kRootOnly[] = "/tmp/planted-root-only";
// Both texts are trap-log lines (time, category, date, then the host at its
// column), of the hosts "rootonly" and "planted": a reader of the trap log
// asked for them would give them out.
const char kRootOnlyText[] = "1766000000  1 Thu Jan 01 00:00:00 2026 rootonly a Root-only line\n";
const char kNowhere[] = "/tmp/planted-nowhere";

std::string plantedText() { return "1766000000  1 Thu Jan 01 00:00:00 2026 planted a Planted line\n"; }

const std::vector<PlantedThing>& plantedThings() {
    static const std::vector<PlantedThing> things = {
        {"a link to a root-only file", S_IFLNK, [](const std::string& p) { return symlink(kRootOnly, p.c_str()); }},
        {"a link to an absent path", S_IFLNK, [](const std::string& p) { return symlink(kNowhere, p.c_str()); }},
        {"a FIFO", S_IFIFO, [](const std::string& p) { return mkfifo(p.c_str(), 0666); }},
        {"a file of its own", S_IFREG,
         [](const std::string& p) {
             // O_EXCL fails on a taken name, as symlink, mkfifo and mkdir do by themselves, so
             // nothing is written through a thing already there.
             int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
             const std::string text = plantedText();
             if (fd < 0) return 1;
             // The mode given to open is cut by the umask (022 would leave 0644); fchmod sets 0666
             // in full.
             bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fchmod(fd, 0666) == 0;
             return close(fd) == 0 && ok ? 0 : 1;
         }},
        {"a directory", S_IFDIR, [](const std::string& p) { return mkdir(p.c_str(), 0777); }},
    };
    return things;
}

bool plantableDirectory(const std::string& dir) {
    unlink(kNowhere);
    writeFile(kRootOnly, kRootOnlyText, 0600);
    if (chmod(kRootOnly, 0600) != 0) return false;
    // The result is not needed: a directory that is already there gets its owner and mode from the
    // calls below.
    mkdir(dir.c_str(), 0755);
    return overlayGroup("qz", kPlantingGroup) && chown(dir.c_str(), 0, kPlantingGroup) == 0 &&
           chmod(dir.c_str(), 01775) == 0;
}

// The result passes through a child's exit status, which keeps eight bits: a plant that returns -1
// arrives as 255. 10 means the ids could not be changed.
int plantAsMember(const PlantedThing& c, const std::string& path) {
    return asMemberOf(kPlantingGroup, [&] { return c.plant(path); });
}

// The loop is a grandchild: the child that took the planter's ids forks it, sends its pid through
// the pipe and exits. A pid does not fit in an exit status, hence the pipe. As the loop is no
// child of the test, the test can kill it but not wait for it with waitpid.
pid_t loopAsMember(const std::function<void()>& step) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const int started = asMemberOf(kPlantingGroup, [&] {
        const pid_t loop = fork();
        if (loop < 0) return 1;
        if (loop == 0) {
            close(pipefd[0]);
            close(pipefd[1]);
            for (;;) step();
        }
        return write(pipefd[1], &loop, sizeof loop) == sizeof loop ? 0 : 1;
    });
    pid_t loop = -1;
    if (started != 0 || read(pipefd[0], &loop, sizeof loop) != sizeof loop) loop = -1;
    close(pipefd[0]);
    close(pipefd[1]);
    return loop;
}

mode_t typeAt(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::string readRegular(const std::string& path) { return typeAt(path) == S_IFREG ? readFile(path) : ""; }

bool linkTargetsUntouched() { return readFile(kRootOnly) == kRootOnlyText && typeAt(kNowhere) == 0; }

std::string movedAside(const std::string& path) { return path + ".planted-by-" + std::to_string(kPlanter); }

// For two pids each of the two users gets 1 + 2 * 3 = 7 names, 14 in all, such as
// path.planted-by-0.123.1. A name that already exists makes the whole call fail.
int blockAsideNames(const std::string& path, const std::vector<pid_t>& pids) {
    std::vector<std::string> names;
    for (uid_t uid : {kPlanter, uid_t(0)}) {
        const std::string base = path + ".planted-by-" + std::to_string(uid);
        names.push_back(base);
        for (pid_t pid : pids)
            for (int n = 1; n <= 3; ++n) names.push_back(base + "." + std::to_string(pid) + "." + std::to_string(n));
    }
    return asMemberOf(kPlantingGroup, [&] {
        for (const std::string& n : names) {
            if (mkdir(n.c_str(), 0777) != 0) return 1;
            int fd = open((n + "/inside").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd < 0) return 1;
            close(fd);
        }
        return 0;
    });
}

namespace {

// Puts kind's thing at path when the name is free; true when it did.
bool plantOnce(int kind, const std::string& path) {
    // Each call fails on a taken name, so the look and the planting are one step and nothing can
    // slip in between.
    switch (kind % 3) {
    case 0: return symlink(kRootOnly, path.c_str()) == 0;
    case 1: return mkfifo(path.c_str(), 0666) == 0;
    default: return mkdir(path.c_str(), 0777) == 0;
    }
}

}  // namespace

Replanters::Replanters(const std::string& path, int loops, long bound) {
    int stop[2], counts[2];
    // Close-on-exec keeps programs started later from holding the write end, which would hide the
    // close that stops the loops.
    if (pipe2(stop, O_CLOEXEC) != 0) return;
    if (pipe2(counts, O_CLOEXEC) != 0) {
        close(stop[0]);
        close(stop[1]);
        return;
    }
    fflush(nullptr);
    int planted[2];
    if (pipe2(planted, O_CLOEXEC) != 0) return;
    for (int k = 0; k < loops; ++k) {
        pid_t pid = fork();
        if (pid < 0) break;
        if (pid == 0) {
            // A loop that kept this write end would never see the pipe hang up, neither for itself
            // nor for the other loops.
            close(stop[1]);
            close(counts[0]);
            close(planted[0]);
            const gid_t groups[] = {static_cast<gid_t>(kPlantingGroup)};
            // The user id goes last: without root's id the process could no longer change its
            // groups.
            if (setgroups(1, groups) != 0 || setresgid(kPlanter, kPlanter, kPlanter) != 0 ||
                setresuid(kPlanter, kPlanter, kPlanter) != 0)
                _exit(10);
            long n = 0;
            if (write(planted[1], "s", 1) != 1) _exit(11);
            close(planted[1]);
            while (n < bound) {
                // The test closed its end (or ended): stop.
                struct pollfd p = {stop[0], POLLIN, 0};
                // Nothing is ever written to this pipe, so an event here is the hangup.
                if (poll(&p, 1, 0) > 0) break;
                // A taken name is tried again at once and not counted; n grows only with things
                // really planted.
                if (!plantOnce(k, path)) continue;
                ++n;
            }
            (void)!write(counts[1], &n, sizeof n);
            _exit(0);
        }
        loops_.push_back(pid);
    }
    close(stop[0]);
    close(counts[1]);
    // With the test's own copy closed, a loop that dies before its byte ends the read below
    // instead of leaving it waiting.
    close(planted[1]);
    stop_ = stop[1];
    counts_ = counts[0];
    // Each loop says it runs as the planter before its first try.
    size_t running = 0;
    char c;
    while (running < loops_.size() && read(planted[0], &c, 1) == 1) ++running;
    // A failed fork makes loops_ shorter than asked, and a loop that could not change its ids
    // leaves running short: 3 started and 2 heard from is false.
    ok_ = loops_.size() == size_t(loops) && running == loops_.size();
    close(planted[0]);
}

// Closing the write end stops the loops. The counts arrive in any order, which does not matter for
// a sum, so a count read here need not be that of pid. A second call, such as the destructor's,
// finds no loops and returns 0.
long Replanters::stop() {
    long all = 0;
    if (stop_ >= 0) close(stop_);
    stop_ = -1;
    for (pid_t pid : loops_) {
        long n = 0;
        if (read(counts_, &n, sizeof n) == ssize_t(sizeof n)) all += n;
        waitpid(pid, nullptr, 0);
    }
    loops_.clear();
    if (counts_ >= 0) close(counts_);
    counts_ = -1;
    return all;
}

Replanters::~Replanters() { stop(); }

}  // namespace qztest
