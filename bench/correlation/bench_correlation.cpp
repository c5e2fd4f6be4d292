// Filter-only correlation against SEC (the anchor), on the same generated
// traps in the same run: SEC reads them as text lines with one Single rule;
// the engine takes them as trap-stream records, decodes each, passes it
// through a rule set (the trap-settings node, enterprise, generic and
// specific lists, in front of a forward node) and
// lets the processors send the forwards, each with its trap encoded again.
// Both count what they forwarded; the run fails when the counts differ.
//
// usage: bench_correlation [TRAPS] [ROUNDS]   (defaults 200000 and 5)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "zrevent.h"

namespace {

// The same enterprise is spelled out again in the engine's rules and, with escaped dots, in SEC's
// pattern; all three must agree or the counts will not.
const char kMatch[] = "1.3.6.1.4.1.4242";

// One of every four traps is of the enterprise the rules forward.
struct Traps {
    // Each record is a trap_headerEMS followed directly by the len bytes of its encoded trap, with
    // no padding between records.
    std::string records;  // the trap stream
    std::string lines;    // the same traps as text
    // The number both sides have to forward: 50,000 of 200,000 traps.
    long matching = 0;
};

// Splits at the dots, one number per part. An empty string gives an empty vector; a part that is
// not a number makes stoul throw.
std::vector<ObjectID> oid(const std::string& dotted) {
    std::vector<ObjectID> v;
    std::stringstream ss(dotted);
    std::string part;
    while (std::getline(ss, part, '.')) v.push_back(ObjectID(std::stoul(part)));
    return v;
}

Traps generate(long n) {
    Traps t;
    QZsnmpSession session{};
    char community[] = "public";
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    for (long i = 0; i < n; ++i) {
        const bool match = i % 4 == 0;
        const std::string ent = match ? kMatch : "1.3.6.1.4.1." + std::to_string(5000 + i % 7);
        // The pdu only points into these vectors and into text, so they must outlive the call that
        // encodes it.
        std::vector<ObjectID> e = oid(ent), name = oid("1.3.6.1.4.1.4242.2." + std::to_string(i % 100));
        QZsnmpVarBind vb{};
        vb.oid = name.data();
        vb.oid_length = uint32_t(name.size());
        vb.type = 0x04;
        std::string text = "link down on port " + std::to_string(i % 48);
        vb.val.string = reinterpret_cast<uint8_t*>(&text[0]);
        vb.val_len = uint32_t(text.size());
        QZsnmpPdu pdu{};
        pdu.command = 0xA4;
        pdu.enterprise = e.data();
        pdu.enterprise_length = uint32_t(e.size());
        // The low 16 bits of i, high byte first: trap 70000 comes from 10.1.17.112. The text line
        // masks i the same way, so both forms name the same agent.
        const uint8_t agent[4] = {10, 1, uint8_t(i >> 8), uint8_t(i)};
        std::memcpy(&pdu.agent_addr, agent, 4);
        // The engine's rule lists generic type 6 and the specific types 0 to 9, which covers all
        // that is generated here, so the enterprise alone decides what is forwarded.
        pdu.generic_type = 6;
        pdu.specific_type = int32_t(i % 10);
        pdu.time = uint32_t(i);
        pdu.variables = &vb;
        uint8_t buf[4500];
        // Goes in as the room in buf and comes back as the encoded length, which the header then
        // carries.
        int len = sizeof buf;
        if (encodeEventPdu(&session, &pdu, buf, &len) != 0) {
            std::fprintf(stderr, "trap %ld does not encode\n", i);
            std::exit(1);
        }
        trap_headerEMS h{len, 0, 0, int32_t(i), QZ_TRAPSTREAM_TRAP, QZ_TRAPSTREAM_NO_CATEGORY};
        t.records.append(reinterpret_cast<const char*>(&h), sizeof h);
        t.records.append(reinterpret_cast<const char*>(buf), size_t(len));
        char line[256];
        // SEC's pattern ends with the blank that follows the enterprise, so that blank is part of
        // the format and must stay.
        std::snprintf(line, sizeof line, "trap enterprise=%s agent=10.1.%d.%d generic=6 specific=%ld text=%s\n",
                      ent.c_str(), int((i >> 8) & 255), int(i & 255), i % 10, text.c_str());
        t.lines += line;
        if (match) ++t.matching;
    }
    return t;
}

// Counts what the rule set forwards instead of sending it.
class Counter : public CorrelationAppl {
public:
    // This sets a name only; engine loads the rules themselves from a string in memory.
    Counter() : CorrelationAppl(nullptr) { correlationDefName("bench.rs"); }
    void deliver(_ESEMsg& m) override {
        // Starts at 0 so that a message without an integer parameter is not taken for a forward;
        // only kind 1 counts.
        int kind = 0;
        if (m.getFirstIntParameter(&kind) == 0 && kind == 1) ++forwards;
    }
    long forwards = 0;
};

// User and system time together. The totals grow over the life of the process, so callers subtract
// a value taken earlier; for RUSAGE_CHILDREN they include only children already waited for.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The steady clock has no meaningful zero and does not jump when the system time is set; only
// differences count.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Run {
    double rate;
    double cpu;
    long forwarded;
};

Run engine(const Traps& t, long n) {
    // Static because setSession is given a pointer to the session, which must not dangle once this
    // function returns.
    static char community[] = "public";
    static QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    CorrelationAppl::setSession(&session);
    const char rules[] =
        "R RuleSet T\nbench 0\nT TrapID F\n"
        "\"\" 1.3.6.1.4.1.4242 6 \"0 1 2 3 4 5 6 7 8 9\" 0 \"\" \"\" \"\" 0\nF ForwardCorr\nf\n";
    // Every round builds its own definition and Counter, so forwards starts from 0. Loading and
    // setup finish before the clocks start.
    auto* def = new CorrelationDef;
    std::istringstream in(rules);
    if (def->load(in) != 0) std::exit(1);
    auto* appl = new Counter;
    ZR_REF(appl, "bench");
    appl->adoptDefinition(def);
    CorrDnodeSetup setup(appl);
    def->setup(&setup);
    ActionProcessorList list;
    list.add(appl);

    const double cpu0 = cpuSeconds(RUSAGE_SELF), t0 = now();
    const char* p = t.records.data();
    for (long i = 0; i < n; ++i) {
        trap_headerEMS h;
        // Encoded traps vary in length, so a header may lie at any address; copying it avoids a
        // misaligned read.
        std::memcpy(&h, p, sizeof h);
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (decodeEventPdu(pdu, reinterpret_cast<const uint8_t*>(p + sizeof h), h.len) != 0) std::exit(1);
        p += sizeof h + size_t(h.len);
        auto* event = new EventData(new EventInst(pdu));
        // This reference keeps the event alive through both resolve and processAll, whatever the
        // nodes do with theirs.
        ZR_REF(event, "bench");
        def->resolve(event);
        // Called after each trap, so that the forwards are carried out, encoding included, within
        // the timed loop and nothing piles up until its end.
        list.processAll();
        ZR_UNREF(event, "bench");
    }
    // The forwards are read here because appl may be gone after the ZR_UNREF below. It leaves the
    // list first, so the list does not keep a pointer to it.
    Run r{double(n) / (now() - t0), cpuSeconds(RUSAGE_SELF) - cpu0, appl->forwards};
    appl->releaseResources();
    list.remove(appl);
    ZR_UNREF(appl, "bench");
    return r;
}

// SEC's rate is taken by the caller around the whole run, start-up included.
Run sec(const std::string& dir) {
    const std::string out = dir + "/sec.out";
    // SEC's write action appends, so lines left by an earlier round would be counted again.
    std::remove(out.c_str());
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    pid_t pid = fork();
    if (pid == 0) {
        const std::string conf = "-conf=" + dir + "/rules.sec", input = "-input=" + dir + "/traps.txt";
        // With -notail SEC ends at the end of its input instead of waiting for more. execlp
        // returns only if it fails; _exit then leaves without flushing the stdio buffers copied
        // from the parent, and 127 is reported below as a failed run.
        execlp("sec", "sec", conf.c_str(), input.c_str(), "-notail", "-log=/dev/null", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    // Besides the status, the wait is what adds SEC's CPU time to RUSAGE_CHILDREN, so it must come
    // before the second reading.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sec failed (status %d); is it installed (tools/setup-deps.sh)?\n", status);
        std::exit(1);
    }
    Run r{0, cpuSeconds(RUSAGE_CHILDREN) - cpu0, 0};
    // The rule writes each matched line as one line, so lines are forwarded traps. If nothing
    // matched there may be no file, and the count stays 0.
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) ++r.forwarded;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    char tmpl[] = "/tmp/bench_correlation.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    AotLog.open((dir + "/engine.log").c_str(), nullptr, 1000000);

    std::printf("generating %ld traps (one in four of enterprise %s)...\n", n, kMatch);
    const Traps t = generate(n);
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before SEC first reads them.
    std::ofstream(dir + "/traps.txt") << t.lines;
    std::ofstream(dir + "/rules.sec") << "type=Single\nptype=RegExp\npattern=enterprise=1\\.3\\.6\\.1\\.4\\.1\\.4242 \n"
                                          "desc=forward\naction=write " << dir << "/sec.out $0\n";

    qzbench::Figure engRate, secRate, engCpu, secCpu;
    bool countsAgree = true;
    // At most `rounds`, fewer once the figures agree (bench/figures.h).
    for (qzbench::Rounds r(rounds); r.next();) {
        // In turns: a slow phase of the machine slows both.
        const double s0 = now();
        Run s = sec(dir);
        s.rate = double(n) / (now() - s0);
        Run e = engine(t, n);
        secRate.add(s.rate);
        secCpu.add(s.cpu);
        engRate.add(e.rate);
        engCpu.add(e.cpu);
        // Both counts are held against the number generated, not just against each other, so an
        // equal error on both sides shows too. The rounds go on after a mismatch; it decides the
        // exit status at the end.
        if (e.forwarded != t.matching || s.forwarded != t.matching) {
            std::fprintf(stderr, "round %d: engine forwarded %ld, SEC %ld, %ld match\n", r.done(), e.forwarded,
                         s.forwarded, t.matching);
            countsAgree = false;
        }
    }
    const qzbench::Figure ratio = engRate.over(secRate);
    std::printf("filter-only, %ld traps, %ld forwarded:\n", n, t.matching);
    std::printf("  anchor SEC (Single rule, text lines): %s events/s, %s CPU s\n", secRate.text().c_str(),
                secCpu.text("%.2f").c_str());
    std::printf("  engine (records, decode, rule set, processAll): %s events/s, %s CPU s\n", engRate.text().c_str(),
                engCpu.text("%.2f").c_str());
    std::printf("  ratio engine/SEC: %s (goal: 5 or more)%s%s\n", ratio.text("%.2f").c_str(),
                ratio.median() >= 5 ? "" : " -- goal not met",
                ratio.trusted() && engRate.trusted() && secRate.trusted() ? "" : " -- not to be trusted");
    qzbench::goalLine({"correlation engine filtering traps / SEC's Single rule", " events/s", "%.0f", false, 5.0},
                      secRate, engRate, ratio);
    // rmdir removes only an empty directory, so every file made in it has to go first.
    std::remove((dir + "/traps.txt").c_str());
    std::remove((dir + "/rules.sec").c_str());
    std::remove((dir + "/sec.out").c_str());
    std::remove((dir + "/engine.log").c_str());
    rmdir(dir.c_str());
    return countsAgree ? 0 : 1;
}
