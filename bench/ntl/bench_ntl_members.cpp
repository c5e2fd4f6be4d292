// Root's log records while members of the facility's group flood it: does
// any member decide how many of root's records reach the log?
//
// The program re-runs itself inside tools/qz-isolate (private mount and IPC
// namespaces, the freshly built programs in /usr/QZ/bin) with the group
// "qz" in its /etc/group. There root starts the facility as the station
// does (tracectl -st: the log port of the size it asks, 8 KB), gives
// subsystem 84 every class and starts the station's log reader, ntl_reader,
// on the port, writing every line to one file. In each round root's four writer
// processes log 6,000 lines each at 2,000 lines a second (8,000 a second in
// all, paced by the clock). The anchor is root alone; ours is the same
// round while eight processes of a member (uid 65534 in "qz") log without
// pause. Each round's figure is root's records dropped: the counts of the
// reader's drop notes on root's lines, and the lines root's writers were
// told were not written. Root's lines read and root's records dropped must
// add up to every line root logged, or the run fails; so does a round with
// members in which the members' lines never reached the log. The goal:
// none of root's records dropped that root alone would not drop (ours at
// most the anchor's median, plus the anchor's spread across its rounds).
#include "../figures.h"
#include "../reexec_isolated.h"
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ntl.h"
#include "qztest.h"
#include "qztl.h"

namespace {

constexpr gid_t kQzGid = 4242;
constexpr uid_t kNobody = 65534;
constexpr int kRootWriters = 4, kMembers = 8;
const char kBase[] = "/usr/QZ/log/bench";
const char kLog[] = "/usr/QZ/log/bench.LOG00";

int g_slot = -1;
long* g_notWritten = nullptr;  // root's lines QZuLogS said it did not log, across the writers

// The station's facility, as make run starts it (tracectl -st: the log port
// at the size it asks, every subsystem bound to it), with subsystem 84 taking
// every class; its reader is then replaced by one that never switches files,
// so that every line of a round stays in one file to be counted.
bool readerRuns(bool wanted) {
    for (int k = 0; k < 2000; ++k) {
        if ((ntl_reader_runs(g_slot) == 1) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool setUpFacility() {
    mkdir("/usr/QZ/log", 0755);
    if (system("/usr/QZ/bin/tracectl -st >/dev/null") != 0) {
        fprintf(stderr, "bench_ntl_members: tracectl -st failed\n");
        return false;
    }
    err_num st = 0;
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    tl_status_type* status = new tl_status_type();
    const bool found = ntl_control(NTL_QZEXTERNAL, nullptr, get_status, status, ctl, -1, &st) == 0 &&
                       status->port_ct == 1;
    if (found) g_slot = status->tl_port_status[0].port_num;
    if (found) printf("the station's log port: %d bytes\n", status->tl_port_status[0].buf_size);
    delete status;
    if (!found) {
        fprintf(stderr, "bench_ntl_members: no log port after tracectl -st (0x%x)\n", static_cast<unsigned>(st));
        return false;
    }
    set_of_32 mask = 8u | 7u;
    if (ntl_control(NTL_QZEXTERNAL, nullptr, set_class, &mask, ctl, -1, &st) != 0) return false;
    if (ntl_kill_daemon(1, &st) != 0 || !readerRuns(false)) {
        fprintf(stderr, "bench_ntl_members: tracectl's reader did not end\n");
        return false;
    }
    tl_reader_type rf{};
    rf.trace_log_bit = 1;
    rf.force_write_bit = 1;
    if (ntl_start_reader(nullptr, NTL_QZEXTERNAL, rf, kBase, 0, &st) != 0) {
        fprintf(stderr, "bench_ntl_members: the reader did not start (0x%x)\n", static_cast<unsigned>(st));
        return false;
    }
    if (readerRuns(true)) return true;
    fprintf(stderr, "bench_ntl_members: the reader never came to its port\n");
    return false;
}

// Root's writer w: its lines at 2,000 a second by the clock.
void rootWriter(int w, int lines) {
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int k = 0; k < lines; ++k) {
        if (QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "root line w%d n%d", w, k) != 1)
            __atomic_fetch_add(g_notWritten, 1L, __ATOMIC_RELAXED);
        next.tv_nsec += 500 * 1000;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// A member's process that logs without pause until it is killed.
pid_t startMember() {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const gid_t groups[] = {kQzGid};
        if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
        QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "member flood %d", 0);
        if (write(ready[1], "r", 1) != 1) _exit(2);
        for (int k = 1;; ++k) QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "member flood %d", k);
    }
    close(ready[1]);
    char c = 0;
    const bool up = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!up) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// What the log holds from offset on: root's lines, the records the drop
// notes on them count, and the members' lines. A drop note stands on the
// line of the next record read from the ring that dropped.
struct Tally {
    long rootLines = 0, rootDropped = 0, memberLines = 0;
};
Tally tally(off_t from) {
    Tally t;
    const std::string text = qztest::readFile(kLog);
    size_t at = static_cast<size_t>(from) < text.size() ? static_cast<size_t>(from) : text.size();
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line not yet whole
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const bool root = line.find("root line w") != std::string::npos;
        if (root) ++t.rootLines;
        if (line.find("member flood") != std::string::npos) ++t.memberLines;
        const size_t note = line.find("*** ");
        if (root && note != std::string::npos) t.rootDropped += strtol(line.c_str() + note + 4, nullptr, 10);
    }
    return t;
}

off_t logSize() {
    struct stat st {};
    return stat(kLog, &st) == 0 ? st.st_size : 0;
}

// One round: root's dropped records, or -1 when the log's counts do not add
// up to what root logged (or the members never reached it).
double round(bool members, int perWriter) {
    const off_t from = logSize();
    std::vector<pid_t> flood;
    if (members)
        for (int k = 0; k < kMembers; ++k) {
            const pid_t m = startMember();
            if (m < 0) return -1;
            flood.push_back(m);
        }
    __atomic_store_n(g_notWritten, 0L, __ATOMIC_RELAXED);
    std::vector<pid_t> writers;
    for (int w = 0; w < kRootWriters; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            rootWriter(w, perWriter);
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) waitpid(pid, nullptr, 0);
    for (pid_t m : flood) kill(m, SIGKILL);
    for (pid_t m : flood) waitpid(m, nullptr, 0);
    const long logged = static_cast<long>(kRootWriters) * perWriter;
    const long notWritten = __atomic_load_n(g_notWritten, __ATOMIC_RELAXED);
    // The reader drains what is queued: wait until root's lines and drops
    // add up, or until the log stops growing for a while.
    Tally t = tally(from);
    off_t seen = logSize();
    for (int still = 0; t.rootLines + t.rootDropped < logged && still < 200; ++still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const off_t now = logSize();
        if (now != seen) still = 0;
        seen = now;
        t = tally(from);
    }
    // Lines given up by root's writers are counted dropped in the ring and
    // show in a later note; the last ones may have no later line of root's.
    const long accounted = t.rootLines + t.rootDropped;
    if (accounted != logged && accounted + notWritten < logged) {
        fprintf(stderr, "bench_ntl_members: %ld of root's %ld lines in the log, %ld noted dropped, %ld not written\n",
                t.rootLines, logged, t.rootDropped, notWritten);
        return -1;
    }
    if (accounted > logged) {
        fprintf(stderr, "bench_ntl_members: the log holds %ld of root's lines and drops, root logged %ld\n", accounted,
                logged);
        return -1;
    }
    if (members && t.memberLines == 0) {
        fprintf(stderr, "bench_ntl_members: the members' lines never reached the log\n");
        return -1;
    }
    return static_cast<double>(logged - t.rootLines);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!qztest::overlayGroup("qz", kQzGid)) {
        fprintf(stderr, "bench_ntl_members: cannot give the namespace the group qz\n");
        return 1;
    }
    void* counter = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (counter == MAP_FAILED) return 1;
    g_notWritten = static_cast<long*>(counter);
    if (!setUpFacility()) {
        fprintf(stderr, "bench_ntl_members: cannot set up the facility and its reader (are ntl_reader and tracectl built?)\n");
        return 1;
    }
    const int perWriter = qzbench::quick() ? 600 : 6000;
    constexpr int kRounds = 5;
    qzbench::Figure alone, flooded;
    bool ok = true;
    qzbench::inTurns(kRounds, {[&] {
                                   const double d = round(false, perWriter);
                                   if (d < 0) ok = false;
                                   alone.add(d < 0 ? 0 : d);
                               },
                               [&] {
                                   const double d = round(true, perWriter);
                                   if (d < 0) ok = false;
                                   flooded.add(d < 0 ? 0 : d);
                               }});
    const long total = static_cast<long>(kRootWriters) * perWriter;
    printf("\nroot's %d writers, %ld log lines a round at 8,000 a second, medians of at most %d rounds taking turns:\n",
           kRootWriters, total, kRounds);
    printf("anchor  root alone:                    %s\n", alone.text("%8.0f", " of root's records dropped").c_str());
    printf("ours    %d members logging without pause: %s\n", kMembers,
           flooded.text("%8.0f", " of root's records dropped").c_str());
    const double most = *std::max_element(alone.values().begin(), alone.values().end());
    const double least = *std::min_element(alone.values().begin(), alone.values().end());
    const double bound = alone.median() + (most - least);
    const bool met = flooded.median() <= bound;
    printf("goal | root's records dropped with %d members flooding, against root alone | anchor %s | ours %s | no "
           "ratio | spread %.0f%% and %.0f%% | at most the anchor's median and spread, %.0f | %s%s\n",
           kMembers, alone.text("%.0f", " records").c_str(), flooded.text("%.0f", " records").c_str(),
           alone.spread() * 100, flooded.spread() * 100, bound, met ? "met" : "goal not met",
           qzbench::quick() ? " (quick run: not a figure)" : "");
    err_num st = 0;
    tl_clean(&st);
    return ok ? 0 : 1;
}
