// End to end: a paced UDP sender puts SNMPv1 traps into trapd, and the
// running zrcorrd forwards them by a rule set into its results file; beside
// it, the same stream into net-snmp's `snmptrapd -f -Lo` piped into SEC
// (the anchor), whose Single rule writes a line per trap. The anchor runs
// as packaged, looking no names up: the namespace's resolver counts the
// queries made while each side takes traps (bench/counting_resolver.h), and
// one made while the anchor took them fails the run. Each rate runs
// for the whole duration (or until a datagram is dropped at the full
// receive buffer, which loses the run whatever follows) and counts what
// reached the end; the figure is the
// highest rate at which nothing was lost, for each side, and the first rate
// that lost traps says where losses begin. A rate counts as held only when
// every trap reached the end within a tenth of the run after the last was
// sent: a 16 MiB receive buffer holds some twenty thousand of these traps,
// and would otherwise hide a side that keeps up with only part of the rate.
// A side's figure is the highest rate the median of its runs keeps, several
// runs at each rate that decides it (bench/kept_rate.h), with the spread of
// the runs; the climb to where a side is decided is of probes a fifth as
// long, which decide nothing (bench/kept_rate.h); one that the ladder's top or the sender's pace set (a run the
// sender fell short of its rate in is no run of the side) says "at least". A run where trapd logged every trap, none was dropped and
// zrcorrd forwarded fewer without saying why fails the benchmark with what
// was held back. A sample trap sent by net-snmp's
// snmptrap goes through both first, so the sender's traps are shown to be
// traps as the tools send them. Both sides' sockets have the same receive
// buffer (snmptrapd's asked by its serverRecvBuf as large as trapd's, and
// past the system's limit as trapd's is, through bench/rcvbuf), or the run
// fails: the anchor's losses are then its daemon's, not a smaller socket's.
//
// usage: bench_correlation_e2e [SECONDS] [RUNS] [RATE ...]
//        (defaults 6 seconds, 3 runs at each deciding rate; 5000 7500 10000
//        15000 20000 30000 traps/s, steps of a half or a third so that a
//        figure is not the ladder's; a side that keeps the top goes on by
//        half as much again, to 1,000,000; one that loses at the lowest rate
//        goes down by halves to 100 traps/s; the climb from 10000)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../counting_resolver.h"
#include "../figures.h"
#include "../kept_rate.h"
#include "../line_counter.h"
#include "../reexec_isolated.h"
#include "../udp_drops.h"
#include "../v1_datagram.h"
#include "../zrcorrd_log.h"
#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"

namespace {

const char kResults[] = "/usr/QZ/log/zrcorrd.results";
const char kTrapLog[] = "/usr/QZ/log/trapd.log";
const char kSecOut[] = "/tmp/e2e/sec.out";
const char kRuleSet[] =
    "R RuleSet T\n"
    "e2e 0\n"
    "T TrapID F\n"
    "\"\" 1.3.6.1.4.1.4242 6 17 0 \"\" \"\" \"\" 0\n"
    "F ForwardCorr\n"
    "f\n";
// snmptrapd prints each trap as one line; the rule writes one line for it.
const char kSecRules[] =
    "type=Single\nptype=RegExp\npattern=^trap \\.?1\\.3\\.6\\.1\\.4\\.1\\.4242 6 \\.?17 \n"
    "desc=forward\naction=write /tmp/e2e/sec.out $0\n";
const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/e2e"};

// The trap `snmptrap -v1 -c public ... 1.3.6.1.4.1.4242 10.1.2.3 6 17 12345
// 1.3.6.1.2.1.1.5.0 s <text>` sends.
std::string trapBytes(const std::string& text) {
    ObjectID ent[] = {1, 3, 6, 1, 4, 1, 4242}, name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 9;
    vb.type = QZASN_OCTET_STR;
    std::string value = text;
    vb.val.string = reinterpret_cast<uint8_t*>(&value[0]);
    vb.val_len = uint32_t(value.size());
    QZsnmpPdu pdu{};
    pdu.command = 0xA4;
    pdu.enterprise = ent;
    pdu.enterprise_length = 7;
    const uint8_t agent[4] = {10, 1, 2, 3};
    std::memcpy(&pdu.agent_addr, agent, 4);
    pdu.generic_type = 6;
    pdu.specific_type = 17;
    pdu.time = 12345;
    pdu.variables = &vb;
    return v1Datagram(&pdu);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Sends n copies of the datagram to the port at the rate, a millisecond's
// share at a time, calling poll (when given) about every tenth of a second
// between, and stopping when it says so; the sending rate actually reached
// and, in `sentOut`, how many went.
double sendPaced(uint16_t port, const std::string& datagram, long n, double rate,
                 const std::function<bool()>& poll = nullptr, long* sentOut = nullptr) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const double t0 = now();
    double polled = t0;
    long sent = 0;
    while (sent < n) {
        if (poll && now() - polled >= 0.1) {
            if (!poll()) break;
            polled = now();
        }
        const double due = t0 + double(sent) / rate;
        double wait = due - now();
        if (wait > 0) {
            timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
            nanosleep(&ts, nullptr);
        }
        // Everything due by now goes out.
        const long dueCount = std::min(n, long((now() - t0) * rate) + 1);
        for (; sent < dueCount; ++sent)
            sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    const double took = now() - t0;
    close(fd);
    if (sentOut) *sentOut = sent;
    return double(sent) / took;
}

struct Side {
    const char* name;
    uint16_t port;
    LineCounter counter;
    double firstLoss = 0;   // lowest rate with loss
    long lostThere = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 6;
    // The time after the last send within which a side must have taken the
    // run's traps: a side short of the rate by more than about a tenth
    // piles up a backlog that its receive buffer holds, and that takes longer
    // than this to drain. Half a second at least, for the stretches a loaded
    // machine leaves a daemon without the CPU.
    const double drainLimit = std::max(0.5, seconds / 10.0);
    // The climb's probes (bench/kept_rate.h) only find where a side's
    // figure is decided: a fifth of a run each, none of them a figure.
    const double probeSeconds = std::max(1.0, seconds / 5.0), probeDrain = std::max(0.5, probeSeconds / 10.0);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<double> rates;
    for (int i = 3; i < argc; ++i) rates.push_back(std::atof(argv[i]));
    // The default ladder's climb starts at 10,000: both sides keep every
    // rate up to 20,000 (the anchor, the slower, 20,000 here), and the
    // rates below stay on the ladder for a side that does not keep it.
    const double climbFrom = rates.empty() ? 10000 : 0;
    if (rates.empty()) rates = {5000, 7500, 10000, 15000, 20000, 30000};

    for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                          "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/e2e"})
        mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    qztest::writeFile("/usr/QZ/conf/rulesets/e2e.rs", kRuleSet, 0644);
    // The anchor's receive buffer asked as large as trapd's: with the
    // system's default the anchor's socket, not its daemon, drops a storm.
    qztest::writeFile("/tmp/e2e/snmptrapd.conf", "disableAuthorization yes\n[snmp] serverRecvBuf 8388608\n", 0644);
    qztest::writeFile("/tmp/e2e/rules.sec", kSecRules, 0644);

    // snmptrapd as packaged looks no names up; a resolver that counts the
    // queries shows it (and refuses each, so that a lookup would be counted
    // without holding the side that made it).
    qzbench::CountingResolver resolver("/tmp/e2e", qzbench::CountingResolver::Refused);
    if (!resolver.ok()) {
        std::fprintf(stderr, "bench_correlation_e2e: cannot set up the counting resolver: %s\n", strerror(errno));
        return 1;
    }
    // The queries made while each side took traps (its sample, its runs).
    long asked[2] = {0, 0};

    const uint16_t trapdPort = qztest::freeLoopbackPort();
    uint16_t anchorPort = qztest::freeLoopbackPort();
    while (anchorPort == trapdPort) anchorPort = qztest::freeLoopbackPort();
    pid_t trapd = qztest::startProgram(
        {qztest::binPath("trapd"), "-p", std::to_string(trapdPort), "-b", "127.0.0.1", "-t", "0"});
    if (!qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000)) {
        std::fprintf(stderr, "bench_correlation_e2e: trapd did not start\n");
        return 1;
    }
    pid_t zrcorrd = qztest::startProgram({qztest::binPath("zrcorrd")});
    if (!qztest::eventually(
            [] {
                const std::string log = qztest::readFile("/usr/QZ/log/zrcorrd.log");
                return log.find("reading traps from trapd") != std::string::npos &&
                       log.find("rule set e2e.rs running") != std::string::npos;
            },
            20000)) {
        std::fprintf(stderr, "bench_correlation_e2e: zrcorrd did not start reading\n");
        return 1;
    }
    // snmptrapd prints a line a trap, unbuffered into the pipe to SEC.
    // Its buffer asked past the system's limit, as root trapd asks its own.
    const std::string pipeline = "exec env LD_PRELOAD=" QZBENCH_RCVBUF_LIB " stdbuf -oL /usr/sbin/snmptrapd -f -Lo -C -c /tmp/e2e/snmptrapd.conf -On "
                                 "-F 'trap %N %w %q %A\\n' udp:127.0.0.1:" +
                                 std::to_string(anchorPort) +
                                 " | sec -conf=/tmp/e2e/rules.sec -input=- -log=/dev/null";
    pid_t anchor = qztest::startProgram({"/bin/sh", "-c", pipeline}, kNetSnmpEnv);
    // The queries of one side's turn: those the other side's daemons sent
    // (a lookup of theirs delayed into this turn) are theirs, not its own.
    std::string anchorAskers;
    auto turnQueries = [&](int side, long since) {
        if (side == 0) return resolver.queriesNotFrom(since, {anchor});
        const long n = resolver.queriesNotFrom(since, {trapd, zrcorrd});
        if (n > 0) anchorAskers += (anchorAskers.empty() ? "" : ", ") + resolver.askersSince(since);
        return n;
    };

    Side sides[2] = {{"trapd + zrcorrd", trapdPort, LineCounter(kResults)},
                     {"anchor snmptrapd -f -Lo | SEC", anchorPort, LineCounter(kSecOut)}};
    // The sample, from snmptrap itself and from the sender, reaches both.
    const std::string sample = trapBytes("link down on port 7");
    for (Side& s : sides) {
        const long q0 = resolver.queries();
        // Sent again until it comes through: a trap sent before snmptrapd
        // has bound its port is lost, and SEC, a Perl program, takes a
        // while to start on a loaded machine.
        bool through = false;
        for (int tries = 0; !through && tries < 18; ++tries) {
            auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public",
                                         "127.0.0.1:" + std::to_string(s.port), "1.3.6.1.4.1.4242", "10.1.2.3", "6",
                                         "17", "12345", "1.3.6.1.2.1.1.5.0", "s", "link down on port 7"},
                                        "", kNetSnmpEnv);
            if (r.exitCode() != 0) {
                std::fprintf(stderr, "bench_correlation_e2e: snmptrap failed: %s\n", r.err.c_str());
                return 1;
            }
            sendPaced(s.port, sample, 1, 1);
            through = qztest::eventually([&] { return s.counter.count() >= 2; }, 5000);
        }
        if (!through) {
            std::fprintf(stderr, "bench_correlation_e2e: %s did not pass the sample traps on (snmptrapd, stdbuf and sec "
                                 "come with tools/setup-deps.sh)\n", s.name);
            return 1;
        }
        asked[&s - sides] += turnQueries(int(&s - sides), q0);
    }
    if (!sameReceiveBuffers("bench_correlation_e2e", trapdPort, anchorPort)) return 1;
    const std::string last = qztest::readFile(kResults);
    std::printf("sample result of zrcorrd: %s", last.substr(last.rfind('\n', last.size() - 2) + 1).c_str());
    // The agent's address as the anchor wrote it: without a lookup, the
    // address itself.
    const std::string anchorLast = qztest::readFile(kSecOut);
    std::printf("sample line of the anchor: %s",
                anchorLast.substr(anchorLast.rfind('\n', anchorLast.size() - 2) + 1).c_str());

    std::printf("%d-second runs of one trap stream (enterprise 1.3.6.1.4.1.4242, %zu bytes a datagram), %d at each "
                "rate that decides a side's figure, after a climb of %.0f-second probes that decide nothing:\n",
                seconds, sample.size(), qzbench::rounds(runs), probeSeconds);
    LineCounter trapdLog(kTrapLog);
    ZrcorrdLog zrcorrdLog;
    // What our side held back in a run where it lost nothing to a rate it
    // could not keep, which fails the benchmark.
    std::string fault;
    // One run of one side at one rate: whether nothing was lost.
    // Rates a side was asked for that the sender fell short of: a run there
    // says nothing of the side (it was given less), so it is not kept, and
    // a figure it bounds is the sender's, "at least".
    std::vector<double> senderShort[2];
    auto run = [&](Side& s, double rate, bool probe) {
        const long wanted = long(rate * (probe ? probeSeconds : seconds));
        const double limit = probe ? probeDrain : drainLimit;
        const long q0 = resolver.queries();
        const long before = s.counter.count(), drops0 = udpBufferDrops(), logged0 = trapdLog.count();
        zrcorrdLog.mark();
        // The results file turns over at its size many times in a run:
        // counted as it goes, no generation of it is missed.
        // A datagram dropped at the full receive buffer loses the run
        // whatever follows (only this side is sent to): the sending stops
        // there, and the run counts what was sent.
        long n = 0;
        const double reached = sendPaced(s.port, sample, wanted, rate, [&] {
            s.counter.count();
            trapdLog.count();
            return udpBufferDrops() == drops0;
        }, &n);
        const bool stopped = n < wanted;
        // Taken in time: every trap within the drain limit of the last send.
        const double sentAt = now();
        bool inTime = false;
        double drained = 0;
        while (!stopped && !inTime && (drained = now() - sentAt) <= limit) {
            inTime = s.counter.count() - before >= n;
            if (!inTime) usleep(10000);
        }
        // Traps dropped at a full receive buffer are lost whatever comes
        // after: the count then only says how many came.
        const long drops = udpBufferDrops() - drops0;
        const long got = settledCount(s.counter, before, n, drops > 0 ? 2.0 : kSettledQuiet);
        std::printf("  %-32s %6.0f traps/s asked (%6.0f sent)%s: %ld of %ld arrived, %ld lost", s.name, rate, reached,
                    probe ? ", a probe" : "", got, n, n - got);
        if (got < n) std::printf(" (%ld of them at the full UDP receive buffer)", drops);
        else if (inTime) std::printf(", the last %.2f s after the last send", drained);
        else std::printf("  NOT KEPT (a backlog still draining %.1f s after the last send)", limit);
        if (stopped) std::printf(", the sending stopped at the first drop (%ld of %ld sent)", n, wanted);
        const bool short_ = reached < 0.95 * rate;
        if (short_) {
            std::printf("  (the sender reached %.0f%% of the rate asked: not a run of the side)", 100 * reached / rate);
            senderShort[&s - sides].push_back(rate);
        }
        std::printf("\n");
        asked[&s - sides] += turnQueries(int(&s - sides), q0);
        // Held back, not lost: every trap into the socket (none dropped).
        if (&s == &sides[0] && got < n && drops == 0 && fault.empty()) {
            const long logged = settledCount(trapdLog, logged0, n);
            if (logged >= n && !zrcorrdLog.saidDropped()) {
                fault = "at " + std::to_string(long(rate)) + " traps/s trapd logged " + std::to_string(logged) + " of " +
                        std::to_string(n) + " traps, none was dropped, and zrcorrd forwarded " + std::to_string(got) +
                        " of them without saying why";
                std::printf("  FAULT: %s\n", fault.c_str());
            }
        }
        if (got < n && &s == &sides[0])
            // What the station's daemons said, for where the traps went.
            for (const char* f : {"/usr/QZ/log/trapd.log", "/usr/QZ/log/zrcorrd.log"}) {
                const std::string text = qztest::readFile(f);
                std::printf("  last lines of %s:\n%s", f, text.substr(text.size() > 1500 ? text.size() - 1500 : 0).c_str());
            }
        if (short_) return false;
        if (got >= n && inTime) return true;
        if (s.firstLoss == 0 || rate < s.firstLoss) {
            s.firstLoss = rate;
            s.lostThere = n - got;
        }
        return false;
    };
    // Each side's highest rate kept, by the median of its runs at the rates
    // that decide it, the two sides' runs in turns.
    // Above the ladder by half as much again while a side keeps it, past
    // where one sender's pace ends (the runs it fell short in say so).
    const double highest = 1000000;
    qzbench::KeptRate found[2] = {{rates, runs, 100, highest, true, climbFrom},
                                  {rates, runs, 100, highest, true, climbFrom}};
    qzbench::findInTurns({&found[0], &found[1]},
                         [&](size_t i, double rate) { return run(sides[i], rate, found[i].probing()); });
    const qzbench::Figure ours = found[0].figure(), theirs = found[1].figure();
    // A figure the ladder's top or the sender's pace set is a bound.
    bool bound[2];
    for (int i = 0; i < 2; ++i) {
        bound[i] = found[i].keptTheHighest();
        for (double r : senderShort[i]) bound[i] = bound[i] || r > found[i].kept();
    }
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides[i];
        std::printf("%s: kept up to %s%s", s.name, bound[i] ? "at least " : "",
                    (i ? theirs : ours).text("%.0f", " traps/s").c_str());
        if (s.firstLoss > 0)
            std::printf(", traps lost from %.0f traps/s (%ld there)\n", s.firstLoss, s.lostThere);
        else
            std::printf(", none lost at any rate tried\n");
    }
    const qzbench::Figure ratio = qzbench::keptRatio(found[0], found[1]);
    // Goals from the figures as they are (about 100,000 traps/s, five times
    // the anchor's): a rate a ladder step lower (a third) fails either.
    const double kOursAtLeast = 75000, kRatioAtLeast = 4.0;
    const bool met = ours.median() >= kOursAtLeast && ratio.median() >= kRatioAtLeast;
    if (theirs.median() > 0)
        std::printf("ratio of lossless rates zrcorrd/anchor: %s", ratio.text("%.2f").c_str());
    else
        std::printf("the anchor lost traps at every rate tried");
    std::printf(" (goal: no loss at %.0f traps/s, and %.0f times the anchor's)%s\n", kOursAtLeast, kRatioAtLeast,
                met ? "" : "   goal not met");
    qzbench::warnIfUntrusted("trapd + zrcorrd", ours);
    qzbench::warnIfUntrusted("the anchor", theirs);
    for (int i = 0; i < 2; ++i) qzbench::warnIfAtTheTop(sides[i].name, found[i]);
    std::printf("name lookups: %ld queries while the anchor took traps, %ld while ours did\n", asked[1], asked[0]);
    const std::string atLeast = bound[0] ? " (ours at least this: the ladder's top or the sender's pace set it)" : "";
    qzbench::boundLine({("trapd and zrcorrd: highest rate kept (no loss, no backlog)" + atLeast).c_str(), " traps/s",
                        "%.0f", false, kOursAtLeast},
                       ours);
    qzbench::goalLine({("trapd and zrcorrd / snmptrapd into SEC (no name lookups): highest rates kept (no loss, no "
                        "backlog)" + atLeast + (bound[1] ? " (the anchor's at least this)" : ""))
                           .c_str(),
                       " traps/s", "%.0f", false, kRatioAtLeast},
                      theirs, ours, ratio);
    for (pid_t p : {anchor, zrcorrd, trapd}) qztest::stopProgram(p);
    if (!fault.empty()) {
        std::fprintf(stderr, "bench_correlation_e2e: our side held back what it took: %s\n", fault.c_str());
        return 1;
    }
    if (asked[1] > 0) {
        std::fprintf(stderr, "bench_correlation_e2e: the anchor looked names up (%ld queries, sent by %s): it is to run as "
                             "packaged, without them\n", asked[1], anchorAskers.c_str());
        return 1;
    }
    return 0;
}
