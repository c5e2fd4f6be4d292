// The correlation engine against SEC (the anchor) on the same trap stream in
// the same run: a filter, a threshold (at 10, 1,000 and 100,000 agents), a
// pair, and the three together; and rules that read the trap's bindings: a
// pair keyed by the agent and the link (at 10, 1,000 and 100,000 agents), alone
// and with the filter and the threshold, and a delay of the link down until
// its link up (at 10, 1,000 and 100,000 agents).
//
// Two streams. In both every trap comes from one of K agents; a quarter are
// of other enterprises (noise), a quarter are "config changed" (specific 4,
// what the filter forwards), and half are link downs (2) and link ups (3).
// Every trap has one binding, an interface index. In the first (for the
// filter, threshold and pair) each agent's link traps come in turns, a down
// then the up of the same interface. In the second (for the rows by link) an
// agent often has two links open at once, the up that follows may name
// either, and a few downs are never answered (see generateLinks): a rule
// keyed by the agent alone then pairs or resets the wrong link, and the
// results, which name the link, differ. The rules:
//  - filter: forward every "config changed";
//  - threshold: the third link down of an agent within 3,600 s;
//  - pair: a link up within 3,600 s of its agent's link down;
//  - link pair: a link up within 3,600 s of the link down of its agent and
//    interface, keyed by the agent and the first binding (the trap is then
//    read past its identity, as rules on its bindings read it);
//  - link delay: a link down not answered by the link up of its agent and
//    interface within the window (kLinkDelayWindow) is forwarded when the
//    window has passed; the engine's delay node against SEC's context with
//    a lifetime and an action at its end.
// SEC's rules are written as its users write them: Single for the filter,
// SingleWithThreshold with its window for the threshold, and for the pair a
// context per open link down (created with its lifetime by a Single, taken
// and deleted by the link up's Single; for the link pair a context per agent
// and interface), not a PairWithWindow over every open event; for the delay
// a context per open link whose end writes the alarm. The pairs' windows
// expire on both sides; they are longer than a run, so both meanings agree
// on every result. The delay's window is short: its rows feed both sides
// through a pipe that stays open until every window has run out, and leave
// that time out of the rate. The stream's answers come within a small part
// of a second, so after it the rows feed a timed tail of links, half
// answered a little inside the window and half a little after it: a window
// a second shorter or longer than the rules' then tells other links than
// the anchor's, and the run fails.
//
// Both sides are whole processes started by the same small launcher (forked
// before any trap is made, so neither child inherits the traps): SEC reads
// the traps as text lines, the engine reads them as trap-stream records and
// decodes each, with the daemon's heartbeat once a second; both write every
// result, rule and agent (and link, by link), to a file. A run's rate is its
// traps over its wall time, start-up included on both sides; its peak memory
// is the child's peak resident size. The results are counted per rule and
// agent (and link) on both sides and the run fails when they differ, or when
// a row has none.
//
// usage: bench_correlation_sec [TRAPS] [ROUNDS] [RULE]   (defaults 100000, 3
// and every rule; at 100,000 agents four traps an agent, so that thresholds
// are reached; RULE, such as "filter+threshold+pair", runs that line alone,
// for a profile of one)
//        bench_correlation_sec --traps N AGENTS RECORDS LINES   writes the
//        first stream (--links: the second)
//        bench_correlation_sec --engine MASK RECORDS OUT   the engine's side
//        alone (MASK: 1 filter, 2 threshold, 4 pair, 8 link pair, 16 link
//        delay, or their sum; RECORDS "-": the standard input), for a
//        profiler
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <csignal>
#include <thread>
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

enum Rule { kFilter = 1, kThreshold = 2, kPair = 4, kAll = 7, kLinkPair = 8, kAllByLink = 11, kLinkDelay = 16 };

// The link delay's window: the delay releases a held link down at the first
// heartbeat at which it is kLinkDelayWindow whole seconds old; SEC's context
// of lifetime kLinkDelayWindow - 1 runs out at that same second (it lives
// while its age in whole seconds is not past its lifetime). A link up comes
// within a few hundred traps of its down, a small part of a second on either
// side, so both sides reset the same downs and release the same.
constexpr long kLinkDelayWindow = 2;
// Both inputs stay open after the timed tail's last part until the side's
// results hold the alarms of the tail's links answered after the window,
// and at most this long, for its windows' ends to be written on both
// sides: its downs' windows ran out before that part (so did the stream's,
// older still, and each side writes the ends it finds due at once: SEC at
// each second, the engine's heartbeat as often, a tenth of a second apart
// while no trap comes, each flushing its results then); a run's rate
// leaves the wait out.
constexpr int kLinkDelayHoldMs = 1200;
// Traps an agent at 100,000 agents: enough for a third link down of many.
constexpr long kTrapsAnAgent = 4;
// The stream's kinds: the agent's link traps in turns, or links of their
// own (see generateLinks).
enum Stream { kTurns = 0, kLinks = 1 };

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

// One trap of the stream, written to both files.
struct TrapWriter {
    std::FILE* rec;
    std::FILE* txt;
    QZsnmpSession session{};
    char community[7] = "public";
    TrapWriter(std::FILE* r, std::FILE* t) : rec(r), txt(t) {
        session.community = reinterpret_cast<uint8_t*>(community);
        session.community_len = 6;
    }
    void write(long i, long key, const std::string& ent, int specific, int32_t ifIndex) {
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
};

// The links' stream: noise and "config changed" as in the other, and link
// traps of links of their own: each link down names an interface its agent
// never named before; 31 of 32 get their link up within 64 traps (later
// only while ups wait their turn), the rest never: the delay's alarms, few,
// as where links mostly flap (the engine, many times SEC's speed, holds the
// unanswered downs of more traps within one window). Half the downs
// are followed by another of the same agent, so that an agent often has two
// links open at once and the up that comes first names the older or the
// newer as it falls: a pair or a delay keyed by the agent without the
// interface takes the older one for both and tells the wrong interface (the
// results name it), and the downs never answered are then others.
void generateLinks(long n, long keys, const std::string& records, const std::string& lines) {
    std::FILE* rec = std::fopen(records.c_str(), "w");
    std::FILE* txt = std::fopen(lines.c_str(), "w");
    if (!rec || !txt) std::exit(1);
    TrapWriter w(rec, txt);
    std::mt19937 rnd{uint32_t(keys) + 7};
    std::vector<int32_t> named(size_t(keys), 0);  // the agent's interfaces named so far
    std::multimap<long, std::pair<long, int32_t>> ups;  // due at, agent and interface
    long follow = -1;  // the agent of the next link down, when it has one
    for (long i = 0; i < n; ++i) {
        const unsigned kind = rnd() % 4;
        if (kind == 0) {
            w.write(i, long(rnd() % uint32_t(keys)), "1.3.6.1.4.1." + std::to_string(5000 + i % 7), 1,
                    int32_t(i % 48 + 1));
        } else if (kind == 1) {
            w.write(i, long(rnd() % uint32_t(keys)), kEnterprise, 4, int32_t(i % 48 + 1));
        } else if (!ups.empty() && ups.begin()->first <= i) {
            w.write(i, ups.begin()->second.first, kEnterprise, 3, ups.begin()->second.second);
            ups.erase(ups.begin());
        } else {
            const long key = follow >= 0 ? follow : long(rnd() % uint32_t(keys));
            follow = follow < 0 && rnd() % 2 == 0 ? key : -1;
            const int32_t ifIndex = ++named[size_t(key)];
            w.write(i, key, kEnterprise, 2, ifIndex);
            if (rnd() % 32 != 0) ups.emplace(i + 1 + long(rnd() % 64), std::make_pair(key, ifIndex));
        }
    }
    if (std::fclose(rec) != 0 || std::fclose(txt) != 0) std::exit(1);
}

// The delay's timed tail, fed after the links' stream in three parts, each
// in a records file and a lines file of its own (PATH.0, .1, .2): part 0
// opens kTailLinks links on interfaces no trap named before; part 1, fed
// kTailInside seconds after part 0, answers the first half of them within
// the window, part 2, fed kTailOutside seconds after part 0, answers the
// other half once it has run out. Both sides must hold back the first half
// and forward the second: a window shorter or longer than the rules' by a
// second tells other links than the anchor's.
constexpr int kTailLinks = 16;
constexpr double kTailInside = 1.3;
constexpr double kTailOutside = 2.5;

// The tail's link of index j: its agent and interface.
long tailAgent(int j, long keys) { return long(j) % keys; }
int32_t tailInterface(int j) { return int32_t(1000000 + j); }

// The results lines of the tail's links answered after the window, as both
// sides write them.
std::vector<std::string> tailAlarms(long keys) {
    std::vector<std::string> lines;
    for (int j = kTailLinks / 2; j < kTailLinks; ++j)
        lines.push_back("linkdelay " + agentText(tailAgent(j, keys)) + " " + std::to_string(tailInterface(j)));
    return lines;
}

void generateDelayTail(long keys, const std::string& records, const std::string& lines) {
    for (int part = 0; part < 3; ++part) {
        const std::string suffix = "." + std::to_string(part);
        std::FILE* rec = std::fopen((records + suffix).c_str(), "w");
        std::FILE* txt = std::fopen((lines + suffix).c_str(), "w");
        if (!rec || !txt) std::exit(1);
        TrapWriter w(rec, txt);
        for (int j = 0; j < kTailLinks; ++j) {
            const bool answeredInside = j < kTailLinks / 2;
            if (part == 1 && !answeredInside) continue;
            if (part == 2 && answeredInside) continue;
            w.write(1000000 + part * kTailLinks + j, tailAgent(j, keys), kEnterprise, part == 0 ? 2 : 3,
                    tailInterface(j));
        }
        if (std::fclose(rec) != 0 || std::fclose(txt) != 0) std::exit(1);
    }
}

// The stream of turns, written to two files: trap-stream records and text
// lines.
void generate(long n, long keys, const std::string& records, const std::string& lines) {
    std::FILE* rec = std::fopen(records.c_str(), "w");
    std::FILE* txt = std::fopen(lines.c_str(), "w");
    if (!rec || !txt) std::exit(1);
    TrapWriter w(rec, txt);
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
        w.write(i, key, ent, specific, ifIndex);
    }
    if (std::fclose(rec) != 0 || std::fclose(txt) != 0) std::exit(1);
}

// ---- the engine's side, run in a child of the launcher ----

// Writes each forward's rule set and agent to the results file, as the
// daemon's results file says them.
class Writer : public CorrelationAppl {
public:
    // withLink: the line names the link as well (the trap's interface).
    Writer(const char* name, std::FILE* out, bool withLink)
        : CorrelationAppl(nullptr), name_(name), out_(out), withLink_(withLink) {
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
            if (withLink_) {
                const QZsnmpVarBind* v = p->variables;
                *at++ = ' ';
                if (v && v->val.integer)
                    at = std::to_chars(at, line + sizeof line - 1, long(*v->val.integer)).ptr;
                else
                    *at++ = '?';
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
    bool withLink_;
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
    case kLinkDelay:
        // A link down held until its own link up resets it; released to the
        // forward when none came within the window.
        return "R RuleSet D U\nlinkdelay 0\n" + trapId("D", 2, "L") + trapId("U", 3, "L.2") +
               "L AttrDelay F\n\"\" 0 \"\" " + std::to_string(kLinkDelayWindow) +
               " linkdelay 0 0 0 \"Origin Origin 0~1 1 0~\"\nF ForwardCorr\nf\n";
    default:
        return "";
    }
}

struct Loaded {
    CorrelationDef* def;
    Writer* appl;
};

// Trap-stream records from a file or a pipe ("-": the standard input). While
// none is there to read, and once a second while they are, `beat` runs: the
// daemon's heartbeat, which lets the delay's held events go.
class RecordReader {
public:
    RecordReader(int fd, std::function<void()> beat) : fd_(fd), beat_(std::move(beat)), buf_(1 << 16) {}
    // False at the end of the input; exits on a record cut short or too long.
    bool next(std::vector<uint8_t>& body) {
        trap_headerEMS h;
        if (!fill(sizeof h)) return false;
        std::memcpy(&h, buf_.data() + at_, sizeof h);
        if (h.len <= 0 || h.len > 65536) std::exit(4);
        if (!fill(sizeof h + size_t(h.len))) std::exit(4);
        body.assign(buf_.data() + at_ + sizeof h, buf_.data() + at_ + sizeof h + size_t(h.len));
        at_ += sizeof h + size_t(h.len);
        const time_t now = time(nullptr);
        if (now != lastBeat_) {
            lastBeat_ = now;
            beat_();
        }
        return true;
    }

private:
    // At least n bytes from at_ on; false at the end of the input before them.
    bool fill(size_t n) {
        while (end_ - at_ < n) {
            if (at_ > 0) {
                std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
                end_ -= at_;
                at_ = 0;
            }
            if (buf_.size() < n) buf_.resize(n);
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) == 0) {
                beat_();
                continue;
            }
            const ssize_t got = read(fd_, buf_.data() + end_, buf_.size() - end_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            end_ += size_t(got);
        }
        return true;
    }

    int fd_;
    std::function<void()> beat_;
    std::vector<uint8_t> buf_;
    size_t at_ = 0, end_ = 0;
    time_t lastBeat_ = 0;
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
    const int in = std::strcmp(records, "-") == 0 ? 0 : open(records, O_RDONLY);
    if (!results || in < 0) return 2;
    std::vector<Loaded> sets;
    ActionProcessorList list;
    for (Rule r : {kFilter, kThreshold, kPair, kLinkPair, kLinkDelay}) {
        if (!(mask & r)) continue;
        auto* def = new CorrelationDef;
        std::istringstream text(engineRules(r));
        if (def->load(text) != 0) return 3;
        auto* appl = new Writer(r == kFilter      ? "filter"
                                : r == kThreshold ? "threshold"
                                : r == kPair      ? "pair"
                                : r == kLinkPair  ? "linkpair"
                                                  : "linkdelay",
                                results, r == kLinkPair || r == kLinkDelay);
        ZR_REF(appl, "bench");
        appl->adoptDefinition(def);
        CorrDnodeSetup setup(appl);
        def->setup(&setup);
        def->enableEventExpiry();
        list.add(appl);
        sets.push_back({def, appl});
    }
    RecordReader reader(in, [&] {
        for (auto& s : sets) s.def->processHeartbeat();
        list.processAll();
        std::fflush(results);  // what the heartbeat released is in the file, as SEC's lines are
    });
    std::vector<uint8_t> body;
    while (reader.next(body)) {
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (decodeEventPdu(pdu, body.data(), int(body.size())) != 0) return 5;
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
    if (in != 0) close(in);
    return std::fclose(results) == 0 ? 0 : 6;
}

// ---- the launcher ----

struct Command {
    int engine;  // 1: the engine's child, 0: SEC
    int mask;
    int holdMs;       // 0: the child reads the file; else a pipe that stays open up to this long after it
    char input[256];  // records or lines
    char tail[256];   // "" or the timed tail's files, PATH.0 to .2, fed after the input
    char conf[256];   // SEC's rules
    char out[256];
    long keys;  // the agents of the stream and its tail
};

struct Answer {
    long status;
    long maxRssKb;
    double wall;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Writes the file into the pipe as the child reads it; false once the
// child is gone (its status tells).
bool feedFile(const char* file, int to) {
    const int from = open(file, O_RDONLY);
    std::vector<char> buf(1 << 16);
    ssize_t got;
    bool open = true;
    while (open && from >= 0 && (got = read(from, buf.data(), buf.size())) > 0) {
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = write(to, buf.data() + put, size_t(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                open = false;
                break;
            }
            put += n;
        }
    }
    if (from >= 0) close(from);
    return open;
}

// Sleeps until the wall clock reads `at`, in seconds since the epoch.
void sleepUntilWall(double at) {
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (at > wall) std::this_thread::sleep_for(std::chrono::duration<double>(at - wall));
}

// Whether every one of the lines is in the file.
bool holdsLines(const char* file, const std::vector<std::string>& lines) {
    std::ifstream f(file);
    std::string line;
    size_t found = 0;
    std::vector<bool> seen(lines.size(), false);
    while (found < lines.size() && std::getline(f, line))
        for (size_t i = 0; i < lines.size(); ++i)
            if (!seen[i] && line == lines[i]) {
                seen[i] = true;
                ++found;
            }
    return found == lines.size();
}

// Writes the file into the pipe as the child reads it, then the timed tail
// when there is one, then keeps the pipe open until the child's results
// `out` hold the tail's alarms, for holdMs at most, before it closes it:
// the child's input ends then. Returns the seconds from the end of the
// file's feed to the close, which a run's rate leaves out.
double feedAndHold(const char* file, const char* tail, int to, int holdMs, const char* out, long keys) {
    bool open = feedFile(file, to);
    const double fed = now();
    if (open && tail[0] != '\0') {
        // Part 0 just after a wall-clock second begins, half a second at
        // least after the stream (what is still in the pipe is read by
        // then): both sides count a held event's age in whole seconds, so
        // its window is then as long as the rules say, less the 50 ms.
        const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const double start = std::floor(wall + 0.5) + 1.05;
        const double offsets[3] = {0, kTailInside, kTailOutside};
        for (int part = 0; open && part < 3; ++part) {
            sleepUntilWall(start + offsets[part]);
            open = feedFile((std::string(tail) + "." + std::to_string(part)).c_str(), to);
        }
    }
    const std::vector<std::string> alarms = tail[0] != '\0' ? tailAlarms(keys) : std::vector<std::string>();
    for (const double until = now() + holdMs / 1000.0; now() < until && (alarms.empty() || !holdsLines(out, alarms));)
        std::this_thread::sleep_for(std::chrono::milliseconds(alarms.empty() ? holdMs : 20));
    close(to);
    return now() - fed;
}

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
            std::signal(SIGPIPE, SIG_IGN);  // a child that ends early is told by its status
            while (read(down[0], &c, sizeof c) == sizeof c) {
                int feed[2] = {-1, -1};
                if (c.holdMs > 0 && pipe(feed) != 0) _exit(1);
                const double t0 = now();
                pid_t pid = fork();
                if (pid == 0) {
                    std::signal(SIGPIPE, SIG_DFL);
                    const bool piped = c.holdMs > 0;
                    if (piped) {
                        dup2(feed[0], 0);
                        close(feed[0]);
                        close(feed[1]);
                    }
                    if (c.engine) _exit(engineChild(c.mask, piped ? "-" : c.input, c.out));
                    const std::string conf = std::string("-conf=") + c.conf,
                                      input = std::string("-input=") + (piped ? "-" : c.input);
                    execlp("sec", "sec", conf.c_str(), input.c_str(), "-notail", "-log=/dev/null", (char*)nullptr);
                    _exit(127);
                }
                double leftOut = 0;
                if (c.holdMs > 0) {
                    close(feed[0]);
                    leftOut = feedAndHold(c.input, c.tail, feed[1], c.holdMs, c.out, c.keys);
                }
                int status = 0;
                rusage u{};
                wait4(pid, &status, 0, &u);
                Answer a{WIFEXITED(status) ? WEXITSTATUS(status) : 128, u.ru_maxrss, now() - t0 - leftOut};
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
             "desc=link up $1 $2\naction=write " + out + " linkpair $1 $2; delete link_$1_$2\n\n";
    // The delay as SEC's users write it: a context per open link whose
    // lifetime's end writes the alarm, deleted (without it) by the link up.
    if (mask & kLinkDelay)
        s += "type=Single\n" + head + "specific=2 ifindex=(\\d+)$\ndesc=link delay down $1 $2\n" +
             "action=create delay_$1_$2 " + std::to_string(kLinkDelayWindow - 1) + " (write " + out +
             " linkdelay $1 $2)\n\n" + "type=Single\n" + head + "specific=3 ifindex=(\\d+)$\ncontext=delay_$1_$2\n" +
             "desc=link delay up $1 $2\naction=delete delay_$1_$2\n\n";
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
    Stream stream;
    double goal;  // engine / SEC, events a second: at least this
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && (std::strcmp(argv[1], "--traps") == 0 || std::strcmp(argv[1], "--links") == 0)) {
        (argv[1][2] == 't' ? generate : generateLinks)(std::atol(argv[2]), std::atol(argv[3]), argv[4], argv[5]);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--engine") == 0) return engineChild(std::atoi(argv[2]), argv[3], argv[4]);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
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
        {"filter", kFilter, 1000, kTurns, 5},
        {"threshold", kThreshold, 10, kTurns, 5},
        {"threshold", kThreshold, 1000, kTurns, 5},
        {"threshold", kThreshold, 100000, kTurns, 5},
        {"pair", kPair, 1000, kTurns, 5},
        {"filter+threshold+pair", kAll, 1000, kTurns, 5},
        {"link pair", kLinkPair, 10, kLinks, 5},
        {"link pair", kLinkPair, 1000, kLinks, 5},
        {"link pair", kLinkPair, 100000, kLinks, 5},
        {"filter+threshold+link pair", kAllByLink, 10, kLinks, 5},
        {"filter+threshold+link pair", kAllByLink, 1000, kLinks, 5},
        {"filter+threshold+link pair", kAllByLink, 100000, kLinks, 5},
        {"link delay", kLinkDelay, 10, kLinks, 8},
        {"link delay", kLinkDelay, 1000, kLinks, 8},
        {"link delay", kLinkDelay, 100000, kLinks, 8},
    };
    long generatedFor = -1, traps = 0;
    Stream generatedAs = kTurns;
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
        if (c.keys != generatedFor || c.stream != generatedAs) {
            traps = std::max(n, kTrapsAnAgent * c.keys);
            (c.stream == kLinks ? generateLinks : generate)(traps, c.keys, records, lines);
            if (c.stream == kLinks) generateDelayTail(c.keys, records, lines);
            generatedFor = c.keys;
            generatedAs = c.stream;
        }
        std::ofstream(conf) << secRules(c.mask, secOut);
        const int hold = c.mask & kLinkDelay ? kLinkDelayHoldMs : 0;
        Command sc{0, c.mask, hold, {}, {}, {}, {}, c.keys}, ec{1, c.mask, hold, {}, {}, {}, {}, c.keys};
        if (c.mask & kLinkDelay) {
            copy(sc.tail, lines);
            copy(ec.tail, records);
        }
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
                std::fprintf(stderr, "%s, %ld agents, round %d: results differ for %ld of the rules' agents or links "
                                     "(SEC %ld results, engine %ld)\n",
                             c.name, c.keys, r + 1, differ, secTotal, engTotal);
            }
            if (engTotal == 0) {
                same = agree = false;
                std::fprintf(stderr, "%s, %ld agents, round %d: no results on either side: the row compares nothing\n",
                             c.name, c.keys, r + 1);
            }
        }
        const qzbench::Figure ratio = engRate.over(secRate), memRatio = engMem.over(secMem);
        const bool fast = ratio.median() >= c.goal, small = memRatio.median() <= 1;
        goalsMet = goalsMet && fast && small;
        std::printf("%s, %ld agents, %ld traps, %ld results (per rule and agent%s: %s):\n", c.name, c.keys, traps,
                    results, c.stream == kLinks ? " and link" : "", same ? "the same on both sides" : "DIFFERENT");
        std::printf("  anchor SEC: %s events/s, peak %s\n", secRate.text().c_str(),
                    secMem.text("%.1f", " MiB").c_str());
        std::printf("  engine:     %s events/s, peak %s\n", engRate.text().c_str(),
                    engMem.text("%.1f", " MiB").c_str());
        std::printf("  ratio engine/SEC: %s events/s (goal: %.0f or more)%s; %s memory (goal: 1 or less)%s\n",
                    ratio.text("%.2f").c_str(), c.goal, fast ? "" : " -- goal not met", memRatio.text("%.2f").c_str(),
                    small ? "" : " -- goal not met");
        qzbench::warnIfUntrusted("SEC events/s", secRate);
        qzbench::warnIfUntrusted("engine events/s", engRate);
        const std::string which = std::string(c.name) + ", " + std::to_string(c.keys) + " agents";
        stated.push_back(
            {"engine / SEC, events/s, " + which, " events/s", "%.0f", false, c.goal, secRate, engRate, ratio});
        stated.push_back({"engine / SEC, peak memory, " + which, " MiB", "%.1f", true, 1.0, secMem, engMem, memRatio});
        std::fflush(stdout);  // each line as it is measured, the runs are long
    }
    std::printf("%s\n", goalsMet ? "every goal met (5x SEC's events/s, 8x for the delay, at most its peak memory)"
                                 : "a goal is not met: see the lines marked above");
    for (const Stated& g : stated)
        qzbench::goalLine({g.what.c_str(), g.unit, g.format, g.atMost, g.bound}, g.anchor,
                          g.ours, g.ratio);
    for (const std::string& f : {records, lines, conf, secOut, engOut, engOut + ".log"}) std::remove(f.c_str());
    for (int part = 0; part < 3; ++part)
        for (const std::string& f : {records, lines}) std::remove((f + "." + std::to_string(part)).c_str());
    rmdir(dir.c_str());
    return agree ? 0 : 1;
}
