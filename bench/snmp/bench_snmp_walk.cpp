// A walk of the test agent's whole MIB with the library (GetNext after
// GetNext, blocking send), against Debian's `snmpwalk -v1 -On` over the same
// subtree of the same agent in the same run. Both count bindings: ours as
// they arrive, snmpwalk by its own count (-Cp). The last lines give the
// anchor (snmpwalk), our figure and the ratios of wall time and client CPU.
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
#include "qzsnmp_api.h"
#include "qztest.h"
#include "snmpd_fixture.h"

namespace {

qzsnmptest::TestAgent* gAgent = nullptr;
std::string gToolDir;  // snmpwalk's own persistent directory and output
const std::vector<ObjectID> kRoot = {1, 3, 6, 1};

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

// One run of snmpwalk; its bindings as it counts them, -1 on failure. The
// CPU it used (user + system) is added to *cpu.
long toolWalk(double* cpu) {
    std::string out = gToolDir + "/walk.out";
    std::string port = gAgent->peer();
    std::string env = "SNMP_PERSISTENT_DIR=" + gToolDir + "/persist";
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        close(fd);
        putenv(const_cast<char*>(env.c_str()));
        execl("/usr/bin/snmpwalk", "snmpwalk", "-v1", "-On", "-Cp", "-c",
              qzsnmptest::TestAgent::kReadCommunity, port.c_str(), ".1.3.6.1", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    *cpu += ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::string text = qztest::readFile(out);
    size_t at = text.rfind("Variables found: ");
    return at == std::string::npos ? -1 : atol(text.c_str() + at + strlen("Variables found: "));
}

double processCpu() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

QZsnmpSession* openSession() {
    return QZsnmpOpen(qzsnmptest::TestAgent::kReadCommunity, "127.0.0.1", 3, 10, -1, gAgent->port(), nullptr,
                      nullptr);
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
    benchmark::Initialize(&argc, argv);
    qzsnmptest::TestAgent agent;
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
    // warmer agent than the other.
    constexpr int kRounds = 5;
    QZsnmpSession* s = openSession();
    qzbench::Figure libWall, libCpu, toolWall, toolCpu;
    long libN = 0, toolN = 0;
    for (int i = 0; i < kRounds && libN >= 0 && toolN >= 0; ++i) {
        double t0 = now(), c0 = processCpu();
        libN = libraryWalk(s);
        libCpu.add(processCpu() - c0);
        libWall.add(now() - t0);
        double cpu = 0;
        t0 = now();
        toolN = toolWalk(&cpu);
        toolWall.add(now() - t0);
        toolCpu.add(cpu);
    }
    QZsnmpClose(s);
    std::string rm = "rm -rf '" + gToolDir + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", gToolDir.c_str());
    if (libN < 0 || toolN < 0) {
        fprintf(stderr, "a walk failed\n");
        return 1;
    }
    if (libN != toolN) fprintf(stderr, "the walks found different numbers of bindings\n");
    const qzbench::Figure wallRatio = libWall.over(toolWall), cpuRatio = libCpu.over(toolCpu);
    printf("\nwhole-MIB walk of the test agent, medians of %d alternating rounds:\n", kRounds);
    printf("anchor  snmpwalk -v1 -On: %7.1f ms wall, %6.1f ms CPU, %ld bindings\n", toolWall.median() * 1e3,
           toolCpu.median() * 1e3, toolN);
    printf("ours    libqzsnmp:        %7.1f ms wall, %6.1f ms CPU, %ld bindings\n", libWall.median() * 1e3,
           libCpu.median() * 1e3, libN);
    printf("ratio   libqzsnmp / snmpwalk: wall %s (goal <= 1.0), client CPU %s (goal <= 0.7)\n",
           wallRatio.text("%.2f").c_str(), cpuRatio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("wall ratio", wallRatio);
    qzbench::warnIfUntrusted("client CPU ratio", cpuRatio);
    benchmark::Shutdown();
    return 0;
}
