// Throughput of the trace and log facility against syslog(3).
//
// The program re-runs itself inside tools/qz-isolate (private mount and IPC
// namespaces, the freshly built programs in /usr/QZ/bin), so it never touches
// a real station's facility. There it sets the facility up with one log port
// of the station's size (8 KB, as tracectl -st asks; root's writers write
// into root's ring of 128 KB beside it) for subsystem 84 with every class
// wanted, and no reader: the ring overflows all the time, so the numbers
// include overwriting the oldest records. syslog(3) goes to a datagram socket at /dev/log (a private tmpfs
// on /dev) that a sink thread drains. The closing lines give, for one writer
// process and for four at once, the anchor (syslog), our figure and the
// ratio: medians of rounds in which the two take turns, with their spread.
// Before the facility is set up, the cost of a trace call that finds no
// facility (the daemons' case between stations' starts) is measured too: a
// read of memory, no system call.
// Each side's records given up are a figure of their own: those ntl_write
// said it did not write, and syslog's messages the sink never received.
// Nobody holds the ring's lock in these rounds, so a round that gives any
// up fails the run, as does a round whose ring's write counter (one block a
// record) did not move by the records ntl_write said it wrote, and a ring
// that does not then hold whole records as written.
#include "../figures.h"
#include "../ntl_records.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ntl.h"
#include "ntl_private.h"
#include "qztl.h"

namespace {

constexpr int kSS = 84;
const std::string kPayload(100, 'p');

// The ring the benchmark's records go into (root's own ring of the port:
// the writers are root's, as the station's daemons are), for its write
// counter.
const seg_hdr_type* g_ring = nullptr;

bool setUpFacility() {
    err_num st = 0;
    if (ntl_init(nullptr, &st) != 0) return false;
    tl_create_type cf{};
    cf.trace_log_bit = 1;
    int port = -1;
    // The station's log port: the size tracectl -st asks for it.
    if (ntl_create(cf, 8, &port, &st) != 0) return false;
    tl_bind_type bf{};
    if (ntl_bind(port, kSS, bf, &st) != 0) return false;
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    set_of_32 all = 0xF;
    if (ntl_control(kSS, nullptr, enable, nullptr, ctl, -1, &st) != 0 ||
        ntl_control(kSS, nullptr, set_class, &all, ctl, -1, &st) != 0)
        return false;
    const int own = ntl::ownRingOf(port);
    void* seg = own < 0 ? reinterpret_cast<void*>(-1) : shmat(own, nullptr, SHM_RDONLY);
    if (seg == reinterpret_cast<void*>(-1)) return false;
    g_ring = static_cast<const seg_hdr_type*>(seg);
    // A 100-byte record and its header fill one block: the write counter
    // moves by one a record.
    return NTL_MSG_HDR_SIZE + static_cast<int>(kPayload.size()) <= g_ring->block_size - NTL_BLOCK_HDR_SIZE;
}

std::atomic<long> g_syslogReceived{0};

// A private /dev with /dev/log as our own datagram socket, drained by a thread.
bool setUpSyslogSink() {
    if (mount("bench-dev", "/dev", "tmpfs", 0, "mode=0755") != 0) return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    struct sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, "/dev/log");
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    std::thread([fd] {
        char buf[2048];
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0) return;
            if (memmem(buf, static_cast<size_t>(n), "disk sda at 93% (123456789 blocks)", 34)) ++g_syslogReceived;
        }
    }).detach();
    openlog("bench_ntl", LOG_NDELAY, LOG_USER);
    return true;
}

// The records ntl_write said it gave up, across the writer processes.
long* g_givenUp = nullptr;

void writeOne() {
    static ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    vector_buf_type bufs[2] = {{kPayload.data(), static_cast<int>(kPayload.size())}, {nullptr, 0}};
    if (ntl_write(kSS, 0, error_bit, &info, f, bufs) != 0) __atomic_fetch_add(g_givenUp, 1L, __ATOMIC_RELAXED);
}

// The messages of syslog's round the sink has not received once it has
// taken what is queued (it stops growing for a while, or all are in).
long syslogMissing(long before, long sent) {
    long seen = g_syslogReceived.load();
    for (int still = 0; seen - before < sent && still < 20; ++still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long now = g_syslogReceived.load();
        if (now != seen) still = 0;
        seen = now;
    }
    return sent - (seen - before);
}

void logOne() { QZuLogS(kSS, QZTL_ERROR, "", 0, 0, "disk %s at %d%% (%ld blocks)", "sda", 93, 123456789L); }

void syslogOne() { syslog(LOG_ERR, "disk %s at %d%% (%ld blocks)", "sda", 93, 123456789L); }

template <void (*Op)()>
void single(benchmark::State& state) {
    for (auto _ : state) Op();
    state.SetItemsProcessed(state.iterations());
}

// Several writer processes at once; each writes perProcess records per
// iteration. Wall-clock time, records of all processes counted.
template <void (*Op)()>
void processes(benchmark::State& state) {
    const int nprocs = static_cast<int>(state.range(0));
    const int perProcess = 20000;
    for (auto _ : state) ntlbench::inProcesses(Op, nprocs, perProcess);
    state.SetItemsProcessed(state.iterations() * nprocs * perProcess);
}

BENCHMARK(single<writeOne>)->Name("ntl_write/single");
BENCHMARK(single<logOne>)->Name("QZuLogS/single");
BENCHMARK(single<syslogOne>)->Name("syslog/single");
BENCHMARK(processes<writeOne>)->Name("ntl_write/processes")->Arg(1)->Arg(4)->UseRealTime()->Iterations(3);
BENCHMARK(processes<logOne>)->Name("QZuLogS/processes")->Arg(1)->Arg(4)->UseRealTime()->Iterations(3);
BENCHMARK(processes<syslogOne>)->Name("syslog/processes")->Arg(1)->Arg(4)->UseRealTime()->Iterations(3);

// Records per second of op in one round, in one process or in nprocs
// processes at once (wall-clock time, all records counted).
double rate(void (*op)(), int nprocs, int perProcess) {
    auto t0 = std::chrono::steady_clock::now();
    if (nprocs == 1) {
        for (int k = 0; k < perProcess; ++k) op();
    } else {
        ntlbench::inProcesses(op, nprocs, perProcess);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return nprocs * perProcess / s;
}

bool summary() {
    constexpr int kRounds = 7;
    printf("\n100-byte log records, medians of at most %d rounds taking turns:\n", kRounds);
    struct Row {
        const char* what;
        int nprocs;
        int perProcess;
        const char* goal;
        double bound;
    };
    // One process's goal from the facility's figure (36-47x): a third
    // slower fails. Four processes' figure spreads too wide from run to
    // run (7-30x, the anchor's spread over 100% at load) to set a goal a
    // third under it: it keeps its bound of ten times syslog's rate.
    const Row rows[] = {{"one process", 1, 200000, "goal >= 28", 28}, {"4 processes", 4, 200000, "goal >= 10", 10}};
    bool ok = true;
    for (const Row& r : rows) {
        qzbench::Figure theirs, ours, theirsLost, oursLost;
        qzbench::inTurns(kRounds, {[&] {
                                       const long before = g_syslogReceived.load();
                                       theirs.add(rate(syslogOne, r.nprocs, r.perProcess / 10));
                                       theirsLost.add(static_cast<double>(
                                           syslogMissing(before, static_cast<long>(r.nprocs) * (r.perProcess / 10))));
                                   },
                                   [&] {
                                       __atomic_store_n(g_givenUp, 0L, __ATOMIC_RELAXED);
                                       const int before = __atomic_load_n(&g_ring->next_write, __ATOMIC_ACQUIRE);
                                       ours.add(rate(writeOne, r.nprocs, r.perProcess));
                                       const int after = __atomic_load_n(&g_ring->next_write, __ATOMIC_ACQUIRE);
                                       const long lost = __atomic_load_n(g_givenUp, __ATOMIC_RELAXED);
                                       oursLost.add(static_cast<double>(lost));
                                       // What reached the ring is what ntl_write said it wrote.
                                       const long said = static_cast<long>(r.nprocs) * r.perProcess - lost;
                                       const long reached = static_cast<long>(after) - before;
                                       if (reached != said) {
                                           fprintf(stderr,
                                                   "bench_ntl: %s: ntl_write said %ld records written, the ring's "
                                                   "write counter moved by %ld\n",
                                                   r.what, said, reached);
                                           ok = false;
                                       }
                                   }});
        const qzbench::Figure ratio = ours.over(theirs);
        printf("%s:\n", r.what);
        printf("anchor  syslog(3):  %s\n", theirs.text("%10.0f", " records/s").c_str());
        printf("ours    ntl_write:  %s\n", ours.text("%10.0f", " records/s").c_str());
        printf("ratio   ntl_write / syslog(3): %s (%s)\n", ratio.text("%.1f", "x").c_str(), r.goal);
        qzbench::warnIfUntrusted("ntl_write / syslog(3)", ratio);
        qzbench::goalLine({(std::string("ntl_write / syslog(3), 100-byte records, ") + r.what).c_str(), " records/s",
                           "%.0f", false, r.bound},
                          theirs, ours, ratio);
        qzbench::figurePairLine((std::string("records given up a round, ") + r.what).c_str(), " records", "%.0f",
                                theirsLost, oursLost);
        const double theirsMost = *std::max_element(theirsLost.values().begin(), theirsLost.values().end());
        const double oursMost = *std::max_element(oursLost.values().begin(), oursLost.values().end());
        printf("records given up a round, nobody holding the lock: syslog(3) most %.0f, ntl_write most %.0f\n",
               theirsMost, oursMost);
        if (theirsMost != 0 || oursMost != 0) {
            fprintf(stderr, "bench_ntl: %s: records given up with nobody holding the lock (syslog %.0f, ours %.0f)\n",
                    r.what, theirsMost, oursMost);
            ok = false;
        }
    }
    if (!ntlbench::ringHoldsWholeRecords(ntl_attach, ntl_read, ntl_detach, kSS, kPayload)) {
        fprintf(stderr, "bench_ntl: the ring does not hold the records as written\n");
        return false;
    }
    if (g_syslogReceived.load() == 0) {
        fprintf(stderr, "bench_ntl: syslog's messages never reached the sink\n");
        return false;
    }
    return ok;
}

// Nanoseconds of one QZuTraceS with no facility, the median of rounds.
void noFacilityFigure() {
    constexpr int kCalls = 2000000;
    qzbench::Figure ns;
    for (int round = 0; round < 7; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kCalls; ++k) QZuTraceS(kSS, QZTL_PROC, "", 0, 0, "step %d", k);
        ns.add(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kCalls);
    }
    printf("QZuTraceS with no facility: %s\n", ns.text("%.1f", " ns a call").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    void* counter = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (counter == MAP_FAILED) return 1;
    g_givenUp = static_cast<long*>(counter);
    noFacilityFigure();
    if (!setUpFacility()) {
        fprintf(stderr, "bench_ntl: cannot set up the facility (is ntl_reader built?)\n");
        return 1;
    }
    if (!setUpSyslogSink()) {
        fprintf(stderr, "bench_ntl: cannot set up the syslog sink\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bool ok = summary();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
