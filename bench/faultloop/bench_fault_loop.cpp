// The fault loop's storm: the test network's twenty hosts each send, from
// their own namespace and address, link-down and link-up traps in turn
// (SNMPv1, their own community) to the station. One side is trapd, which
// logs every trap, with zrcorrd running the fault loop's rule set (a
// threshold of five link-downs in ten minutes per agent acting through
// actionsvr, each down-up pair of an agent forwarded to zrcorrd.results);
// the anchor is net-snmp's `snmptrapd -f -Lo` piped into SEC with the
// equivalent rules (every trap written to a log, a SingleWithThreshold
// acting, a Pair writing a line per down-up pair), its receive buffer asked
// as large as trapd's and past the system's limit as trapd's is (through
// bench/rcvbuf): the run fails unless both sockets hold the same. The anchor
// runs as packaged, looking no names up: the namespace's resolver counts
// the queries made while each side takes traps (bench/counting_resolver.h),
// and one made while the anchor took them fails the run. The sides
// take turns at each rate, in the same run. A side keeps a rate when its log
// holds every trap and its forwards every pair within a tenth of the run's
// length after the last trap was sent: a side short of the rate by more
// than about a tenth piles up a backlog in its receive buffer that takes
// longer than that to drain, so that no buffer, however large, can hide a
// rate not kept. Its figure is the highest rate the median of its runs
// keeps, several runs at each rate that decides it after a climb of probes
// a quarter as long that decide nothing (bench/kept_rate.h),
// with the spread of the runs, and the ratio; one that the ladder's top or
// the senders' pace set (a run the senders fell short of its rate in is no
// run of the side) says "at least". A run where our side lost or
// held back traps or pairs says what, with zrcorrd's state then.
//
// usage: bench_fault_loop [SECONDS] [RUNS] [RATE ...]
//        (defaults 4 seconds, 3 runs at each deciding rate; 2500 5000 7500
//        10000 15000 20000 30000 40000 traps/s, the climb from 10000)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../counting_resolver.h"
#include "../figures.h"
#include "../kept_rate.h"
#include "../line_counter.h"
#include "../reexec_isolated.h"
#include "eventpducodec.h"
#include "fault_loop_rules.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "test_network.h"
#include "trap_bytes.h"
#include "../udp_drops.h"
#include "../zrcorrd_log.h"

namespace {

using qztest::TestNetwork;

const char kWork[] = "/tmp/faultbench";
const char kResults[] = "/usr/QZ/log/zrcorrd.results";
const char kTrapLog[] = "/usr/QZ/log/trapd.log";
const char kSecLog[] = "/tmp/faultbench/sec.log";
const char kSecOut[] = "/tmp/faultbench/sec.out";
constexpr uint16_t kTrapdPort = 162;
constexpr uint16_t kAnchorPort = 1162;
// The lowest rate a side that loses at the first one is tried at.
constexpr double kLowestRate = 100;
// The highest a side that keeps the ladder's top is tried at (half as much
// again each step): past where the twenty senders' pace ends (the runs they
// fell short in say so).
constexpr double kHighestRate = 1000000;

// snmptrapd prints each trap as "trap <enterprise> <generic> <specific>
// <agent>"; the rules match that line as the rule set matches the trap.
const char kSecRules[] =
    "type=Single\nptype=RegExp\npattern=^trap \ndesc=log\naction=write /tmp/faultbench/sec.log $0\n"
    "continue=TakeNext\n\n"
    "type=SingleWithThreshold\nptype=RegExp\npattern=^trap \\.?1\\.3\\.6\\.1\\.6\\.3\\.1\\.1\\.5 2 \\S+ (\\S+)\n"
    "desc=threshold $1\naction=shellcmd /bin/true\nthresh=5\nwindow=600\ncontinue=TakeNext\n\n"
    "type=Pair\nptype=RegExp\npattern=^trap \\.?1\\.3\\.6\\.1\\.6\\.3\\.1\\.1\\.5 2 \\S+ (\\S+)\n"
    "desc=down $1\naction=none\n"
    "ptype2=RegExp\npattern2=^trap \\.?1\\.3\\.6\\.1\\.6\\.3\\.1\\.1\\.5 3 \\S+ $1$\n"
    "desc2=pair $1\naction2=write /tmp/faultbench/sec.out $0\nwindow=60\n";

// The router's linkDown (generic 2) or linkUp (3) trap for interface 1, as
// snmptrap -v1 sends it from the node.
std::string linkTrap(const TestNetwork::Node& node, int generic) {
    ObjectID ent[] = {1, 3, 6, 1, 6, 3, 1, 1, 5}, name[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 1};
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 11;
    vb.type = QZASN_INTEGER;
    int32_t one = 1;
    vb.val.integer = &one;
    vb.val_len = sizeof one;
    QZsnmpPdu pdu{};
    pdu.enterprise = ent;
    pdu.enterprise_length = 9;
    pdu.generic_type = generic;
    pdu.specific_type = 0;
    pdu.variables = &vb;
    return qzbench::trapFrom(node, pdu);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the senders of a run share with the benchmark (memory mapped shared
// before they are forked): whether to stop, and how many each has sent.
struct Sending {
    static constexpr size_t kHosts = 64;
    std::atomic<bool> stop;
    std::atomic<long> sent[kHosts];
};

// In a host's namespace: n traps to the station's port at the rate, down
// and up in turn, a millisecond's share at a time, until *stop; how many
// went in *sent.
int sendPaced(uint16_t port, const std::string& down, const std::string& up, long n, double rate,
              const std::atomic<bool>* stop, std::atomic<long>* sentOut) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, TestNetwork::kStationAddress, &to.sin_addr);
    const double t0 = now();
    long sent = 0;
    while (sent < n && !*stop) {
        const double wait = t0 + double(sent) / rate - now();
        if (wait > 0) {
            timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
            nanosleep(&ts, nullptr);
        }
        const long due = std::min(n, long((now() - t0) * rate) + 1);
        for (; sent < due; ++sent) {
            const std::string& d = sent % 2 ? up : down;
            sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        *sentOut = sent;
    }
    *sentOut = sent;
    close(fd);
    return 0;
}

// What zrcorrd was doing when it held back pairs: each thread's
// state and where it waits, its open files, and the station's logs and
// zrcorrd's spool copied to $QZBENCH_KEEP (when set), for the cause.
void keepState(pid_t zrcorrd) {
    const std::string proc = "/proc/" + std::to_string(zrcorrd);
    std::string cmd = "for t in " + proc + "/task/*; do printf '  thread %s: %s, waits in %s\\n' \"${t##*/}\" "
                      "\"$(sed -n 's/^State:[[:space:]]*//p' $t/status)\" \"$(cat $t/wchan)\"; done; "
                      "ls -l " + proc + "/fd | sed 's/^/  /'; ls -l /usr/QZ/log | sed 's/^/  /'";
    const char* keep = std::getenv("QZBENCH_KEEP");
    if (keep && *keep) {
        static int n = 0;
        const std::string to = std::string(keep) + "/loss-" + std::to_string(getpid()) + "-" + std::to_string(++n);
        cmd += "; mkdir -p '" + to + "' && cp -a /usr/QZ/log /usr/QZ/spool '" + to + "/' 2>/dev/null; cat " + proc +
               "/status >'" + to + "/status'; echo \"  state kept in " + to + "\"";
    }
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) std::printf("  (zrcorrd's state could not be read)\n");
}

struct Side {
    const char* name;
    uint16_t port;
    LineCounter log, pairs;
    qzbench::Figure lossless;  // the highest rate kept, by each run at the deciding rates
};

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    // The time after the last send within which a side must have taken the
    // run's traps (see above); 0.4 s at least, for the stretches a loaded
    // machine leaves a daemon without the CPU (snmptrapd's lines reach SEC's
    // output some 0.1 s after their trap).
    const double drainLimit = std::max(0.4, seconds / 10.0);
    // The climb's probes (bench/kept_rate.h) only find where a side's
    // figure is decided: a quarter of a run each, none of them a figure.
    const double probeSeconds = std::max(1.0, seconds / 4.0), probeDrain = std::max(0.4, probeSeconds / 10.0);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<double> rates;
    for (int i = 3; i < argc; ++i) rates.push_back(std::atof(argv[i]));
    // The default ladder's climb starts at 10,000: both sides keep every
    // rate up to 20,000 (the anchor, the slower, 20,000 to 30,000 here), and
    // the rates below stay on the ladder for a side that does not keep it.
    const double climbFrom = rates.empty() ? 10000 : 0;
    if (rates.empty()) rates = {2500, 5000, 7500, 10000, 15000, 20000, 30000, 40000};

    // snmptrapd as packaged looks no names up; a resolver that counts the
    // queries shows it (and refuses each, so that a lookup would be counted
    // without holding the side that made it).
    mkdir(kWork, 0755);
    qzbench::CountingResolver resolver(kWork, qzbench::CountingResolver::Refused);
    if (!resolver.ok()) {
        std::fprintf(stderr, "bench_fault_loop: cannot set up the counting resolver: %s\n", strerror(errno));
        return 1;
    }
    // The queries made while each side took traps (its sample, its runs).
    long asked[2] = {0, 0};

    TestNetwork net;
    if (!net.ok()) {
        std::fprintf(stderr, "bench_fault_loop: no test network: %s\n", net.error().c_str());
        return 1;
    }
    for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                          "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", kWork})
        mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    qztest::writeFile("/usr/QZ/conf/rulesets/faultloop.rs", faultloop::ruleSetText("/bin/true"), 0644);
    qztest::writeFile(std::string(kWork) + "/snmptrapd.conf", "disableAuthorization yes\n[snmp] serverRecvBuf 8388608\n", 0644);
    qztest::writeFile(std::string(kWork) + "/rules.sec", kSecRules, 0644);

    const pid_t trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(kTrapdPort), "-b",
                                              TestNetwork::kStationAddress, "-t", "0"});
    if (!qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000)) {
        std::fprintf(stderr, "bench_fault_loop: trapd did not start\n");
        return 1;
    }
    const pid_t actionsvr = qztest::startProgram({qztest::binPath("actionsvr")});
    const pid_t zrcorrd = qztest::startProgram({qztest::binPath("zrcorrd")});
    if (!qztest::eventually(
            [] {
                const std::string log = qztest::readFile("/usr/QZ/log/zrcorrd.log");
                return log.find("reading traps from trapd") != std::string::npos &&
                       log.find("rule set faultloop.rs running") != std::string::npos;
            },
            20000)) {
        std::fprintf(stderr, "bench_fault_loop: zrcorrd did not start reading\n");
        return 1;
    }
    const std::string pipeline = "exec env LD_PRELOAD=" QZBENCH_RCVBUF_LIB " stdbuf -oL /usr/sbin/snmptrapd -f -Lo -C -c " + std::string(kWork) +
                                 "/snmptrapd.conf -On -F 'trap %N %w %q %a\\n' udp:" +
                                 TestNetwork::kStationAddress + ":" + std::to_string(kAnchorPort) +
                                 " | sec -conf=" + kWork + "/rules.sec -input=- -log=/dev/null";
    const pid_t anchor = qztest::startProgram({"/bin/sh", "-c", pipeline}, net.netSnmpEnv(kWork));
    // The queries of one side's turn: those the other side's daemons sent
    // (a lookup of theirs delayed into this turn) are theirs, not its own.
    std::string anchorAskers;
    auto turnQueries = [&](int side, long since) {
        if (side == 0) return resolver.queriesNotFrom(since, {anchor});
        const long n = resolver.queriesNotFrom(since, {trapd, actionsvr, zrcorrd});
        if (n > 0) anchorAskers += (anchorAskers.empty() ? "" : ", ") + resolver.askersSince(since);
        return n;
    };

    Side sides[2] = {{"trapd + zrcorrd", kTrapdPort, LineCounter(kTrapLog), LineCounter(kResults), {}},
                     {"anchor snmptrapd -f -Lo | SEC", kAnchorPort, LineCounter(kSecLog), LineCounter(kSecOut), {}}};
    const std::vector<const TestNetwork::Node*> hosts = [&] {
        std::vector<const TestNetwork::Node*> h;
        for (const TestNetwork::Node& n : net.hosts()) h.push_back(&n);
        return h;
    }();
    std::vector<std::string> downs, ups;
    for (const TestNetwork::Node* h : hosts) {
        downs.push_back(linkTrap(*h, 2));
        ups.push_back(linkTrap(*h, 3));
    }

    // A pair from one host, through snmptrap itself, reaches both ends. Sent
    // again until it comes through: a trap sent before snmptrapd has bound
    // its port is lost, and SEC, a Perl program, takes a while to start on a
    // loaded machine.
    for (Side& s : sides) {
        const long q0 = resolver.queries();
        const long log0 = s.log.count(), pairs0 = s.pairs.count();
        bool through = false;
        for (int tries = 0; !through && tries < 18; ++tries) {
            for (bool up : {false, true}) {
                const qztest::RunResult r = net.trap(*hosts[0], "1.3.6.1.6.3.1.1.5", up ? 3 : 2, 0,
                                                     {"1.3.6.1.2.1.2.2.1.1.1", "i", "1"},
                                                     std::string(TestNetwork::kStationAddress) + ":" +
                                                         std::to_string(s.port));
                if (r.exitCode() != 0) {
                    std::fprintf(stderr, "bench_fault_loop: snmptrap failed: %s\n", r.err.c_str());
                    return 1;
                }
            }
            through = qztest::eventually([&] { return s.log.count() >= log0 + 2 && s.pairs.count() >= pairs0 + 1; },
                                         5000);
        }
        if (!through) {
            std::fprintf(stderr, "bench_fault_loop: %s did not log and pair the sample traps (snmptrapd, stdbuf and "
                                 "sec come with tools/setup-deps.sh)\n", s.name);
            return 1;
        }
        asked[&s - sides] += turnQueries(int(&s - sides), q0);
    }
    // The agent's address as the anchor wrote it: without a lookup, the
    // address itself.
    const std::string anchorLast = qztest::readFile(kSecLog);
    std::printf("sample line of the anchor: %s",
                anchorLast.substr(anchorLast.rfind('\n', anchorLast.size() - 2) + 1).c_str());
    if (!sameReceiveBuffers("bench_fault_loop", kTrapdPort, kAnchorPort)) return 1;
    std::printf("%zu hosts, each from its own namespace; %d-second runs, %d at each rate that decides a side's figure, "
                "after a climb of %.0f-second probes that decide nothing; %zu bytes a trap; a run keeps its rate when "
                "every trap is logged and every pair forwarded within %.1f s of the last send (%.1f s for a probe)\n",
                hosts.size(), seconds, qzbench::rounds(runs), probeSeconds, downs[0].size(), drainLimit, probeDrain);

    // What our side lost or held back in a run where it lost nothing to a
    // rate it could not keep, which fails the benchmark.
    std::string fault;
    ZrcorrdLog zrcorrdLog;
    // Rates a side was asked for that the senders fell short of: a run there
    // says nothing of the side (it was given less), so it is not kept, and
    // a figure it bounds is the senders', "at least".
    std::vector<double> senderShort[2];
    void* shared = mmap(nullptr, sizeof(Sending), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED || hosts.size() > Sending::kHosts) {
        std::fprintf(stderr, "bench_fault_loop: no memory shared with the senders for %zu hosts\n", hosts.size());
        return 1;
    }
    Sending* sending = new (shared) Sending{};
    // One run of one side at one rate: whether nothing was lost.
    auto run = [&](int i, double rate, int number, bool probe) {
        Side& s = sides[i];
        const double length = probe ? probeSeconds : seconds, limit = probe ? probeDrain : drainLimit;
        const long q0 = resolver.queries();
        // Each host an even share, so that its downs and ups pair.
        const long each = std::max(2L, long(rate * length / double(hosts.size())) & ~1L);
        const long wanted = each * long(hosts.size());
        const long log0 = s.log.count(), pairs0 = s.pairs.count(), drops0 = udpBufferDrops();
        zrcorrdLog.mark();
        sending->stop = false;
        for (size_t h = 0; h < hosts.size(); ++h) sending->sent[h] = 0;
        const double t0 = now();
        std::vector<pid_t> senders;
        for (size_t h = 0; h < hosts.size(); ++h)
            senders.push_back(net.fork(*hosts[h], [&, h] {
                return sendPaced(s.port, downs[h], ups[h], each, rate / double(hosts.size()), &sending->stop,
                                 &sending->sent[h]);
            }));
        // The logs turn over at their size: counted while the senders go on,
        // no generation of them is missed. A datagram dropped at the full
        // receive buffer loses the run whatever follows (only this side is
        // sent to): the senders stop there, and the run counts what they sent.
        const double deadline = now() + length * 10 + 60;
        double stoppedAt = 0;
        for (pid_t p : senders)
            while (qztest::waitExit(p, 100) == -1 && now() < deadline) {
                s.log.count();
                s.pairs.count();
                if (stoppedAt == 0 && udpBufferDrops() != drops0) {
                    sending->stop = true;
                    stoppedAt = now();
                }
            }
        const double sentAt = now();
        long n = 0, pairsSent = 0;
        for (size_t h = 0; h < hosts.size(); ++h) {
            n += sending->sent[h];
            pairsSent += sending->sent[h] / 2;
        }
        const bool stopped = stoppedAt > 0 && n < wanted;
        // The senders' pace up to the stop, when they were stopped.
        const double reached = double(n) / ((stopped ? stoppedAt : sentAt) - t0);
        // Taken in time: all of it within the drain limit of the last send.
        bool inTime = false;
        double drained = 0;
        while (!stopped && !inTime && (drained = now() - sentAt) <= limit) {
            inTime = s.log.count() - log0 >= n && s.pairs.count() - pairs0 >= pairsSent;
            if (!inTime) usleep(10000);
        }
        // Traps dropped at a full receive buffer are lost whatever comes
        // after: the counts then only say how many came.
        const long drops = udpBufferDrops() - drops0;
        const std::vector<long> settled =
            settledCounts({{&s.log, log0, n}, {&s.pairs, pairs0, pairsSent}}, drops > 0 ? 2.0 : kSettledQuiet);
        const long logged = settled[0], paired = settled[1];
        const bool all = logged >= n && paired >= pairsSent && !stopped;
        const bool whole = all && inTime;
        std::printf("  run %2d %-30s %6.0f traps/s asked (%6.0f sent)%s: %ld of %ld logged, %ld of %ld pairs", number,
                    s.name, rate, reached, probe ? ", a probe" : "", logged, n, paired, pairsSent);
        if (inTime) std::printf(", the last %.2f s after the last send", drained);
        if (!all) std::printf("  LOSS (%ld datagrams dropped at a full UDP receive buffer)", drops);
        else if (!inTime) std::printf("  NOT KEPT (a backlog still draining %.1f s after the last send)", limit);
        if (stopped) std::printf(", the sending stopped at the first drop (%ld of %ld sent)", n, wanted);
        // The senders' time includes up to a tenth of a second of waiting
        // for them to end.
        const bool short_ = reached < 0.9 * rate;
        if (short_) {
            std::printf("  (the senders reached %.0f%% of the rate asked: not a run of the side)", 100 * reached / rate);
            senderShort[i].push_back(rate);
        }
        std::printf("\n");
        asked[i] += turnQueries(i, q0);
        // Every trap taken and nothing dropped, yet pairs missing: withheld.
        const bool withheld = i == 0 && logged >= n && drops == 0 && paired < pairsSent && !zrcorrdLog.saidDropped();
        if (withheld && fault.empty()) {
            fault = "at " + std::to_string(long(rate)) + " traps/s (run " + std::to_string(number) + ") trapd logged " +
                    std::to_string(logged) + " of " + std::to_string(n) + " traps, none was dropped, and zrcorrd " +
                    "forwarded " + std::to_string(paired) + " of " + std::to_string(pairsSent) + " pairs without saying why";
            std::printf("  FAULT: %s\n", fault.c_str());
        }
        // What the station's daemons said, for the reason of the loss.
        if (!whole && i == 0) {
            for (const char* f : {"/usr/QZ/log/zrcorrd.log", "/usr/QZ/log/actionsvr.log"}) {
                const std::string text = qztest::readFile(f);
                std::printf("  last lines of %s:\n%s", f, text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
            }
            if (withheld) keepState(zrcorrd);
        }
        return whole && !short_;
    };
    // Each side's highest rate kept, by the median of its runs at the rates
    // that decide it (bench/kept_rate.h), the two sides' runs in turns.
    qzbench::KeptRate found[2] = {{rates, runs, kLowestRate, kHighestRate, true, climbFrom},
                                  {rates, runs, kLowestRate, kHighestRate, true, climbFrom}};
    int ran[2] = {0, 0};
    qzbench::findInTurns({&found[0], &found[1]},
                         [&](size_t i, double rate) { return run(int(i), rate, ++ran[i], found[i].probing()); });
    for (int i = 0; i < 2; ++i) sides[i].lossless = found[i].figure();
    // A figure the ladder's top or the senders' pace set is a bound.
    bool bound[2];
    for (int i = 0; i < 2; ++i) {
        bound[i] = found[i].keptTheHighest();
        for (double r : senderShort[i]) bound[i] = bound[i] || r > found[i].kept();
    }
    for (int i = 0; i < 2; ++i)
        std::printf("%s: highest rate kept (no loss, no backlog) %s%s\n", sides[i].name, bound[i] ? "at least " : "",
                    sides[i].lossless.text("%.0f", " traps/s").c_str());
    const qzbench::Figure ratio = qzbench::keptRatio(found[0], found[1]);
    const bool met = sides[0].lossless.median() >= sides[1].lossless.median() && sides[0].lossless.median() > 0;
    std::printf("ratio of rates kept zrcorrd/anchor: %s (goal: at least the anchor's rate, no loss)%s\n",
                ratio.rounds() ? ratio.text("%.2f").c_str() : "none (the anchor lost at every rate)",
                met ? "" : "   goal not met");
    for (Side& s : sides) qzbench::warnIfUntrusted(s.name, s.lossless);
    for (int i = 0; i < 2; ++i) qzbench::warnIfAtTheTop(sides[i].name, found[i]);
    qzbench::warnIfUntrusted("the ratio", ratio);
    std::printf("name lookups: %ld queries while the anchor took traps, %ld while ours did\n", asked[1], asked[0]);
    const std::string what =
        std::string("fault loop: trapd and zrcorrd / snmptrapd into SEC (no name lookups), highest rates kept (no loss, "
                    "no backlog)") +
        (bound[0] ? " (ours at least this: the ladder's top or the senders' pace set it)" : "") +
        (bound[1] ? " (the anchor's at least this)" : "");
    qzbench::goalLine({what.c_str(), " traps/s", "%.0f", false, 1.0}, sides[1].lossless, sides[0].lossless, ratio);
    for (pid_t p : {anchor, zrcorrd, actionsvr, trapd}) qztest::stopProgram(p);
    if (!fault.empty()) {
        std::fprintf(stderr, "bench_fault_loop: our side held back what it took: %s\n", fault.c_str());
        return 1;
    }
    if (asked[1] > 0) {
        std::fprintf(stderr, "bench_fault_loop: the anchor looked names up (%ld queries, sent by %s): it is to run as "
                             "packaged, without them\n", asked[1], anchorAskers.c_str());
        return 1;
    }
    return 0;
}
