// A walk of the test agent's whole MIB with the library (GetNext after
// GetNext, blocking send), against Debian's `snmpwalk -v1 -On` over the same
// subtree of the same agent in the same run. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "qzsnmp_api.h"
#include "snmpd_fixture.h"

namespace {

qzsnmptest::TestAgent* gAgent = nullptr;
const std::vector<ObjectID> kRoot = {1, 3, 6, 1};

// Bindings read in one walk of everything below kRoot.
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

long toolWalk() {
    qztest::RunResult r = gAgent->tool(
        "snmpwalk", {"-v1", "-On", "-c", qzsnmptest::TestAgent::kReadCommunity, gAgent->peer(), ".1.3.6.1"});
    if (r.exitCode() != 0) return -1;
    long n = 0;
    for (char c : r.out) n += c == '\n';
    return n;
}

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
    for (auto _ : state) n = toolWalk();
    if (n < 0) state.SkipWithError("snmpwalk failed");
    state.counters["bindings"] = double(n);
}
BENCHMARK(BM_SnmpwalkWholeMib)->Unit(benchmark::kMillisecond);

template <class F>
double seconds(F f, int rounds) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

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
    benchmark::RunSpecifiedBenchmarks();
    // Side by side on the same agent, alternating so that neither gets a
    // warmer agent than the other.
    QZsnmpSession* s = openSession();
    double lib = 0, tool = 0;
    long libN = 0, toolN = 0;
    for (int i = 0; i < 3; ++i) {
        lib += seconds([&] { libN = libraryWalk(s); }, 1);
        tool += seconds([&] { toolN = toolWalk(); }, 1);
    }
    QZsnmpClose(s);
    printf("whole-MIB walk: library %.1f ms (%ld bindings), snmpwalk -v1 -On %.1f ms (%ld bindings), "
           "ratio library/snmpwalk %.2f\n",
           lib / 3 * 1000, libN, tool / 3 * 1000, toolN, lib / tool);
    benchmark::Shutdown();
    return 0;
}
