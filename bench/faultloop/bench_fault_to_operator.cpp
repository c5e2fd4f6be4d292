// The day's times from a trap to what reaches the operator, on the station
// installed and started as make run does among the test network's agents:
//
//   trap to console event: router1 sends, from its own namespace, a trap
//     that the rule set forwards at once, and the time runs until the event
//     console's log has its event;
//   trap to the page in the queue: router1 sends a trap whose rule pages
//     the operator on call, and the time runs until zrpagefront's log has
//     the page queued (zrcorrd, the action server, pageAction, the front);
//   trap to page at the carrier: the same trap, and the time runs until the
//     carrier, on the far end of a pseudo-terminal line, takes the page's
//     block (on from the queue: zrpagerd and the line, its pauses scaled
//     down as the day's are). It is taken twice:
//     - the line idle: each trap waits until no zrpagerd runs, so every
//       page is a call of its own from the daemon's start. Most of it is
//       the pauses the line's dialogue requires before the first block
//       (kCallPausesTenths, scaled); they are shown, and the rest, which
//       is the station's own, is set beside the anchor;
//     - pages back to back: each trap follows the last page's block at
//       once, as a flapping link's would. The daemon is then still in its
//       call: a page that comes within the pause after an accepted block
//       goes out in the same call (about that pause), but the carrier takes
//       only so many pages a call ("Max. transactions/call", 2 for Metro),
//       and the next waits for the end of the call (a pause, dropped DTR)
//       and the pauses of a new one. The samples so fall in two groups, and
//       a round's median in either.
//   CMIP event to the event log: lasttrap, started by the benchmark, sends
//     its event report through pmd, and the time runs from its start until
//     qzevlogd's log file has grown by the event (the event sieve agent, the
//     log). No anchor stands beside it: nothing outside the station logs a
//     CMIP event here.
//
// The anchor of each is the same trap into net-snmp's snmptrapd piped into
// SEC, whose rule writes a line for it: the time until that line is there.
// Goals, from the figures as the station is, so that a third slower fails:
// the console's event within 0.6 of the anchor's time (about 0.45), the
// page in the queue within 6 times it (about 4.5), the page at the carrier
// on an idle line, less the pauses the line requires, within 17 times it
// (about 13). The page back to back and the idle line's whole time are
// figures without goals: the carrier's pauses and its transactions a call
// set them, not the station, and no anchor pages.
// The sides take turns in each round; each round's figure is the median of
// its samples, and the median and spread of the rounds are shown, with the
// ratio. The trap to the colour on the map is bench_trap_to_colour's.
//
// usage: bench_fault_to_operator [SAMPLES] [ROUNDS]
//        (defaults 5 samples a side and round, 3 rounds)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "day_on_call.h"
#include "lan_traps.h"
#include "qztest.h"
#include "station_watch.h"
#include "test_network.h"
#include "trap_bytes.h"

namespace {

using qztest::TestNetwork;
using qzbench::fileSize;
using qzbench::now;
using qzbench::sendFrom;
using qzbench::when;

const std::string kRoot = "/usr/QZ";
const std::string kWork = "/tmp/faultop";
const std::string kSecOut = kWork + "/sec.out";
const std::string kTranscript = kWork + "/transcript";
constexpr uint16_t kTrapdPort = 162;
constexpr uint16_t kAnchorPort = 1162;
const char kEnterprise[] = "1.3.6.1.4.1.99.77";
constexpr int kToConsole = 9, kToPager = 11;
const char kPageText[] = "bench page";
const std::string kEventLog = kRoot + "/databases/qzevlog/events";
const std::string kFrontLog = kRoot + "/log/zrpagefront.log";
// The line's pauses, in percent of a real line's, as the day has them.
const char kTimeScale[] = "5";
// The pauses of a call before its first block, in tenths of a second: the
// modem's second after opening, then two seconds each after opening,
// setting the line, initialising and connecting, after the carrier's
// logon prompt and after the logon.
constexpr long kCallPausesTenths = 10 + 6 * 20;

// Specific 9 is forwarded to the console at once; specific 11 pages the
// operator on call.
std::string ruleSet() {
    return std::string("R RuleSet C P\nbench 0\n"
                       "C SpecificID F\n9 \"\"\n"
                       "P SpecificID G\n11 \"\"\n"
                       "F ForwardCorr\nf\n"
                       "G Page\n\"/usr/QZ/bin/pageAction ") +
           operatorday::kOnCall + " %\"" + kPageText + "%\"\" pager\n";
}

// snmptrapd prints each trap as "trap <enterprise> <generic> <specific>
// <agent> <bindings>"; each rule writes its trap's line. An empty line ends
// a rule.
const char kSecRules[] =
    "type=Single\nptype=RegExp\n"
    "pattern=^trap \\.?1\\.3\\.6\\.1\\.4\\.1\\.99\\.77 6 \\.?9 \n"
    "desc=console\naction=write /tmp/faultop/sec.out $0\n\n"
    "type=Single\nptype=RegExp\n"
    "pattern=^trap \\.?1\\.3\\.6\\.1\\.4\\.1\\.99\\.77 6 \\.?11 \n"
    "desc=page\naction=write /tmp/faultop/sec.out $0\n";

// The enterprise's trap of that specific type from the node, one string
// binding, as snmptrap sends it.
std::string benchTrap(const TestNetwork::Node& node, int specific) {
    ObjectID ent[] = {1, 3, 6, 1, 4, 1, 99, 77}, name[] = {1, 3, 6, 1, 4, 1, 99, 77, 1};
    std::string text = "bench";
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = sizeof name / sizeof name[0];
    vb.type = QZASN_OCTET_STR;
    vb.val.string = reinterpret_cast<uint8_t*>(&text[0]);
    vb.val_len = uint32_t(text.size());
    QZsnmpPdu pdu{};
    pdu.enterprise = ent;
    pdu.enterprise_length = sizeof ent / sizeof ent[0];
    pdu.generic_type = 6;
    pdu.specific_type = specific;
    pdu.variables = &vb;
    return qzbench::trapFrom(node, pdu);
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The console's events of the rule set from the agent.
size_t consoleEvents(const std::string& agent) {
    size_t n = 0;
    const std::string all = qztest::readFile(kRoot + "/log/evconsd.events");
    for (size_t from = 0; from < all.size();) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(from, end - from);
        if (line.find(" ruleset=bench.rs ") != std::string::npos &&
            line.find(" origin=" + agent + " ") != std::string::npos)
            ++n;
        from = end + 1;
    }
    return n;
}

// The pages zrpagefront has queued.
size_t pagesQueued() { return countOf(qztest::readFile(kFrontLog), " queued\n"); }

bool pagerDaemonRuns() {
    return !qztest::programsRunning([](const std::string& p) { return p == kRoot + "/bin/zrpagerd"; }).empty();
}

size_t pagesTaken() {
    return countOf(qztest::readFile(kTranscript), std::string("block ") + operatorday::kPagerId + " " + kPageText);
}

int fail(const std::string& why) {
    fprintf(stderr, "bench_fault_to_operator: %s\n", why.c_str());
    return 1;
}

// The carrier's line: a pseudo-terminal pair, the carrier on its far end.
struct Line {
    pid_t socat = 0, peer = 0;
    std::string device;
    bool start() {
        socat = qztest::startProgram(
            {"/usr/bin/socat", "pty,raw,echo=0,link=" + kWork + "/a", "pty,raw,echo=0,link=" + kWork + "/b"});
        if (socat <= 0 || !qztest::eventually(
                              [] {
                                  return access((kWork + "/a").c_str(), F_OK) == 0 &&
                                         access((kWork + "/b").c_str(), F_OK) == 0;
                              },
                              20000))
            return false;
        char target[PATH_MAX] = {};
        if (readlink((kWork + "/a").c_str(), target, sizeof target - 1) <= 5) return false;
        device = std::string(target).substr(5);
        peer = qztest::startProgram(
            {"/usr/bin/python3", std::string(PAGER_TEST_DIR) + "/modem_peer.py", kWork + "/b", kTranscript, "{}"});
        return peer > 0;
    }
    ~Line() {
        if (peer > 0) qztest::stopProgram(peer);
        if (socat > 0) qztest::stopProgram(socat);
    }
};

// One side's samples of a round: the trap sent, the moment its effect is
// there; the median in ms, or -1 when a sample never arrived.
double sampleRound(int samples, double timeout, const std::function<double()>& send,
                   const std::function<bool()>& before, const std::function<bool()>& seen) {
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        if (!before()) return -1;
        const double sent = send();
        const double at = when(seen, timeout);
        qzbench::reapSenders();
        if (sent < 0 || at < 0) return -1;
        ms.push_back((at - sent) * 1000);
    }
    return qzbench::medianOf(ms);
}

int run(int samples, int rounds) {
    if (system(("rm -rf " + kWork + " && mkdir -p " + kWork).c_str()) != 0) return fail("cannot make " + kWork);
    TestNetwork net;
    if (!net.ok()) return fail("the test network: " + net.error());
    // lasttrap names this host's address: the station's on the network.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 ||
        !qztest::overlayFile("/etc/hosts", qztest::readFile("/etc/hosts") + TestNetwork::kStationAddress + " " + host + "\n"))
        return fail("this host's name not given the station's address");
    // The carriers, the paging protocols and the modems of the pager's own
    // line tests, the carrier "Metro" among them, in place before the
    // installation as the day has them.
    for (const char* d : {"/usr/QZ/conf", "/usr/QZ/log", "/usr/QZ/databases"}) mkdir(d, 0755);
    const std::string fixtures = std::string(PAGER_TEST_DIR) + "/fixtures/";
    for (const char* f : {"zr.carriers", "zrpaging.protocols", "zrpager.config", "test.modem", "echo.modem"})
        qztest::writeFile(kRoot + "/conf/" + f, qztest::readFile(fixtures + f),
                          std::string(f) == "zr.carriers" ? 0640 : 0644);
    Line line;
    if (!line.start()) return fail("the carrier's pseudo-terminal line (socat, modem_peer.py)");
    const std::string tools = std::string(QZ_SOURCE_DIR) + "/tools/";
    qztest::RunResult r = qztest::runScript(tools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 300000);
    if (r.exitCode() != 0) return fail("install: " + r.out + r.err);
    std::string config = qztest::readFile(kRoot + "/conf/zrpager.config");
    const size_t device = config.find("Default Device: ");
    if (device == std::string::npos) return fail("no default device in zrpager.config");
    config.replace(device, config.find('\n', device) - device, "Default Device: " + line.device);
    qztest::writeFile(kRoot + "/conf/zrpager.config", config, 0644);
    // The line's pauses scaled down as the day's are: the carrier answers at
    // once.
    setenv("ZRPAGER_TIME_SCALE", kTimeScale, 1);
    if (!operatorday::saveOnCall()) return fail("the operator on call not saved");
    lantraps::listAgents(net);
    qztest::writeFile(kRoot + "/conf/rulesets/bench.rs", ruleSet(), 0644);
    r = qztest::runScript(tools + "run-station.sh", {kRoot}, {}, 300000);
    if (r.exitCode() != 0) return fail("start: " + r.out + r.err);
    const pid_t anchor = qzbench::startSecAnchor(kWork, kAnchorPort, kSecRules);
    if (anchor <= 0) return fail("cannot start snmptrapd and SEC");

    const TestNetwork::Node& router1 = net.routers()[0];
    const TestNetwork::Node& router2 = net.routers()[1];
    // The console's session for the rule set is in place once a trap from
    // router2 shows there.
    if (!qztest::eventually(
            [&] {
                const size_t before = consoleEvents(router2.address);
                const bool sent = sendFrom(net, router2, benchTrap(router2, kToConsole), kTrapdPort) >= 0;
                qzbench::reapSenders();
                return sent && when([&] { return consoleEvents(router2.address) > before; }, 3) >= 0;
            },
            120000))
        return fail("the console never showed the rule set's events: " +
                    qztest::readFile(kRoot + "/log/evconsd.log") + qztest::readFile(kRoot + "/log/zrcorrd.log"));
    const std::string console = benchTrap(router1, kToConsole), page = benchTrap(router1, kToPager);
    size_t mark = 0;
    long secMark = 0;
    auto console0 = [&] { mark = consoleEvents(router1.address); return true; };
    auto consoleSeen = [&] { return consoleEvents(router1.address) > mark; };
    auto page0 = [&] { mark = pagesTaken(); return true; };
    auto pageSeen = [&] { return pagesTaken() > mark; };
    // The line idle: the last daemon has ended (the pages it delivered are
    // taken, so it ends within its call's last pauses).
    auto idle0 = [&] {
        if (when([] { return !pagerDaemonRuns(); }, 60) < 0) return false;
        mark = pagesTaken();
        return true;
    };
    size_t queuedMark = 0;
    auto queued0 = [&] { queuedMark = pagesQueued(); return true; };
    auto queuedSeen = [&] { return pagesQueued() > queuedMark; };
    auto sec0 = [&] { secMark = fileSize(kSecOut); return true; };
    auto secSeen = [&] { return fileSize(kSecOut) > secMark; };
    // A first page goes through the whole chain before the rounds: the line
    // is set up and the carrier known.
    page0();
    if (sendFrom(net, router1, page, kTrapdPort) < 0 || when(pageSeen, 180) < 0)
        return fail("the page never reached the carrier: " + qztest::readFile(kTranscript) +
                    qztest::readFile(kRoot + "/log/zrpager.log") + qztest::readFile(kRoot + "/log/actionsvr.log"));
    qzbench::reapSenders();

    // A CMIP event from lasttrap, started now; the moment it was, or -1.
    auto sendEvent = [&] {
        const double t = now();
        const pid_t sender = qztest::startProgram({kRoot + "/bin/lasttrap", "-l", "7"});
        if (sender <= 0) return -1.0;
        qzbench::senders().push_back(sender);
        return t;
    };
    long logMark = 0;
    auto log0 = [&] { logMark = fileSize(kEventLog); return true; };
    auto logSeen = [&] { return fileSize(kEventLog) > logMark; };
    // The event sieve agent and the log take events once a first one is in.
    if (!qztest::eventually(
            [&] {
                log0();
                const bool sent = sendEvent() >= 0;
                const bool seen = sent && when(logSeen, 5) >= 0;
                qzbench::reapSenders();
                return seen;
            },
            120000))
        return fail("the event log never took lasttrap's event: " + qztest::readFile(kRoot + "/log/qzevlogd.log"));

    qzbench::Figure toConsole, toConsoleAnchor, toPage, toPageAnchor, toEventLog, toQueue, toIdlePage, idleOwn;
    const double callPausesMs = kCallPausesTenths * 100.0 * atof(kTimeScale) / 100.0;
    bool lost = false;
    std::string lostWhere;
    auto take = [&](qzbench::Figure& f, double median, const char* where) {
        if (median >= 0) return f.add(median);
        lost = true;
        lostWhere = where;
    };
    qzbench::inTurns(rounds, {
        [&] {
            if (!lost) take(toConsole, sampleRound(samples, 30, [&] { return sendFrom(net, router1, console, kTrapdPort); },
                                                   console0, consoleSeen),
                            "the console's event");
        },
        [&] {
            if (!lost) take(toConsoleAnchor, sampleRound(samples, 30, [&] { return sendFrom(net, router1, console, kAnchorPort); },
                                                         sec0, secSeen),
                            "SEC's line of the console's trap");
        },
        [&] {
            if (!lost) take(toPage, sampleRound(samples, 180, [&] { return sendFrom(net, router1, page, kTrapdPort); },
                                                page0, pageSeen),
                            "the page at the carrier");
        },
        [&] {
            if (!lost) take(toQueue, sampleRound(samples, 30, [&] { return sendFrom(net, router1, page, kTrapdPort); },
                                                 queued0, queuedSeen),
                            "the page in the queue");
        },
        [&] {
            if (lost) return;
            const double ms = sampleRound(samples, 180, [&] { return sendFrom(net, router1, page, kTrapdPort); },
                                          idle0, pageSeen);
            take(toIdlePage, ms, "the page at the carrier, the line idle");
            if (ms >= 0) idleOwn.add(ms - callPausesMs);
        },
        [&] {
            if (!lost) take(toPageAnchor, sampleRound(samples, 30, [&] { return sendFrom(net, router1, page, kAnchorPort); },
                                                      sec0, secSeen),
                            "SEC's line of the page's trap");
        },
        [&] {
            if (!lost) take(toEventLog, sampleRound(samples, 30, sendEvent, log0, logSeen), "the CMIP event in the log");
        },
    });
    // Where the anchor stands, for a sample of it that never arrived.
    const std::string anchorState =
        qztest::runProgram({"/bin/sh", "-c", "ps -eo pid,args | grep -e snmptrapd -e sec; ss -ulnp"}).out;
    qztest::stopProgram(anchor);
    qztest::runProgram({kRoot + "/bin/qzstop"}, "", {}, 60000);
    qztest::runProgram({kRoot + "/bin/tracectl", "-sp"}, "", {}, 60000);
    if (lost)
        return fail("a sample never arrived: " + lostWhere + "\n" + qztest::readFile(kTranscript) +
                    qztest::readFile(kSecOut) + qztest::readFile(kRoot + "/log/zrpager.log") + anchorState);

    printf("the day's fault-to-operator times, %d samples a side and round\n", samples);
    printf("anchor (snmptrapd piped into SEC, the trap to its rule's line): console %s, page %s\n",
           toConsoleAnchor.text("%.1f", " ms").c_str(), toPageAnchor.text("%.1f", " ms").c_str());
    printf("ours, trap to the console's event (trapd, zrcorrd, evconsd): %s\n", toConsole.text("%.1f", " ms").c_str());
    printf("ours, CMIP event to the event log (lasttrap's start, pmd, the event sieve agent, qzevlogd): %s\n",
           toEventLog.text("%.1f", " ms").c_str());
    printf("ours, trap to the page in the queue (trapd, zrcorrd, actionsvr, pageAction, zrpagefront): %s\n",
           toQueue.text("%.1f", " ms").c_str());
    printf("ours, trap to the page at the carrier, the line idle (as above, then zrpagerd's start and a call): %s\n",
           toIdlePage.text("%.1f", " ms").c_str());
    printf("  of which the pauses the line's dialogue requires before the first block (%ld tenths of a second at "
           "%s%%): %.1f ms; the rest, the station's own: %s\n",
           kCallPausesTenths, kTimeScale, callPausesMs, idleOwn.text("%.1f", " ms").c_str());
    printf("ours, trap to the page at the carrier, pages back to back (the last page's call goes on or ends first): "
           "%s\n",
           toPage.text("%.1f", " ms").c_str());
    qzbench::warnIfUntrusted("console anchor", toConsoleAnchor);
    qzbench::warnIfUntrusted("console", toConsole);
    qzbench::warnIfUntrusted("page anchor", toPageAnchor);
    qzbench::warnIfUntrusted("page in the queue", toQueue);
    qzbench::warnIfUntrusted("page, the line idle", toIdlePage);
    qzbench::warnIfUntrusted("page back to back", toPage);
    qzbench::warnIfUntrusted("CMIP event", toEventLog);
    qzbench::goalLine({"trap to the event console's event / to SEC's line", " ms", "%.1f", true, 0.6},
                      toConsoleAnchor, toConsole, toConsole.over(toConsoleAnchor));
    qzbench::goalLine({"trap to the page in the queue / to SEC's line", " ms", "%.1f", true, 6.0}, toPageAnchor,
                      toQueue, toQueue.over(toPageAnchor));
    qzbench::goalLine({"trap to the page at the carrier, the line idle, less the line's required pauses / to SEC's line",
                       " ms", "%.1f", true, 17.0},
                      toPageAnchor, idleOwn, idleOwn.over(toPageAnchor));
    qzbench::figureAloneLine("trap to the page at the carrier, the line idle", " ms", "%.1f", toIdlePage);
    qzbench::figureLine("trap to the page at the carrier, pages back to back", " ms", "%.1f", toPageAnchor, toPage,
                        toPage.over(toPageAnchor));
    qzbench::figureAloneLine("CMIP event to the event log", " ms", "%.1f", toEventLog);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int samples = argc > 1 ? atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    if (samples < 1 || rounds < 1) {
        fputs("usage: bench_fault_to_operator [SAMPLES] [ROUNDS]\n", stderr);
        return 2;
    }
    return run(samples, rounds);
}
