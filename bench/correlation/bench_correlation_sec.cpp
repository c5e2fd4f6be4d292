// The correlation engine against SEC (the anchor) on the same trap stream in
// the same run: a filter, a threshold (at 10, 1,000 and 100,000 agents), a
// pair, and the three together; and rules that read the trap's bindings: a
// pair keyed by the agent and the link (at 10, 1,000 and 100,000 agents), alone
// and with the filter and the threshold.
//
// The stream: every trap comes from one of K agents; a quarter are of other
// enterprises (noise), a quarter are "config changed" (specific 4, what the
// filter forwards), and half are each agent's link down (2) and link up (3)
// in turns. Every trap has one binding, an interface index: the same in a
// link down and the link up that follows it (an agent's next link down names
// another). The rules:
//  - filter: forward every "config changed";
//  - threshold: the third link down of an agent within 3,600 s;
//  - pair: a link up within 3,600 s of its agent's link down;
//  - link pair: a link up within 3,600 s of the link down of its agent and
//    interface, keyed by the agent and the first binding (the trap is then
//    read past its identity, as rules on its bindings read it).
// SEC's rules are written as its users write them: Single for the filter,
// SingleWithThreshold with its window for the threshold, and for the pair a
// context per open link down (created with its lifetime by a Single, taken
// and deleted by the link up's Single; for the link pair a context per agent
// and interface), not a PairWithWindow over every open event. Windows
// expire on both sides; they are longer than a run, so both meanings agree on
// every result.
//
// Both sides are whole processes started by the same small launcher (forked
// before any trap is made, so neither child inherits the traps): SEC reads
// the traps as text lines, the engine reads them as trap-stream records and
// decodes each; both write every result, rule and agent, to a file. A run's
// rate is its traps over its wall time, start-up included on both sides;
// its peak memory is the child's peak resident size. The results are
// counted per rule and agent on both sides and the run fails when they
// differ.
//
// usage: bench_correlation_sec [TRAPS] [ROUNDS] [RULE]   (defaults 200000, 3
// and every rule; at 100,000 agents ten traps an agent, so that thresholds
// are reached; RULE, such as "filter+threshold+pair", runs that line alone,
// for a profile of one)
//        bench_correlation_sec --traps N AGENTS RECORDS LINES   writes a stream
//        bench_correlation_sec --engine MASK RECORDS OUT   the engine's side
//        alone (MASK: 1 filter, 2 threshold, 4 pair, 8 link pair, or their
//        sum), for a profiler
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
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
#include "qzsnmp_session.h"
#include "threshdnode.h"
#include "qzsnmp_trapstream.h"
#include "zrevent.h"

namespace {

constexpr int kAt = 3;
constexpr long kWindow = 3600;  // seconds: expires, but not within a run
const char kEnterprise[] = "1.3.6.1.4.1.4242";

enum Rule { kFilter = 1, kThreshold = 2, kPair = 4, kAll = 7, kLinkPair = 8, kAllByLink = 11 };

std::vector<ObjectID> oid(const std::string& dotted) {
    std::vector<ObjectID> v;
    std::stringstream ss(dotted);
    std::string part;
    while (std::getline(ss, part, '.')) v.push_back(ObjectID(std::stoul(part)));
    return v;
}

std::string agentText(long key) {
    char a[32];
    std::snprintf(a, sizeof a, "10.%d.%d.%d", int((key >> 16) & 255), int((key >> 8) & 255), int(key & 255));
    return a;
}

// The stream, written to two files: trap-stream records and text lines.
void generate(long n, long keys, const std::string& records, const std::string& lines) {
    QZsnmpSession session{};
    char community[] = "public";
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    std::FILE* rec = std::fopen(records.c_str(), "w");
    std::FILE* txt = std::fopen(lines.c_str(), "w");
    if (!rec || !txt) std::exit(1);
    std::mt19937 rnd{uint32_t(keys)};
    std::vector<char> down(size_t(keys), 0);  // the agent's next link trap is an up
    std::vector<int32_t> link(size_t(keys), 0);  // the interface of the agent's open link down
    for (long i = 0; i < n; ++i) {
        const long key = long(rnd() % uint32_t(keys));
        const unsigned kind = rnd() % 4;
        std::string ent = kEnterprise;
        int specific;
        int32_t ifIndex = int32_t(i % 48 + 1);
        if (kind == 0) {
            ent = "1.3.6.1.4.1." + std::to_string(5000 + i % 7);
            specific = 1;
        } else if (kind == 1) {
            specific = 4;
        } else {
            specific = down[size_t(key)] ? 3 : 2;
            down[size_t(key)] = !down[size_t(key)];
            if (specific == 2)
                link[size_t(key)] = ifIndex;
            else
                ifIndex = link[size_t(key)];
        }
        std::vector<ObjectID> e = oid(ent), ifName = oid("1.3.6.1.2.1.2.2.1.1." + std::to_string(ifIndex));
        QZsnmpVarBind index{};
        index.oid = ifName.data();
        index.oid_length = uint32_t(ifName.size());
        index.type = 0x02;
        index.val.integer = &ifIndex;
        index.val_len = sizeof ifIndex;
        QZsnmpPdu pdu{};
        pdu.command = 0xA4;
        pdu.enterprise = e.data();
        pdu.enterprise_length = uint32_t(e.size());
        const uint8_t agent[4] = {10, uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
        std::memcpy(&pdu.agent_addr, agent, 4);
        pdu.generic_type = 6;
        pdu.specific_type = specific;
        pdu.time = uint32_t(i);
        pdu.variables = &index;
        uint8_t buf[4500];
        int len = sizeof buf;
        if (encodeEventPdu(&session, &pdu, buf, &len) != 0) {
            std::fprintf(stderr, "trap %ld does not encode\n", i);
            std::exit(1);
        }
        trap_headerEMS h{len, 0, 0, int32_t(i), QZ_TRAPSTREAM_TRAP, QZ_TRAPSTREAM_NO_CATEGORY};
        std::fwrite(&h, sizeof h, 1, rec);
        std::fwrite(buf, size_t(len), 1, rec);
        std::fprintf(txt, "trap enterprise=%s agent=%s generic=6 specific=%d ifindex=%d\n", ent.c_str(),
                     agentText(key).c_str(), specific, int(ifIndex));
    }
    if (std::fclose(rec) != 0 || std::fclose(txt) != 0) std::exit(1);
}

// ---- the engine's side, run in a child of the launcher ----

// Writes each forward's rule set and agent to the results file, as the
// daemon's results file says them.
class Writer : public CorrelationAppl {
public:
    Writer(const char* name, std::FILE* out) : CorrelationAppl(nullptr), name_(name), out_(out) {
        correlationDefName(name);
    }
    void deliver(_ESEMsg& m) override {
        int kind = 0;
        unsigned long cid = 0;
        EseBlock block{0, nullptr};
        m.rewind();
        m.getNextIntParameter(&kind);
        m.getNextULongParameter(&cid);
        if (kind != 1 || m.parameterType(2) != ESE_BLOCK || m.getNextBlockParameter(&block) != 0) return;
        m.rewind();
        auto* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        char line[64];
        const size_t named = std::min(std::strlen(name_), sizeof line - 20);
        std::memcpy(line, name_, named);
        char* at = line + named;
        *at++ = ' ';
        if (p && decodeEventPdu(p, reinterpret_cast<const uint8_t*>(block.bytes), block.length) == 0) {
            // The dotted address by hand: inet_ntop formats with printf.
            uint8_t a[4];
            std::memcpy(a, &p->agent_addr, 4);
            for (int i = 0; i < 4; ++i) {
                if (i) *at++ = '.';
                const unsigned v = a[i];
                if (v >= 100) *at++ = char('0' + v / 100);
                if (v >= 10) *at++ = char('0' + v / 10 % 10);
                *at++ = char('0' + v % 10);
            }
        } else {
            *at++ = '?';
        }
        *at++ = '\n';
        QZsnmpFreePdu(p);
        std::fwrite(line, 1, size_t(at - line), out_);
    }

private:
    const char* name_;
    std::FILE* out_;
};

std::string engineRules(Rule r) {
    const std::string w = std::to_string(kWindow), ent = kEnterprise;
    auto trapId = [&](const char* label, int specific, const char* next) {
        return std::string(label) + " TrapID " + next + "\n\"\" " + ent + " 6 \"" + std::to_string(specific) +
               "\" 0 \"\" \"\" \"\" 0\n";
    };
    switch (r) {
    case kFilter:
        return "R RuleSet C\nfilter 0\n" + trapId("C", 4, "F") + "F ForwardCorr\nf\n";
    case kThreshold:
        return "R RuleSet D\nthreshold 0\n" + trapId("D", 2, "T") + "T EventThresh F\n1 " + std::to_string(kAt) +
               " " + w + " 0 ~ Origin ~ at\nF ForwardCorr\nf\n";
    case kPair:
        return "R RuleSet D U\npair 0\n" + trapId("D", 2, "J") + trapId("U", 3, "J.2") + "J AttrJoin F\n\"\" 0 \"\" " +
               w + " pair 0 \"Origin Origin 0~\"\nF ForwardCorr\nf\n";
    case kLinkPair:
        return "R RuleSet D U\nlinkpair 0\n" + trapId("D", 2, "J") + trapId("U", 3, "J.2") +
               "J AttrJoin F\n\"\" 0 \"\" " + w + " linkpair 0 \"Origin Origin 0~1 1 0~\"\nF ForwardCorr\nf\n";
    default:
        return "";
    }
}

struct Loaded {
    CorrelationDef* def;
    Writer* appl;
};

// Runs the rules in `mask` over the records, each a rule set of its own,
// and writes their results to `out`.
int engineChild(int mask, const char* records, const char* out) {
    std::string log = std::string(out) + ".log";
    AotLog.open(log.c_str(), nullptr, 1000000);
    static char community[] = "public";
    static QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    CorrelationAppl::setSession(&session);
    // As an operator running 100,000 agents sets ZRCORRD_THRESHOLD_LIMIT:
    // the default cap would drop groups before their third trap.
    EventThreshDnode::collectionLimit = 200000;
    std::FILE* results = std::fopen(out, "w");
    std::FILE* in = std::fopen(records, "r");
    if (!results || !in) return 2;
    std::vector<Loaded> sets;
    ActionProcessorList list;
    for (Rule r : {kFilter, kThreshold, kPair, kLinkPair}) {
        if (!(mask & r)) continue;
        auto* def = new CorrelationDef;
        std::istringstream text(engineRules(r));
        if (def->load(text) != 0) return 3;
        auto* appl = new Writer(r == kFilter      ? "filter"
                                : r == kThreshold ? "threshold"
                                : r == kPair      ? "pair"
                                                  : "linkpair",
                                results);
        ZR_REF(appl, "bench");
        appl->adoptDefinition(def);
        CorrDnodeSetup setup(appl);
        def->setup(&setup);
        def->enableEventExpiry();
        list.add(appl);
        sets.push_back({def, appl});
    }
    trap_headerEMS h;
    std::vector<uint8_t> body;
    while (std::fread(&h, sizeof h, 1, in) == 1) {
        if (h.len <= 0 || h.len > 65536) return 4;
        body.resize(size_t(h.len));
        if (std::fread(body.data(), body.size(), 1, in) != 1) return 4;
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (decodeEventPdu(pdu, body.data(), h.len) != 0) return 5;
        auto* event = new EventData(new EventInst(pdu));
        ZR_REF(event, "bench");
        for (auto& s : sets) s.def->resolve(event);
        list.processAll();
        ZR_UNREF(event, "bench");
    }
    for (auto& s : sets) {
        s.appl->releaseResources();
        list.remove(s.appl);
        ZR_UNREF(s.appl, "bench");
    }
    std::fclose(in);
    return std::fclose(results) == 0 ? 0 : 6;
}

// ---- the launcher ----

struct Command {
    int engine;  // 1: the engine's child, 0: SEC
    int mask;
    char input[256];  // records or lines
    char conf[256];   // SEC's rules
    char out[256];
};

struct Answer {
    long status;
    long maxRssKb;
    double wall;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Started before any trap is made: its children's peak resident sizes are
// then their own, not the traps'.
class Launcher {
public:
    void start() {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) std::exit(1);
        std::fflush(nullptr);
        if (fork() == 0) {
            close(down[1]);
            close(up[0]);
            Command c;
            while (read(down[0], &c, sizeof c) == sizeof c) {
                const double t0 = now();
                pid_t pid = fork();
                if (pid == 0) {
                    if (c.engine) _exit(engineChild(c.mask, c.input, c.out));
                    const std::string conf = std::string("-conf=") + c.conf, input = std::string("-input=") + c.input;
                    execlp("sec", "sec", conf.c_str(), input.c_str(), "-notail", "-log=/dev/null", (char*)nullptr);
                    _exit(127);
                }
                int status = 0;
                rusage u{};
                wait4(pid, &status, 0, &u);
                Answer a{WIFEXITED(status) ? WEXITSTATUS(status) : 128, u.ru_maxrss, now() - t0};
                if (write(up[1], &a, sizeof a) != sizeof a) _exit(1);
            }
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    Answer run(const Command& c) {
        Answer a{};
        if (write(to_, &c, sizeof c) != sizeof c || read(from_, &a, sizeof a) != sizeof a) std::exit(1);
        return a;
    }

private:
    int to_ = -1, from_ = -1;
};

std::string secRules(int mask, const std::string& out) {
    const std::string head = "ptype=RegExp\npattern=enterprise=1\\.3\\.6\\.1\\.4\\.1\\.4242 agent=(\\S+) generic=6 ";
    const std::string w = std::to_string(kWindow);
    std::string s;
    if (mask & kFilter)
        s += "type=Single\n" + head + "specific=4 \ndesc=filter $1\naction=write " + out + " filter $1\n\n";
    if (mask & kThreshold)
        s += "type=SingleWithThreshold\n" + head + "specific=2 \ndesc=threshold $1\naction=write " + out +
             " threshold $1\nwindow=" + w + "\nthresh=" + std::to_string(kAt) + "\ncontinue=TakeNext\n\n";
    if (mask & kPair)
        s += "type=Single\n" + head + "specific=2 \ndesc=down $1\naction=create down_$1 " + w + "\n\n" +
             "type=Single\n" + head + "specific=3 \ncontext=down_$1\ndesc=up $1\naction=write " + out +
             " pair $1; delete down_$1\n\n";
    if (mask & kLinkPair)
        s += "type=Single\n" + head + "specific=2 ifindex=(\\d+)$\ndesc=link down $1 $2\naction=create link_$1_$2 " +
             w + "\n\n" + "type=Single\n" + head + "specific=3 ifindex=(\\d+)$\ncontext=link_$1_$2\n" +
             "desc=link up $1 $2\naction=write " + out + " linkpair $1; delete link_$1_$2\n\n";
    return s;
}

// Results per rule and agent.
std::map<std::string, long> counted(const std::string& file, long& total) {
    std::map<std::string, long> m;
    std::ifstream f(file);
    std::string line;
    total = 0;
    while (std::getline(f, line)) {
        ++m[line];
        ++total;
    }
    return m;
}

void copy(char (&to)[256], const std::string& from) { std::snprintf(to, sizeof to, "%s", from.c_str()); }

struct Case {
    const char* name;
    int mask;
    long keys;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--traps") == 0) {
        generate(std::atol(argv[2]), std::atol(argv[3]), argv[4], argv[5]);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--engine") == 0) return engineChild(std::atoi(argv[2]), argv[3], argv[4]);
    const long n = argc > 1 ? std::atol(argv[1]) : 200000;
    const int rounds = qzbench::rounds(argc > 2 ? std::atoi(argv[2]) : 3);
    const std::string only = argc > 3 ? argv[3] : "";
    Launcher launcher;
    launcher.start();
    char tmpl[] = "/tmp/bench_corr_sec.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string records = dir + "/traps.rec", lines = dir + "/traps.txt", conf = dir + "/rules.sec",
                      secOut = dir + "/sec.out", engOut = dir + "/engine.out";
    bool agree = true, goalsMet = true;
    const Case cases[] = {
        {"filter", kFilter, 1000},          {"threshold", kThreshold, 10},  {"threshold", kThreshold, 1000},
        {"threshold", kThreshold, 100000},  {"pair", kPair, 1000},          {"filter+threshold+pair", kAll, 1000},
        {"link pair", kLinkPair, 10},       {"link pair", kLinkPair, 1000}, {"link pair", kLinkPair, 100000},
        {"filter+threshold+link pair", kAllByLink, 10},
        {"filter+threshold+link pair", kAllByLink, 1000},
        {"filter+threshold+link pair", kAllByLink, 100000},
    };
    long generatedFor = -1, traps = 0;
    // Each case's goals, printed together at the end for the run's table.
    struct Stated {
        std::string what;
        const char *unit, *format;
        bool atMost;
        double bound;
        qzbench::Figure anchor, ours, ratio;
    };
    std::vector<Stated> stated;
    for (const Case& c : cases) {
        if (!only.empty() && only != c.name) continue;
        if (c.keys != generatedFor) {
            traps = std::max(n, 10 * c.keys);
            generate(traps, c.keys, records, lines);
            generatedFor = c.keys;
        }
        std::ofstream(conf) << secRules(c.mask, secOut);
        Command sc{0, c.mask, {}, {}, {}}, ec{1, c.mask, {}, {}, {}};
        copy(sc.input, lines);
        copy(sc.conf, conf);
        copy(sc.out, secOut);
        copy(ec.input, records);
        copy(ec.out, engOut);
        qzbench::Figure secRate, engRate, secMem, engMem;
        long results = 0;
        bool same = true;
        for (int r = 0; r < rounds; ++r) {
            std::remove(secOut.c_str());
            const Answer s = launcher.run(sc);
            const Answer e = launcher.run(ec);
            if (s.status != 0 || e.status != 0) {
                std::fprintf(stderr, "%s: SEC exited %ld, the engine %ld%s\n", c.name, s.status, e.status,
                             s.status == 127 ? " (is sec installed? tools/setup-deps.sh)" : "");
                return 1;
            }
            secRate.add(double(traps) / s.wall);
            engRate.add(double(traps) / e.wall);
            secMem.add(double(s.maxRssKb) / 1024);
            engMem.add(double(e.maxRssKb) / 1024);
            long secTotal = 0, engTotal = 0;
            const auto sm = counted(secOut, secTotal), em = counted(engOut, engTotal);
            results = engTotal;
            if (sm != em) {
                same = agree = false;
                long differ = 0;
                for (const auto& [k, v] : em)
                    if (auto it = sm.find(k); it == sm.end() || it->second != v) ++differ;
                for (const auto& [k, v] : sm)
                    if (em.find(k) == em.end()) ++differ;
                std::fprintf(stderr, "%s, %ld agents, round %d: results differ for %ld rule-agent pairs "
                                     "(SEC %ld results, engine %ld)\n",
                             c.name, c.keys, r + 1, differ, secTotal, engTotal);
            }
        }
        const qzbench::Figure ratio = engRate.over(secRate), memRatio = engMem.over(secMem);
        const bool fast = ratio.median() >= 5, small = memRatio.median() <= 1;
        goalsMet = goalsMet && fast && small;
        std::printf("%s, %ld agents, %ld traps, %ld results (per rule and agent: %s):\n", c.name, c.keys, traps,
                    results, same ? "the same on both sides" : "DIFFERENT");
        std::printf("  anchor SEC: %s events/s, peak %s\n", secRate.text().c_str(),
                    secMem.text("%.1f", " MiB").c_str());
        std::printf("  engine:     %s events/s, peak %s\n", engRate.text().c_str(),
                    engMem.text("%.1f", " MiB").c_str());
        std::printf("  ratio engine/SEC: %s events/s (goal: 5 or more)%s; %s memory (goal: 1 or less)%s\n",
                    ratio.text("%.2f").c_str(), fast ? "" : " -- goal not met", memRatio.text("%.2f").c_str(),
                    small ? "" : " -- goal not met");
        qzbench::warnIfUntrusted("SEC events/s", secRate);
        qzbench::warnIfUntrusted("engine events/s", engRate);
        const std::string which = std::string(c.name) + ", " + std::to_string(c.keys) + " agents";
        stated.push_back(
            {"engine / SEC, events/s, " + which, " events/s", "%.0f", false, 5.0, secRate, engRate, ratio});
        stated.push_back({"engine / SEC, peak memory, " + which, " MiB", "%.1f", true, 1.0, secMem, engMem, memRatio});
        std::fflush(stdout);  // each line as it is measured, the runs are long
    }
    std::printf("%s\n", goalsMet ? "every goal met (5x SEC's events/s, at most its peak memory)"
                                 : "a goal is not met: see the lines marked above");
    for (const Stated& g : stated)
        qzbench::goalLine({g.what.c_str(), g.unit, g.format, g.atMost, g.bound}, g.anchor,
                          g.ours, g.ratio);
    for (const std::string& f : {records, lines, conf, secOut, engOut, engOut + ".log"}) std::remove(f.c_str());
    rmdir(dir.c_str());
    return agree ? 0 : 1;
}
