// A walk of the test agent's whole MIB with the library (GetNext after
// GetNext, blocking send), against Debian's `snmpwalk -v1 -On` over the same
// subtree of the same agent in the same run. Both sides are started as
// programs for every walk, so that both pay their start-up (ours: this
// program run again to open a session and walk; its CPU and snmpwalk's are
// the children's user + system time). Both count bindings: ours as they
// arrive, snmpwalk by its own count (-Cp); counts that differ fail the run.
// The last lines give the anchor (snmpwalk), our figure and the ratios of
// wall time and client CPU, each with the spread of its rounds.
//
// The agent is the benchmark's own, in namespaces of its own (the program
// re-runs itself inside tools/qz-isolate), and its MIB is fixed: the walks
// go through a view without the tables that move by themselves (processes,
// sockets and connections, which the walkers themselves and whatever else
// runs would change between two walks), so that every walk finds the same
// bindings and a count that differs by one is a fault.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzsnmp_api.h"
#include "qztest.h"
#include "snmpd_fixture.h"

namespace {

qzsnmptest::TestAgent* gAgent = nullptr;
std::string gToolDir;  // snmpwalk's own persistent directory and output
const std::vector<ObjectID> kRoot = {1, 3, 6, 1};

// The community of the fixed view, and the tables the view leaves out: the
// processes and their use (hrSWRun, hrSWRunPerf), the UDP and TCP tables of
// sockets and connections, the address translations, and the agent's own
// caches of them.
const char kFixedCommunity[] = "qzfixed";
const char* const kMovingTables[] = {".1.3.6.1.2.1.25.4", ".1.3.6.1.2.1.25.5", ".1.3.6.1.2.1.7.5",
                                     ".1.3.6.1.2.1.7.7",  ".1.3.6.1.2.1.6.13", ".1.3.6.1.2.1.6.19",
                                     ".1.3.6.1.2.1.6.20", ".1.3.6.1.2.1.4.22", ".1.3.6.1.2.1.4.35",
                                     ".1.3.6.1.4.1.8072.1.5"};

// Bindings read in one walk of everything below kRoot; -1 on failure.
long libraryWalk(QZsnmpSession* s) {
    std::vector<ObjectID> at = kRoot;
    long n = 0;
    for (;;) {
        QZsnmpPdu* req = QZsnmpCreatePdu(QZSNMP_GETNEXT_REQ);
        QZsnmpAddNullVarBind(req, at.data(), int(at.size()));
        QZsnmpPdu* rsp = QZsnmpBlockingSend(s, req);
        if (!rsp) return -1;
        QZsnmpVarBind* v = rsp->variables;
        bool done = rsp->error_status != 0 || !v || v->oid_length < kRoot.size();
        for (size_t i = 0; !done && i < kRoot.size(); ++i) done = v->oid[i] != kRoot[i];
        if (!done) {
            at.assign(v->oid, v->oid + v->oid_length);
            ++n;
        }
        QZsnmpFreePdu(rsp);
        if (done) return n;
    }
}

constexpr const char kChildFlag[] = "--walk-child";

// Runs a walking program with its output in a file; returns the output, or
// "" on failure. The CPU it used (user + system) is added to *cpu.
std::string runWalker(const std::vector<std::string>& argv, const std::string& env, double* cpu) {
    std::string out = gToolDir + "/walk.out";
    pid_t pid = fork();
    if (pid < 0) return "";
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        close(fd);
        if (!env.empty()) putenv(const_cast<char*>(env.c_str()));
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    *cpu += ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return qztest::readFile(out);
}

// The number after the last occurrence of label in text, -1 when missing.
long countAfter(const std::string& text, const char* label) {
    size_t at = text.rfind(label);
    return at == std::string::npos ? -1 : atol(text.c_str() + at + strlen(label));
}

// One run of snmpwalk; its bindings as it counts them, -1 on failure.
long toolWalk(double* cpu) {
    std::string env = "SNMP_PERSISTENT_DIR=" + gToolDir + "/persist";
    return countAfter(runWalker({"/usr/bin/snmpwalk", "-v1", "-On", "-Cp", "-c", kFixedCommunity,
                                 gAgent->peer(), ".1.3.6.1"},
                                env, cpu),
                      "Variables found: ");
}

// One run of this program as a walker of its own; its bindings, -1 on failure.
long programWalk(double* cpu) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    return countAfter(runWalker({self, kChildFlag, std::to_string(gAgent->port())}, "", cpu), "bindings ");
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

QZsnmpSession* openSession(int port) {
    return QZsnmpOpen(kFixedCommunity, "127.0.0.1", 3, 10, -1, port, nullptr, nullptr);
}
QZsnmpSession* openSession() { return openSession(gAgent->port()); }

// The program's other use: open a session to the agent on the port, walk,
// print the bindings found.
int walkerMain(const char* port) {
    QZsnmpSession* s = openSession(atoi(port));
    if (!s) return 1;
    long n = libraryWalk(s);
    QZsnmpClose(s);
    if (n < 0) return 1;
    printf("bindings %ld\n", n);
    return 0;
}

void BM_LibraryWalkWholeMib(benchmark::State& state) {
    QZsnmpSession* s = openSession();
    long n = 0;
    for (auto _ : state) n = libraryWalk(s);
    if (n < 0) state.SkipWithError("walk failed");
    state.counters["bindings"] = double(n);
    QZsnmpClose(s);
}
BENCHMARK(BM_LibraryWalkWholeMib)->Unit(benchmark::kMillisecond);

void BM_SnmpwalkWholeMib(benchmark::State& state) {
    long n = 0;
    double cpu = 0;
    for (auto _ : state) n = toolWalk(&cpu);
    if (n < 0) state.SkipWithError("snmpwalk failed");
    state.counters["bindings"] = double(n);
}
BENCHMARK(BM_SnmpwalkWholeMib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], kChildFlag) == 0) return walkerMain(argv[2]);
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    benchmark::Initialize(&argc, argv);
    qzsnmptest::TestAgent agent;
    agent.addConfig(std::string("rocommunity ") + kFixedCommunity + " 127.0.0.1 -V fixed");
    agent.addConfig("view fixed included .1");
    for (const char* t : kMovingTables) agent.addConfig(std::string("view fixed excluded ") + t);
    std::string why;
    if (!agent.start(&why)) {
        fprintf(stderr, "cannot start snmpd: %s\n", why.c_str());
        return 1;
    }
    gAgent = &agent;
    gToolDir = qztest::makeTempDir("qzbench-snmpwalk");
    // Made here, so that snmpwalk does not announce making it.
    for (const char* sub : {"/persist", "/persist/cert_indexes"}) mkdir((gToolDir + sub).c_str(), 0700);
    benchmark::RunSpecifiedBenchmarks();
    // Side by side on the same agent, alternating so that neither gets a
    // warmer agent than the other; both started afresh for every walk.
    constexpr int kRounds = 7;
    QZsnmpSession* s = openSession();
    qzbench::Figure libWall, libCpu, toolWall, toolCpu, inProcess;
    long libN = 0, toolN = 0, sessionN = 0;
    bool sameCounts = true;
    // Up to kRounds, fewer once the figures agree.
    int done = 0;
    for (qzbench::Rounds r(kRounds); libN >= 0 && toolN >= 0 && sessionN >= 0 && r.next();) {
        const int i = done++;
        double cpu = 0, t0 = now();
        libN = programWalk(&cpu);
        libWall.add((now() - t0) * 1e3);
        libCpu.add(cpu * 1e3);
        cpu = 0;
        t0 = now();
        toolN = toolWalk(&cpu);
        toolWall.add((now() - t0) * 1e3);
        toolCpu.add(cpu * 1e3);
        t0 = now();
        sessionN = libraryWalk(s);
        inProcess.add((now() - t0) * 1e3);
        if (libN != toolN || sessionN != toolN) {
            fprintf(stderr, "round %d: ours %ld, in a session %ld, snmpwalk %ld bindings\n", i + 1, libN, sessionN, toolN);
            sameCounts = false;
        }
    }
    QZsnmpClose(s);
    std::string rm = "rm -rf '" + gToolDir + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", gToolDir.c_str());
    if (libN < 0 || toolN < 0 || sessionN < 0) {
        fprintf(stderr, "a walk failed\n");
        return 1;
    }
    // The view is fixed: every walk finds the same bindings.
    if (libN == 0 || libN != toolN || sessionN != toolN || !sameCounts) {
        fprintf(stderr, "the walks of the fixed view found different numbers of bindings (last round: ours %ld, in a "
                "session %ld, snmpwalk %ld)\n",
                libN, sessionN, toolN);
        return 1;
    }
    const qzbench::Figure wallRatio = libWall.over(toolWall), cpuRatio = libCpu.over(toolCpu);
    printf("\nwhole-MIB walk of the test agent, %ld bindings (snmpwalk %ld), each side a program started for the walk,\n",
           libN, toolN);
    printf("medians of %d alternating rounds:\n", done);
    printf("the same walk in an open session of this process: %s\n", inProcess.text("%.1f", " ms").c_str());
    printf("anchor  snmpwalk -v1 -On: wall %s, CPU %s\n", toolWall.text("%.1f", " ms").c_str(),
           toolCpu.text("%.1f", " ms").c_str());
    printf("ours    libqzsnmp:        wall %s, CPU %s\n", libWall.text("%.1f", " ms").c_str(),
           libCpu.text("%.1f", " ms").c_str());
    printf("ratio   libqzsnmp / snmpwalk: wall %s (goal <= 1.0), client CPU %s (goal <= 0.5)\n",
           wallRatio.text("%.2f").c_str(), cpuRatio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("wall ratio", wallRatio);
    qzbench::warnIfUntrusted("client CPU ratio", cpuRatio);
    qzbench::goalLine({"libqzsnmp / snmpwalk -v1, whole-MIB walk, wall time", " ms", "%.1f", true, 1.0}, toolWall,
                      libWall, wallRatio);
    qzbench::goalLine({"libqzsnmp / snmpwalk -v1, whole-MIB walk, client CPU", " ms", "%.1f", true, 0.5}, toolCpu,
                      libCpu, cpuRatio);
    benchmark::Shutdown();
    return 0;
}
