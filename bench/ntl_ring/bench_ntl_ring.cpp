// The trace call on the writer's path, ntl_write, now that the ring's lock
// is a word of the library's own, which holds no address a member of the
// facility could set: does it cost anything while nobody keeps the lock?
//
// The anchor is the same library as it was before: libnettrace's sources
// built with glibc's robust, process-shared mutex as the ring's lock, with
// the same bounded wait (bench_nettrace_robust_mutex). The program loads
// both (neither is linked in, so each keeps its own state) and, in rounds
// taking turns, writes 100-byte log records through each: from one process,
// and from eight processes at once. Each round counts, for each side, the
// records its ntl_write gave up (said were not written), a figure of its
// own: nobody else holds the lock in these rounds, so ours giving up more
// than the anchor in the same rounds fails the run, and so does a ring whose
// write counter (one block a record) did not grow by the records said
// written. The writers are root's,
// as the station's daemons are: their records go into root's own ring of the
// port. A last figure is ours alone: one writer while another process of
// root's keeps the lock for ever, asleep.
//
// It re-runs itself inside tools/qz-isolate (private mount and IPC
// namespaces), sets the facility up with one log port of 512 KB for
// subsystem 84 and no reader, so the ring overflows all the time as in
// bench_ntl. The run fails unless the ring then holds whole records as
// written.
#include "../figures.h"
#include "../ntl_records.h"
#include "../reexec_isolated.h"
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ntl.h"
#include "ntl_private.h"

namespace {

constexpr int kSS = 84;
const std::string kPayload(100, 'p');

// The calls of one build of the library.
struct Library {
    const char* path = nullptr;
    void* handle = nullptr;
    decltype(&ntl_write) write = nullptr;
    decltype(&ntl_init) init = nullptr;
    decltype(&ntl_create) create = nullptr;
    decltype(&ntl_bind) bind = nullptr;
    decltype(&ntl_control) control = nullptr;
    decltype(&ntl_attach) attach = nullptr;
    decltype(&ntl_read) read = nullptr;
    decltype(&ntl_detach) detach = nullptr;
    decltype(&get_tbl_addr) table = nullptr;

    bool load(const char* file) {
        path = file;
        handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            return fn != nullptr;
        };
        return get(write, "ntl_write") && get(init, "ntl_init") && get(create, "ntl_create") &&
               get(bind, "ntl_bind") && get(control, "ntl_control") && get(attach, "ntl_attach") &&
               get(read, "ntl_read") && get(detach, "ntl_detach") && get(table, "get_tbl_addr");
    }
};

Library g_ours, g_anchor;
const Library* g_writing = nullptr;  // the library the writers of a round call
seg_hdr_type* g_ring = nullptr;      // root's own ring of the port, for its write counter
int g_shmid = -1;
// The records the writers of a round were told were not written, counted
// across the round's processes.
long* g_givenUp = nullptr;

bool setUpFacility(const Library& lib) {
    err_num st = 0;
    if (lib.init(nullptr, &st) != 0) return false;
    tl_create_type cf{};
    cf.trace_log_bit = 1;
    int port = -1;
    if (lib.create(cf, 512, &port, &st) != 0) return false;
    tl_bind_type bf{};
    if (lib.bind(port, kSS, bf, &st) != 0) return false;
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    set_of_32 all = 0xF;
    if (lib.control(kSS, nullptr, enable, nullptr, ctl, -1, &st) != 0 ||
        lib.control(kSS, nullptr, set_class, &all, ctl, -1, &st) != 0)
        return false;
    // Root's own ring of the port, as root's record names it.
    auto ownRingOf = reinterpret_cast<int (*)(int)>(dlsym(lib.handle, "_ZN3ntl9ownRingOfEi"));
    if (!ownRingOf) return false;
    g_shmid = ownRingOf(port);
    if (g_shmid < 0) return false;
    void* counter = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (counter == MAP_FAILED) return false;
    g_givenUp = static_cast<long*>(counter);
    void* seg = shmat(g_shmid, nullptr, SHM_RDONLY);
    if (seg == reinterpret_cast<void*>(-1)) return false;
    g_ring = static_cast<seg_hdr_type*>(seg);
    // A 100-byte record and its header fill one block.
    return NTL_MSG_HDR_SIZE + static_cast<int>(kPayload.size()) <= g_ring->block_size - NTL_BLOCK_HDR_SIZE;
}

void writeOne() {
    static ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    vector_buf_type bufs[2] = {{kPayload.data(), static_cast<int>(kPayload.size())}, {nullptr, 0}};
    if (g_writing->write(kSS, 0, error_bit, &info, f, bufs) != 0) __atomic_fetch_add(g_givenUp, 1L, __ATOMIC_RELAXED);
}

struct Round {
    double rate;    // records a second, wall-clock time, all processes
    long lost;      // records ntl_write said it gave up
    long mismatch;  // records said written that the ring's counter does not show
};

// perProcess records through lib, in this process or in nprocs processes at once.
Round run(const Library& lib, int nprocs, int perProcess) {
    g_writing = &lib;
    writeOne();  // this process's attachments made before the clock starts
    __atomic_store_n(g_givenUp, 0L, __ATOMIC_RELAXED);
    const int before = __atomic_load_n(&g_ring->next_write, __ATOMIC_ACQUIRE);
    auto t0 = std::chrono::steady_clock::now();
    if (nprocs == 1) {
        for (int k = 0; k < perProcess; ++k) writeOne();
    } else {
        ntlbench::inProcesses(writeOne, nprocs, perProcess);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int after = __atomic_load_n(&g_ring->next_write, __ATOMIC_ACQUIRE);
    const long calls = static_cast<long>(nprocs) * perProcess;
    const long lost = __atomic_load_n(g_givenUp, __ATOMIC_RELAXED);
    return {calls / s, lost, calls - lost - (static_cast<long>(after) - before)};
}

// A process that takes the ring's lock and keeps it until it is killed.
pid_t startHolder() {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        void* seg = shmat(g_shmid, nullptr, 0);
        if (seg == reinterpret_cast<void*>(-1)) _exit(1);
        auto* sync = reinterpret_cast<ntl::RingSync*>(static_cast<char*>(seg) + ntl::kRingSyncOffset);
        auto* pair = reinterpret_cast<uint64_t*>(&sync->lock);
        for (uint64_t free_ = 0; !__atomic_compare_exchange_n(pair, &free_, static_cast<uint64_t>(getpid()), false,
                                                                __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
             free_ = 0) {
        }
        if (write(ready[1], "l", 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    bool held = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!held) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

bool summary() {
    constexpr int kRounds = 15;
    const int scale = qzbench::quick() ? 20 : 1;
    printf("\n100-byte log records through ntl_write, medians of at most %d rounds taking turns:\n", kRounds);
    const struct {
        const char* what;
        int nprocs;
        int perProcess;
    } rows[] = {{"one writer", 1, 400000 / scale}, {"8 writer processes at once", 8, 100000 / scale}};
    bool ok = true;
    for (const auto& r : rows) {
        qzbench::Figure theirs, ours, theirsLost, oursLost;
        qzbench::inTurns(kRounds, {[&] {
                                       Round a = run(g_anchor, r.nprocs, r.perProcess);
                                       theirs.add(a.rate);
                                       theirsLost.add(static_cast<double>(a.lost));
                                       if (a.mismatch != 0) {
                                           fprintf(stderr, "bench_ntl_ring: the anchor's ring misses %ld records it said it wrote\n", a.mismatch);
                                           ok = false;
                                       }
                                   },
                                   [&] {
                                       Round o = run(g_ours, r.nprocs, r.perProcess);
                                       ours.add(o.rate);
                                       oursLost.add(static_cast<double>(o.lost));
                                       if (o.mismatch != 0) {
                                           fprintf(stderr, "bench_ntl_ring: our ring misses %ld records it said it wrote\n", o.mismatch);
                                           ok = false;
                                       }
                                   }});
        const qzbench::Figure ratio = ours.over(theirs);
        printf("%s:\n", r.what);
        printf("anchor  robust mutex:          %s\n", theirs.text("%10.0f", " records/s").c_str());
        printf("ours    lock word:             %s\n", ours.text("%10.0f", " records/s").c_str());
        const double theirsMost = *std::max_element(theirsLost.values().begin(), theirsLost.values().end());
        const double oursMost = *std::max_element(oursLost.values().begin(), oursLost.values().end());
        printf("records given up a round, nobody else holding the lock: anchor %.0f (most %.0f), ours %.0f (most %.0f) of %ld\n",
               theirsLost.median(), theirsMost, oursLost.median(), oursMost, static_cast<long>(r.nprocs) * r.perProcess);
        qzbench::warnIfUntrusted("lock word / robust mutex", ratio);
        qzbench::goalLine({(std::string("ntl_write, lock word / robust mutex, ") + r.what).c_str(), " records/s",
                           "%.0f", false, 0.9},
                          theirs, ours, ratio);
        qzbench::figurePairLine((std::string("ntl_write, records given up a round, ") + r.what).c_str(), " records",
                                "%.0f", theirsLost, oursLost);
        // Nobody else holds the lock: what a loaded machine makes the anchor
        // give up is the machine's, not a fault; ours may give up no more
        // than the anchor in the same rounds.
        double theirsAll = 0, oursAll = 0;
        for (double v : theirsLost.values()) theirsAll += v;
        for (double v : oursLost.values()) oursAll += v;
        if (oursAll > theirsAll) {
            fprintf(stderr,
                    "bench_ntl_ring: %s: ours gave up %.0f records with nobody holding the lock, the anchor %.0f in "
                    "the same rounds\n",
                    r.what, oursAll, theirsAll);
            ok = false;
        }
    }

    // Another process of root's keeps the lock, asleep: every record is
    // given up, none waits long.
    qzbench::Figure held;
    pid_t holder = startHolder();
    if (holder < 0) {
        fprintf(stderr, "bench_ntl_ring: no process could take the ring's lock\n");
        return false;
    }
    for (qzbench::Rounds rounds(kRounds); rounds.next();) {
        Round h = run(g_ours, 1, 40000 / scale);
        held.add(h.rate);
        if (h.lost != 40000 / scale) {
            fprintf(stderr, "bench_ntl_ring: %ld of %d records reached a ring another process holds\n",
                    40000 / scale - h.lost, 40000 / scale);
            ok = false;
        }
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    printf("one writer, the lock kept by another process: %s\n", held.text("%10.0f", " records/s given up").c_str());
    qzbench::figureAloneLine("ntl_write, one writer, the ring's lock kept by another process", " records/s",
                             "%.0f", held,
                             "a robust mutex's writer, as its users write one, waits for the process holding it, "
                             "so it gives no record up to set beside ours; the row's check is that every record "
                             "is given up");
    if (!ntlbench::ringHoldsWholeRecords(g_ours.attach, g_ours.read, g_ours.detach, kSS, kPayload)) {
        fprintf(stderr, "bench_ntl_ring: the ring does not hold the records as written\n");
        return false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!g_ours.load(QZ_NTL_LIB) || !g_anchor.load(QZ_NTL_ROBUST_MUTEX_LIB)) {
        fprintf(stderr, "bench_ntl_ring: cannot load the libraries: %s\n", dlerror());
        return 1;
    }
    if (!setUpFacility(g_ours)) {
        fprintf(stderr, "bench_ntl_ring: cannot set up the facility\n");
        return 1;
    }
    return summary() ? 0 : 1;
}
