// Trap intake where agents have no names: SNMPv1 link-down traps from 500
// loopback addresses that no name belongs to, at a steady rate, in a
// namespace whose resolver never answers (bench/counting_resolver.h). One
// side is trapd, a trap counted once it is both in trapd.log and read by a
// reader of the trap stream; the anchor is net-snmp's `snmptrapd -f -Lf
// <file>` on the same stream, its receive buffer asked as large as
// trapd's (the run fails unless both sockets hold the same), a trap counted
// once it is in that file. The anchor runs once without its name lookups, as Debian's
// snmptrapd runs as packaged, and once with them (its -n, or its default:
// which of the two asks the resolver is found out first, by the queries
// that reach it, since builds of snmptrapd differ there); trapd runs as it
// is both times. The queries each side asks in a run are counted too. Each
// side is started afresh for each run (a side still working off the last
// run's backlog would count it in this one) and given the sending time and
// a settling time to take the run's traps; a trap not taken by then counts
// as lost (LOSS). A side whose pace after the last send shows it cannot
// take the rest within the settling time is not waited for to its end.
// Sides and modes take turns, each round.
//
// Without lookups the traps are offered faster than either side can take
// them (the offered rate, sent over the sending time, is shown), and a
// side's figure is the traps it took over the time from the first send
// until it took its last (not until the wait for the rest ended: it had
// nothing left to take then): the ratio of the two is the goal (at least
// the anchor's rate). A side that took every trap kept the sending rate,
// and its figure, and the ratio, are then bounds (at least). With lookups the anchor takes a
// trap a lookup time-out, whatever the rate; the traps each side logged in
// such a run are figures of their own, with no ratio (it would be the
// sending rate over the time-out).
//
// usage: bench_trap_intake [SECONDS] [ROUNDS] [RATE] [SETTLE] [LOOKUP_RATE]
//        (defaults 3 seconds of sending, 3 rounds, 400000 traps/s without
//        lookups, 10 seconds to settle, 2000 traps/s with lookups)
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../counting_resolver.h"
#include "../figures.h"
#include "../line_counter.h"
#include "../reexec_isolated.h"
#include "../udp_drops.h"
#include "../v1_datagram.h"
#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qztest.h"
#include "trapd_fixture.h"  // the trap stream's reader

namespace {

const char kWork[] = "/tmp/intake";
const char kTrapLog[] = "/usr/QZ/log/trapd.log";
const char kAnchorLog[] = "/tmp/intake/snmptrapd.log";
constexpr double kLookupTimeout = qzbench::CountingResolver::kTimeout;
constexpr uint16_t kTrapdPort = 162;
constexpr uint16_t kAnchorPort = 1162;
constexpr int kSenders = 500;
// snmptrapd's receive buffer asked past the system's limit, as root trapd
// asks its own (bench/rcvbuf).
const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/intake/persist",
                                              "LD_PRELOAD=" QZBENCH_RCVBUF_LIB};

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The sender's address: 127.79.0.1 to 127.79.0.250, then 127.79.1.1 on.
in_addr senderAddress(int i) {
    in_addr a{};
    a.s_addr = htonl((127u << 24) | (79u << 16) | (uint32_t(i / 250) << 8) | uint32_t(i % 250 + 1));
    return a;
}

// linkDown for interface 1, the agent address the sender's own.
std::string linkDown(in_addr agent) {
    ObjectID ent[] = {1, 3, 6, 1, 6, 3, 1, 1, 5}, name[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 1};
    int32_t one = 1;
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 11;
    vb.type = QZASN_INTEGER;
    vb.val.integer = &one;
    vb.val_len = sizeof one;
    QZsnmpPdu pdu{};
    pdu.command = 0xA4;
    pdu.enterprise = ent;
    pdu.enterprise_length = 9;
    std::memcpy(&pdu.agent_addr, &agent, 4);
    pdu.generic_type = 2;
    pdu.time = 12345;
    pdu.variables = &vb;
    return v1Datagram(&pdu);
}

int boundUdp(in_addr address, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(port);
    me.sin_addr = address;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Seconds a lookup of a sender's name takes here, and whether it found one.
double lookupSeconds(bool* named) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = senderAddress(0);
    char host[NI_MAXHOST];
    const double t0 = now();
    *named = getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0;
    return now() - t0;
}

// Reads trapd's stream on a thread of its own, counting the records.
class StreamCounter {
public:
    StreamCounter() : thread_([this] {
        StreamRecord r;
        while (!stop_) {
            if (reader_.next(&r, 100))
                ++count_;
            else if (!stop_)
                usleep(1000);
        }
    }) {}
    ~StreamCounter() {
        stop_ = true;
        thread_.join();
    }
    bool connected() const { return reader_.connected(); }
    long count() const { return count_; }

private:
    StreamReader reader_;
    std::atomic<bool> stop_{false};
    std::atomic<long> count_{0};
    std::thread thread_;
};

// The traps in snmptrapd's log as its own format writes them (a trap takes
// more than one line there): the lines that begin one.
class TrapCounter {
public:
    explicit TrapCounter(const char* path) : path_(path) {}
    long count() {
        const std::string all = qztest::readFile(path_);
        for (size_t at = all.find('\n', scanned_); at != std::string::npos; at = all.find('\n', scanned_)) {
            if (all.compare(scanned_, at - scanned_, "") != 0 && all.find(kBegins, scanned_) < at) ++traps_;
            scanned_ = at + 1;
        }
        return traps_;
    }

private:
    static constexpr const char* kBegins = ") TRAP, SNMP v1, community ";
    const char* path_;
    size_t scanned_ = 0;
    long traps_ = 0;
};

// One side as it runs for one run: started afresh, ready once a trap from
// 127.0.0.1 (named in /etc/hosts) has been taken.
class Side {
public:
    virtual ~Side() {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    virtual long taken() = 0;
    pid_t pid() const { return pid_; }

protected:
    pid_t pid_ = -1;
};

class Trapd : public Side {
public:
    Trapd() : log_(kTrapLog) {
        unlink(kTrapLog);
        pid_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(kTrapdPort), "-b", "127.0.0.1", "-t", "0"});
        if (qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000)) stream_.reset(new StreamCounter);
    }
    bool ok() const { return stream_ && stream_->connected(); }
    long taken() override { return std::min(log_.count(), stream_ ? stream_->count() : 0L); }
    long logged() { return log_.count(); }
    long received() const { return stream_ ? stream_->count() : 0; }

private:
    LineCounter log_;
    std::unique_ptr<StreamCounter> stream_;
};

class Anchor : public Side {
public:
    explicit Anchor(bool numeric) : log_(kAnchorLog) {
        unlink(kAnchorLog);
        std::vector<std::string> argv = {"/usr/sbin/snmptrapd", "-f", "-Lf", kAnchorLog, "-C", "-c",
                                         std::string(kWork) + "/snmptrapd.conf", "-On"};
        if (numeric) argv.insert(argv.begin() + 1, "-n");
        argv.push_back("udp:127.0.0.1:" + std::to_string(kAnchorPort));
        pid_ = qztest::startProgram(argv, kNetSnmpEnv);
    }
    long taken() override { return log_.count(); }

private:
    TrapCounter log_;
};

// Sends the probe until the side has taken it; then waits out the probes
// still on their way and gives the count the run starts from.
bool ready(Side& side, uint16_t port, const std::string& probe, long* base) {
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = boundUdp(lo, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = lo;
    const bool up = qztest::eventually(
        [&] {
            sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            return side.taken() > 0;
        },
        20000);
    close(fd);
    usleep(300000);
    *base = side.taken();
    return up;
}

struct Run {
    long sent = 0, taken = 0;
    double rate = 0;
    double offered = 0;  // traps sent a second, over the sending time
    double last = 0;   // seconds from the first send to the last trap taken
    double ended = 0;  // and to the end of the wait for the rest
};

// n traps at the rate, each sender in turn, a millisecond's share at a
// time; then until the side has taken them all or the settling time is out.
Run run(Side& side, uint16_t port, long base, const std::vector<int>& senders, const std::vector<std::string>& traps,
        long n, double rate, double settle) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const double t0 = now();
    long sent = 0;
    while (sent < n) {
        const double wait = t0 + double(sent) / rate - now();
        if (wait > 0) {
            timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
            nanosleep(&ts, nullptr);
        }
        const long due = std::min(n, long((now() - t0) * rate) + 1);
        for (; sent < due; ++sent) {
            const size_t s = size_t(sent) % senders.size();
            sendto(senders[s], traps[s].data(), traps[s].size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    const double sentAt = now(), deadline = sentAt + settle;
    Run r;
    r.sent = n;
    r.offered = double(n) / std::max(sentAt - t0, 1e-6);
    const long takenAtEnd = side.taken() - base;
    // When the last trap was taken: the first look that found it (a side
    // that took none after the last send, at that send).
    double lastAt = sentAt;
    long seen = takenAtEnd;
    while ((r.taken = side.taken() - base) < n && now() < deadline) {
        if (r.taken > seen) {
            seen = r.taken;
            lastAt = now();
        }
        // A side whose pace since the last send cannot take the rest by the
        // deadline is not waited for: its rate, traps taken over the time,
        // is what it would be then (a side held by its lookups takes them at
        // an even pace), and the traps left count as lost either way. Its
        // pace is read over two lookup time-outs at least.
        const double since = now() - sentAt;
        if (since >= 2 * kLookupTimeout && double(r.taken - takenAtEnd) / since * (deadline - now()) < double(n - r.taken))
            break;
        usleep(20000);
    }
    if (r.taken > seen) lastAt = now();
    // The rate over the side's working time, to its last trap taken: the
    // time after it, until the loop gave up, it had nothing left to take.
    r.last = lastAt - t0;
    r.ended = now() - t0;
    r.rate = double(std::min(r.taken, n)) / r.last;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // Without lookups the traps are offered faster than either side takes
    // them, so that each side's figure is what it can take, not the rate
    // sent: a side that still keeps the rate is reported as a bound.
    const double rate = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 400000;
    const double settle = argc > 4 ? std::max(1.0, std::atof(argv[4])) : 10;
    const double lookupRate = argc > 5 ? std::max(1.0, std::atof(argv[5])) : 2000;

    for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/sockets", "/usr/QZ/log",
                          "/usr/QZ/pids", kWork, "/tmp/intake/persist"})
        mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    qztest::writeFile(std::string(kWork) + "/snmptrapd.conf",
                      "disableAuthorization yes\n[snmp] serverRecvBuf 8388608\n", 0644);
    if (access("/usr/sbin/snmptrapd", X_OK) != 0) {
        std::fprintf(stderr, "bench_trap_intake: no /usr/sbin/snmptrapd (tools/setup-deps.sh installs it)\n");
        return 1;
    }
    // A resolver that never answers: a side that looks a sender's name up
    // waits out the time-out, as it would where no server answers.
    qzbench::CountingResolver resolver(kWork, qzbench::CountingResolver::None);
    if (!resolver.ok()) {
        std::fprintf(stderr, "bench_trap_intake: cannot set up the silent resolver: %s\n", strerror(errno));
        return 1;
    }
    auto queries = [&] { return resolver.queries(); };
    bool named = false;
    const double lookup = lookupSeconds(&named);
    if (named) {
        std::fprintf(stderr, "bench_trap_intake: the senders' addresses have a name here\n");
        return 1;
    }

    std::vector<int> senders;
    std::vector<std::string> traps;
    for (int i = 0; i < kSenders; ++i) {
        const int fd = boundUdp(senderAddress(i), 0);
        if (fd < 0) {
            std::fprintf(stderr, "bench_trap_intake: cannot send from %s: %s\n", inet_ntoa(senderAddress(i)),
                         strerror(errno));
            return 1;
        }
        senders.push_back(fd);
        traps.push_back(linkDown(senderAddress(i)));
    }
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    const std::string probe = linkDown(lo);

    // Which way snmptrapd asks the resolver: a trap from a sender without a
    // name, with -n and without.
    int numericLooksUp = -1;
    for (bool numeric : {false, true}) {
        Anchor a(numeric);
        long base = 0;
        if (!ready(a, kAnchorPort, probe, &base)) {
            std::fprintf(stderr, "bench_trap_intake: snmptrapd did not take the probe trap\n");
            return 1;
        }
        const long q0 = queries();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kAnchorPort);
        to.sin_addr = lo;
        sendto(senders[0], traps[0].data(), traps[0].size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        qztest::eventually([&] { return a.taken() > base && queries() > q0; }, 5000);
        if (queries() > q0) {
            numericLooksUp = numeric;
            break;
        }
    }
    if (numericLooksUp < 0) {
        std::fprintf(stderr, "bench_trap_intake: snmptrapd asks the resolver nothing, with -n or without\n");
        return 1;
    }
    std::printf("snmptrapd looks names up %s\n", numericLooksUp ? "with -n (this build takes -n the other way round)"
                                                                 : "by default");

    // Both sockets hold the same, or the anchor would not take the traps
    // under the same conditions.
    {
        Trapd t;
        Anchor a(!numericLooksUp);
        long base = 0;
        if (!t.ok() || !ready(a, kAnchorPort, probe, &base)) {
            std::fprintf(stderr, "bench_trap_intake: trapd or snmptrapd did not start\n");
            return 1;
        }
        if (!sameReceiveBuffers("bench_trap_intake", kTrapdPort, kAnchorPort)) return 1;
    }

    std::printf("%d senders without names (127.79.0.1 on), a resolver that never answers (a lookup fails after "
                "%.1f s); %d-second runs at %.0f traps/s without lookups and %.0f traps/s with them, %.0f s to settle, "
                "%d rounds; %zu bytes a trap\n",
                kSenders, lookup, seconds, rate, lookupRate, settle, rounds, traps[0].size());

    struct Mode {
        const char* name;
        bool lookups;
        double rate;
        qzbench::Figure ours, anchor, oursLogged, anchorLogged, offered;
        bool whole = true, anchorWhole = true;
        long n() const { return long(rate * seconds); }
        int seconds;
    } modes[2] = {{"name lookups off", false, rate, {}, {}, {}, {}, {}, true, true, seconds},
                  {"name lookups on", true, lookupRate, {}, {}, {}, {}, {}, true, true, seconds}};
    auto numericFor = [&](const Mode& m) { return m.lookups == bool(numericLooksUp); };
    bool failed = false;
    auto measure = [&](Mode& m, bool trapd) {
        return [&, trapd] {
            if (failed) return;
            std::unique_ptr<Side> side;
            if (trapd) {
                auto t = std::make_unique<Trapd>();
                if (!t->ok()) {
                    std::fprintf(stderr, "bench_trap_intake: trapd did not start\n");
                    failed = true;
                    return;
                }
                side = std::move(t);
            } else {
                side = std::make_unique<Anchor>(numericFor(m));
            }
            const uint16_t port = trapd ? kTrapdPort : kAnchorPort;
            long base = 0;
            if (!ready(*side, port, probe, &base)) {
                std::fprintf(stderr, "bench_trap_intake: %s did not take the probe trap\n",
                             trapd ? "trapd" : "snmptrapd");
                failed = true;
                return;
            }
            const long q0 = queries();
            const Run r = run(*side, port, base, senders, traps, m.n(), m.rate, settle);
            const long asked = queries() - q0;
            const bool whole = r.taken >= r.sent;
            m.offered.add(r.offered);
            if (trapd) {
                auto* t = static_cast<Trapd*>(side.get());
                std::printf("  %-17s trapd:     %ld of %ld logged, %ld received, offered %7.0f traps/s, took %7.0f "
                            "traps/s (the last taken at %.2f s, the wait ended at %.2f s), %ld queries%s\n",
                            m.name, t->logged() - base, r.sent, t->received() - base, r.offered, r.rate, r.last,
                            r.ended, asked, whole ? "" : "  LOSS");
                m.ours.add(r.rate);
                m.oursLogged.add(double(std::min(r.taken, r.sent)));
                m.whole = m.whole && whole;
            } else {
                std::printf("  %-17s snmptrapd: %ld of %ld logged, offered %7.0f traps/s, took %7.0f traps/s (the last "
                            "taken at %.2f s, the wait ended at %.2f s), %ld queries%s\n",
                            m.name, r.taken, r.sent, r.offered, r.rate, r.last, r.ended, asked, whole ? "" : "  LOSS");
                m.anchor.add(r.rate);
                m.anchorLogged.add(double(std::min(r.taken, r.sent)));
                m.anchorWhole = m.anchorWhole && whole;
            }
        };
    };
    qzbench::inTurns(rounds, {measure(modes[0], false), measure(modes[0], true), measure(modes[1], false),
                              measure(modes[1], true)});
    for (int fd : senders) close(fd);
    if (failed) return 1;

    const Mode& off = modes[0];
    const Mode& on = modes[1];
    const qzbench::Figure ratio = off.ours.over(off.anchor);
    std::printf("%s, %.0f traps/s asked, %s offered:\n", off.name, off.rate,
                off.offered.text("%.0f", " traps/s").c_str());
    std::printf("anchor  snmptrapd -f -Lf%s: %s%s\n", numericFor(off) ? " -n" : "",
                off.anchor.text("%.0f", " traps/s").c_str(), off.anchorWhole ? ", kept the rate" : ", could not keep the rate");
    // A side that kept the sending rate took the traps as they came: its
    // figure is the rate sent, a bound under its own.
    std::printf("ours    trapd (logged and received): %s%s%s\n", off.whole ? "at least " : "",
                off.ours.text("%.0f", " traps/s").c_str(),
                off.whole ? ", kept the sending rate: a bound under its own" : ", could not keep the rate");
    std::printf("ratio   %s%s (goal: at least 1.0x)\n", off.whole ? "at least " : "", ratio.text("%.2f", "x").c_str());
    if (off.whole)
        std::printf("warning %s: trapd kept the %s offered, so its figure and the ratio are bounds under its "
                    "capacity: a higher rate would show it\n",
                    off.name, off.offered.text("%.0f", " traps/s").c_str());
    std::printf("%s, %ld traps sent in %d s (a lookup time-out is %.0f s): anchor logged %s, ours %s (no ratio: it "
                "would be the sending rate over the time-out)\n",
                on.name, on.n(), on.seconds, kLookupTimeout, on.anchorLogged.text("%.0f", " traps").c_str(),
                on.oursLogged.text("%.0f", " traps").c_str());
    for (const Mode* m : {&off, &on}) {
        const std::string o = std::string("ours, ") + m->name, a = std::string("anchor, ") + m->name;
        qzbench::warnIfUntrusted(o.c_str(), m->ours);
        qzbench::warnIfUntrusted(a.c_str(), m->anchor);
    }
    const std::string onWhat = std::string("snmptrapd -f -Lf") + (numericFor(on) ? " -n" : "") + " / trapd, " +
                               on.name + ": traps logged of " + std::to_string(on.n()) + " sent in " +
                               std::to_string(on.seconds) + " s" + (on.whole ? "" : " (trapd with loss)");
    qzbench::figurePairLine(onWhat.c_str(), " traps", "%.0f", on.anchorLogged, on.oursLogged);
    // The goal's line last: the summary shows a benchmark's last lines.
    const std::string what = std::string("trapd / snmptrapd -f -Lf") + (numericFor(off) ? " -n" : "") + ", " + off.name +
                             ", traps taken a second with " + std::to_string(long(off.offered.median())) +
                             " offered" +
                             (off.whole ? " (trapd kept the rate offered: its figure and the ratio are at least these)"
                                        : " (both past what they take: each side's capacity)");
    qzbench::goalLine({what.c_str(), " traps/s", "%.0f", false, 1.0}, off.anchor, off.ours, ratio);
    return 0;
}
