// Stateful correlation against SEC (the anchor), on the same generated traps
// in the same run, with 10, 1,000 and 10,000 keys (agents):
//  - a threshold "at 3 in T by Origin" beside SEC's SingleWithThreshold;
//  - an attribute join on Origin (link down on input 1, link up on input 2)
//    beside SEC's PairWithWindow.
// Windows are longer than the run and every agent's traps alternate down
// and up, so both meanings agree; the run fails when the counts differ. An
// engine pass is short, so each round's engine figure is ten passes, each
// with a fresh rule set.
// Then the memory of an open correlation: peak resident memory of a process
// left with 100,000 first events without their pair, less that of one whose
// 100,000 traps open nothing, per correlation, for the engine and for SEC.
//
// usage: bench_correlation_stateful [TRAPS] [ROUNDS]   (defaults 20000 and 3; SEC's
// PairWithWindow tries every open pair on each line, so its runs grow with
// the square of the traps at many keys)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../figures.h"
#include "actionprocessor.h"
#include "aotlog.h"
#include "corrappl.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "joindnodes.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "zrevent.h"

namespace {

constexpr int kAt = 3;
constexpr long kWindow = 1000000;  // seconds: longer than any run
constexpr int kEnginePasses = 10;  // engine passes over the traps per round

struct Traps {
    std::string records;  // the trap stream
    std::string lines;    // the same traps as text
};

std::vector<ObjectID> oid(const std::string& dotted) {
    std::vector<ObjectID> v;
    std::stringstream ss(dotted);
    std::string part;
    while (std::getline(ss, part, '.')) v.push_back(ObjectID(std::stoul(part)));
    return v;
}

// One trap: enterprise 4242, the agent 10.<key>, specific 2 (down) or 3 (up),
// or, for the memory baseline, specific 9 that no rule takes.
void addTrap(Traps& t, long i, long key, int specific) {
    static QZsnmpSession session = [] {
        static char community[] = "public";
        QZsnmpSession s{};
        s.community = reinterpret_cast<uint8_t*>(community);
        s.community_len = 6;
        return s;
    }();
    static const std::vector<ObjectID> ent = oid("1.3.6.1.4.1.4242");
    std::vector<ObjectID> name = oid("1.3.6.1.4.1.4242.2.1");
    QZsnmpVarBind vb{};
    vb.oid = name.data();
    vb.oid_length = uint32_t(name.size());
    vb.type = 0x04;
    std::string text = "port " + std::to_string(i % 48) + (specific == 3 ? " up" : " down");
    vb.val.string = reinterpret_cast<uint8_t*>(&text[0]);
    vb.val_len = uint32_t(text.size());
    QZsnmpPdu pdu{};
    pdu.command = 0xA4;
    pdu.enterprise = const_cast<ObjectID*>(ent.data());
    pdu.enterprise_length = uint32_t(ent.size());
    const uint8_t agent[4] = {10, uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    std::memcpy(&pdu.agent_addr, agent, 4);
    pdu.generic_type = 6;
    pdu.specific_type = specific;
    pdu.time = uint32_t(i);
    pdu.variables = &vb;
    uint8_t buf[4500];
    int len = sizeof buf;
    if (encodeEventPdu(&session, &pdu, buf, &len) != 0) {
        std::fprintf(stderr, "trap %ld does not encode\n", i);
        std::exit(1);
    }
    trap_headerEMS h{len, 0, 0, int32_t(i), QZ_TRAPSTREAM_TRAP, QZ_TRAPSTREAM_NO_CATEGORY};
    t.records.append(reinterpret_cast<const char*>(&h), sizeof h);
    t.records.append(reinterpret_cast<const char*>(buf), size_t(len));
    char line[200];
    std::snprintf(line, sizeof line, "trap agent=10.%d.%d.%d generic=6 specific=%d text=%s\n", int((key >> 16) & 255),
                  int((key >> 8) & 255), int(key & 255), specific, text.c_str());
    t.lines += line;
}

// Random agents; each agent's traps alternate down, up, down, ... so at
// most one first event of an agent is open before its pair. Returns the
// traps and what both sides must count for the rule.
Traps generate(long n, long keys, bool join, long& expected) {
    Traps t;
    std::mt19937 rnd(uint32_t(keys * 7 + (join ? 1 : 0)));
    std::vector<long> seen(size_t(keys), 0);
    expected = 0;
    for (long i = 0; i < n; ++i) {
        const long key = long(rnd() % uint32_t(keys));
        const long k = seen[size_t(key)]++;
        const int specific = join ? (k % 2 ? 3 : 2) : 2;
        if (join ? specific == 3 : k + 1 == kAt) ++expected;
        addTrap(t, i, key, specific);
    }
    return t;
}

class Counter : public CorrelationAppl {
public:
    Counter() : CorrelationAppl(nullptr) { correlationDefName("bench.rs"); }
    void deliver(_ESEMsg& m) override {
        int kind = 0;
        if (m.getFirstIntParameter(&kind) == 0 && kind == 1) ++forwards;
    }
    long forwards = 0;
};

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Run {
    double rate = 0;
    double cpu = 0;
    long counted = 0;
};

std::string ruleSet(bool join) {
    if (join)
        return "R RuleSet D U\nbench 0\n"
               "D SpecificID J\n2 \"\"\n"
               "U SpecificID J.2\n3 \"\"\n"
               "J AttrJoin F\n\"\" 0 \"\" " +
               std::to_string(kWindow) +
               " pair 0 \"Origin Origin 0~\"\n"
               "F ForwardCorr\nf\n";
    return "R RuleSet E\nbench 0\n"
           "E Enterprise T\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
           "T EventThresh F\n1 " +
           std::to_string(kAt) + " " + std::to_string(kWindow) +
           " 0 ~ Origin ~ at\n"
           "F ForwardCorr\nf\n";
}

// The engine over the records: decode, resolve, processAll.
Run engine(const Traps& t, bool join) {
    static char community[] = "public";
    static QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    CorrelationAppl::setSession(&session);
    auto* def = new CorrelationDef;
    std::istringstream in(ruleSet(join));
    if (def->load(in) != 0) std::exit(1);
    auto* appl = new Counter;
    ZR_REF(appl, "bench");
    appl->adoptDefinition(def);
    CorrDnodeSetup setup(appl);
    def->setup(&setup);
    def->enableEventExpiry();
    ActionProcessorList list;
    list.add(appl);

    long n = 0;
    const double cpu0 = cpuSeconds(RUSAGE_SELF), t0 = now();
    for (const char* p = t.records.data(); p < t.records.data() + t.records.size(); ++n) {
        trap_headerEMS h;
        std::memcpy(&h, p, sizeof h);
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (decodeEventPdu(pdu, reinterpret_cast<const uint8_t*>(p + sizeof h), h.len) != 0) std::exit(1);
        p += sizeof h + size_t(h.len);
        auto* event = new EventData(new EventInst(pdu));
        ZR_REF(event, "bench");
        def->resolve(event);
        list.processAll();
        ZR_UNREF(event, "bench");
    }
    Run r{double(n) / (now() - t0), cpuSeconds(RUSAGE_SELF) - cpu0, appl->forwards};
    appl->releaseResources();
    list.remove(appl);
    ZR_UNREF(appl, "bench");
    return r;
}

std::string secRules(const std::string& dir, bool join) {
    const std::string out = dir + "/sec.out";
    if (join)
        return "type=PairWithWindow\nptype=RegExp\npattern=agent=(\\S+) generic=6 specific=2 \n"
               "desc=down $1\naction=none\n"
               "ptype2=RegExp\npattern2=agent=$1 generic=6 specific=3 \n"
               "desc2=pair $1\naction2=write " +
               out + " $0\nwindow=" + std::to_string(kWindow) + "\n";
    return "type=SingleWithThreshold\nptype=RegExp\npattern=agent=(\\S+) generic=6 specific=2 \n"
           "desc=at $1\naction=write " +
           out + " $0\nwindow=" + std::to_string(kWindow) + "\nthresh=" + std::to_string(kAt) + "\n";
}

// SEC is started by a small process forked before the traps are made: a
// child's peak resident memory counts what it had before its exec, and the
// launcher's is small, so SEC's own peak is what the launcher reports.
struct Launcher {
    int to = -1, from = -1;
    void start() {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) std::exit(1);
        if (fork() == 0) {
            close(down[1]);
            close(up[0]);
            char conf[512], input[512];
            while (read(down[0], conf, sizeof conf) == sizeof conf && read(down[0], input, sizeof input) == sizeof input) {
                pid_t pid = fork();
                if (pid == 0) {
                    execlp("sec", "sec", conf, input, "-notail", "-log=/dev/null", (char*)nullptr);
                    _exit(127);
                }
                long answer[4] = {0, 0, 0, 0};
                int status = 0;
                rusage u{};
                wait4(pid, &status, 0, &u);
                answer[0] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                answer[1] = u.ru_maxrss;
                answer[2] = long(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
                if (write(up[1], answer, sizeof answer) != sizeof answer) _exit(1);
            }
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        to = down[1];
        from = up[0];
    }
    // Exit status, peak resident KiB and CPU microseconds of one SEC run.
    void run(const std::string& conf, const std::string& input, long answer[4]) {
        char c[512] = {}, i[512] = {};
        std::snprintf(c, sizeof c, "-conf=%s", conf.c_str());
        std::snprintf(i, sizeof i, "-input=%s", input.c_str());
        if (write(to, c, sizeof c) != sizeof c || write(to, i, sizeof i) != sizeof i ||
            read(from, answer, 4 * sizeof(long)) != 4 * sizeof(long))
            std::exit(1);
    }
};
Launcher launcher;

// SEC over the text lines; its rate is taken around the whole run.
Run sec(const std::string& dir, const std::string& input, long* maxRssKb = nullptr) {
    const std::string out = dir + "/sec.out";
    std::remove(out.c_str());
    long answer[4];
    launcher.run(dir + "/rules.sec", input, answer);
    if (answer[0] != 0) {
        std::fprintf(stderr, "sec failed (status %ld); is it installed (tools/setup-deps.sh)?\n", answer[0]);
        std::exit(1);
    }
    Run r;
    r.cpu = double(answer[2]) / 1e6;
    if (maxRssKb) *maxRssKb = answer[1];
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) ++r.counted;
    return r;
}

// Peak resident memory (KiB) of a child that runs the join on the traps.
long engineRss(const Traps& t) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        Run r = engine(t, true);
        (void)r;
        _exit(0);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    launcher.start();
    char tmpl[] = "/tmp/bench_stateful.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    AotLog.open((dir + "/engine.log").c_str(), nullptr, 1000000);
    bool agree = true, goalsMet = true;

    for (bool join : {false, true}) {
        for (long keys : {10L, 1000L, 10000L}) {
            long expected = 0;
            const Traps t = generate(n, keys, join, expected);
            std::ofstream(dir + "/traps.txt") << t.lines;
            std::ofstream(dir + "/rules.sec") << secRules(dir, join);
            qzbench::Figure engRate, secRate, engCpu, secCpu;
            for (int r = 0; r < rounds; ++r) {
                const double s0 = now();
                Run s = sec(dir, dir + "/traps.txt");
                s.rate = double(n) / (now() - s0);
                // The engine's pass is short: several, each with a fresh
                // rule set, make one measurement.
                double busy = 0, cpu = 0;
                for (int k = 0; k < kEnginePasses; ++k) {
                    Run e = engine(t, join);
                    busy += double(n) / e.rate;
                    cpu += e.cpu;
                    if (e.counted != expected) {
                        std::fprintf(stderr, "%s, %ld keys, round %d: engine %ld, expected %ld\n",
                                     join ? "join" : "threshold", keys, r + 1, e.counted, expected);
                        agree = false;
                    }
                }
                secRate.add(s.rate);
                secCpu.add(s.cpu);
                engRate.add(double(n) * kEnginePasses / busy);
                engCpu.add(cpu / kEnginePasses);
                if (s.counted != expected) {
                    std::fprintf(stderr, "%s, %ld keys, round %d: SEC %ld, expected %ld\n",
                                 join ? "join" : "threshold", keys, r + 1, s.counted, expected);
                    agree = false;
                }
            }
            const qzbench::Figure ratio = engRate.over(secRate);
            if (ratio.median() < 5) goalsMet = false;
            std::printf("%s, %ld keys, %ld traps, %ld results:\n",
                        join ? "attribute join on Origin" : "threshold at 3 by Origin", keys, n, expected);
            std::printf("  anchor SEC (%s, text lines): %s events/s, %s CPU s\n",
                        join ? "PairWithWindow" : "SingleWithThreshold", secRate.text().c_str(),
                        secCpu.text("%.2f").c_str());
            std::printf("  engine (records, decode, rule set, processAll): %s events/s, %s CPU s a pass\n",
                        engRate.text().c_str(), engCpu.text("%.2f").c_str());
            std::printf("  ratio engine/SEC: %s (goal: 5 or more)%s%s\n", ratio.text("%.2f").c_str(),
                        ratio.median() < 5 ? " -- goal not met" : "",
                        ratio.trusted() && engRate.trusted() && secRate.trusted() ? "" : " -- not to be trusted");
        }
    }

    // Memory per open correlation: 100,000 agents with a down trap each
    // (left open), against 100,000 traps that open nothing.
    constexpr long kOpen = 100000;
    Traps open, none;
    for (long i = 0; i < kOpen; ++i) {
        addTrap(open, i, i, 2);
        addTrap(none, i, i, 9);
    }
    std::ofstream(dir + "/open.txt") << open.lines;
    std::ofstream(dir + "/none.txt") << none.lines;
    std::ofstream(dir + "/rules.sec") << secRules(dir, true);
    qzbench::Figure engMem, secMem;
    for (int r = 0; r < rounds; ++r) {
        engMem.add(double(engineRss(open) - engineRss(none)) * 1024.0 / kOpen);
        long withOpen = 0, withNone = 0;
        sec(dir, dir + "/open.txt", &withOpen);
        sec(dir, dir + "/none.txt", &withNone);
        secMem.add(double(withOpen - withNone) * 1024.0 / kOpen);
    }
    const qzbench::Figure memRatio = engMem.over(secMem);
    std::printf("memory per open correlation (%ld pairs left open, peak resident less a run with none):\n", kOpen);
    std::printf("  anchor SEC (PairWithWindow): %s\n", secMem.text("%.0f", " bytes").c_str());
    std::printf("  engine (attribute join): %s\n", engMem.text("%.0f", " bytes").c_str());
    std::printf("  ratio engine/SEC: %s (goal: 1 or less)%s\n", memRatio.text("%.2f").c_str(),
                memRatio.median() > 1 ? " -- goal not met" : "");
    if (!goalsMet) std::printf("events/s goal not met for every rule and key count\n");

    for (const char* f : {"/traps.txt", "/rules.sec", "/sec.out", "/engine.log", "/open.txt", "/none.txt"})
        std::remove((dir + f).c_str());
    rmdir(dir.c_str());
    return agree ? 0 : 1;
}
