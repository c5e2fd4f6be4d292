// Round trips through pmd beside the same work without it, in the same run:
//  - a confirmed operation manager -> pmd -> agent -> pmd -> manager, with
//    100 octets and with 16 KiB of PEI contents, against the same octets
//    through a bare poll-loop relay process (it copies each side's bytes to
//    the other), manager and agent reading and answering alike;
//  - an SNMP get of sysDescr.0 through pmd to Debian's snmpd against the
//    same SNMP message through a bare datagram relay process to the same
//    snmpd (bench/snmp_relay.h): the relay takes the two hops pmd takes
//    (manager to pmd, pmd back), each a process woken, and does nothing
//    else. The same message sent to snmpd directly is printed beside them
//    (figureLine): it saves those hops, which no manager behind pmd can.
// Each figure is the time of one round trip; the goals hold pmd's at most
// 1.3 times the anchor's (qzbench::goalLine).
//
// The program re-runs itself inside tools/qz-isolate, so pmd, the relay and
// snmpd are its own.
#include "../figures.h"
#include "../pmd_start.h"
#include "../reexec_isolated.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "pmd_wire.h"
#include "qzc_pserver.h"
#include "qztest.h"
#include "../snmp_relay.h"
#include "snmpd_fixture.h"
#include "snmpwire.h"

namespace {

using Clock = std::chrono::steady_clock;
using pmdwire::Link;
using pmdwire::Octets;

using qzbench::kPmdSocket;
const char* const kRelaySocket = "/tmp/bench_relay.socket";

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The transaction id of an operation request or a read response; -1 when
// the message is neither. Both sides read every message so, whichever way
// it came.
int tidOf(const Octets& in) {
    std::unique_ptr<unsigned char[]> buf(new unsigned char[in.size() ? in.size() : 1]);
    if (!in.empty()) std::memcpy(buf.get(), in.data(), in.size());
    setp(buf.get(), int(in.size()));
    PSERVERMSG msg{};
    int tid = -1;
    aarecover([&] {
        if (aPSERVERMSG(&msg) != 1 || msg.nmControlHeader == nullptr) return;
        const PSERVERPsHeader& h = *msg.nmControlHeader;
        if (h.t == 0x4000 && h.v.psreq.t == 0x4003) tid = h.v.psreq.v.operationReq->transactionId;
        if (h.t == 0x4001 && h.v.psrsp.t == 0x4004) tid = h.v.psrsp.v.readRsp->transactionId;
    });
    aafreeall(aagetlist());
    return tid;
}

pmdwire::Op request(int tid, size_t size, int toAppId) {
    pmdwire::Op op;
    op.appId = 1;
    op.tid = tid;
    op.toAppId = toAppId;
    op.contents.assign(size, 0x41);
    op.contents[0] = 0xA0;
    return op;
}

// The agent: answers each message under its id with contents of its size.
[[noreturn]] void agent(Link l, int writeFd) {
    std::map<std::pair<int, size_t>, Octets> answers;
    int id = -1;
    if (write(writeFd, &id, sizeof id) != sizeof id) _exit(1);
    for (;;) {
        Octets m = l.receive(600000);
        if (m.empty()) _exit(0);
        int tid = tidOf(m);
        if (tid < 0) _exit(2);
        // The answer carries as much as the request did.
        const size_t size = m.size() > 1000 ? 16384 : 100;
        Octets& a = answers[{tid, size}];
        if (a.empty()) {
            pmdwire::Op rsp = request(tid, size, -1);
            rsp.mode = 3;
            a = pmdwire::operationReq(rsp);
        }
        if (!l.send(a)) _exit(3);
    }
}

// The bare relay: the first two connections, each one's bytes to the other.
[[noreturn]] void relay(int listenFd) {
    int a = accept(listenFd, nullptr, nullptr);
    int b = accept(listenFd, nullptr, nullptr);
    if (a < 0 || b < 0) _exit(1);
    std::vector<uint8_t> buf(1 << 16);
    for (;;) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) _exit(2);
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(p[i].fd, buf.data(), buf.size());
            if (n <= 0) _exit(0);
            int to = i == 0 ? b : a;
            for (ssize_t at = 0; at < n;) {
                ssize_t w = write(to, buf.data() + at, size_t(n - at));
                if (w <= 0) _exit(3);
                at += w;
            }
        }
    }
}

pid_t fork_(const std::function<void()>& f) {
    fflush(nullptr);
    pid_t p = fork();
    if (p == 0) {
        f();
        _exit(0);
    }
    return p;
}

// Seconds per round trip of n requests of `size` octets on the link.
double roundTrips(Link& l, int toAppId, size_t size, int n, bool* failed) {
    std::vector<Octets> reqs;
    for (int i = 0; i < 64; ++i) reqs.push_back(pmdwire::operationReq(request(i, size, toAppId)));
    auto t0 = Clock::now();
    for (int i = 0; i < n && !*failed; ++i) {
        if (!l.send(reqs[size_t(i % 64)])) *failed = true;
        Octets back = l.receive(60000);
        if (tidOf(back) != i % 64) *failed = true;
    }
    return seconds(t0) / n;
}

bool goal(const char* what, const qzbench::Figure& anchor, const qzbench::Figure& ours) {
    qzbench::warnIfUntrusted(what, ours.over(anchor));
    return qzbench::goalLine({what, " us", "%.1f", true, 1.3}, anchor, ours, ours.over(anchor));
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const int n = qzbench::quick() ? 200 : (argc > 1 ? atoi(argv[1]) : 4000);

    pid_t pmdPid = qzbench::startPmd();
    if (pmdPid <= 0) return 1;
    int listenFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, kRelaySocket, sizeof sa.sun_path - 1);
    unlink(kRelaySocket);
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listenFd, 4) != 0) return 1;
    pid_t relayPid = fork_([&] { relay(listenFd); });
    close(listenFd);

    // The agents: one behind pmd, one behind the relay.
    int ready[2];
    if (pipe(ready) != 0) return 1;
    int pmdAgentId = -1;
    Link pmdAgentLink = Link::unix(kPmdSocket);
    pmdAgentId = pmdAgentLink.open("bench-agent");
    if (pmdAgentId <= 0) return 1;
    pid_t pmdAgent = fork_([&] { agent(std::move(pmdAgentLink), ready[1]); });
    pmdAgentLink = Link();
    pid_t relayAgent = fork_([&] { agent(Link::unix(kRelaySocket), ready[1]); });
    int ignored;
    if (read(ready[0], &ignored, sizeof ignored) != sizeof ignored ||
        read(ready[0], &ignored, sizeof ignored) != sizeof ignored)
        return 1;
    Link viaPmd = Link::unix(kPmdSocket);
    if (viaPmd.open("bench-manager") <= 0) return 1;
    Link viaRelay = Link::unix(kRelaySocket);
    if (!viaRelay.ok()) return 1;

    bool failed = false;
    qzbench::Figure small, smallRelay, large, largeRelay;
    const int largeN = std::max(50, n / 4);
    qzbench::inTurns(5, {[&] { small.add(1e6 * roundTrips(viaPmd, pmdAgentId, 100, n, &failed)); },
                         [&] { smallRelay.add(1e6 * roundTrips(viaRelay, -1, 100, n, &failed)); },
                         [&] { large.add(1e6 * roundTrips(viaPmd, pmdAgentId, 16384, largeN, &failed)); },
                         [&] { largeRelay.add(1e6 * roundTrips(viaRelay, -1, 16384, largeN, &failed)); }});
    if (failed) return qzbench::failedRoundTrip("a round trip");

    // SNMP: the same get through pmd and straight to the agent.
    qzsnmptest::TestAgent snmpd;
    if (!qzbench::startAgent(&snmpd)) return 1;
    const Octets pdu = {0xA0, 0x1A, 0x02, 0x02, 0x10, 0x92, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E,
                        0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    pmdwire::Op get;
    get.tid = 1;
    get.toIp = true;
    get.ip = inet_addr("127.0.0.1");
    get.port = htons(snmpd.port());
    get.peitype = 2;
    get.snmp = true;
    get.community = qzsnmptest::TestAgent::kReadCommunity;
    get.contents = pdu;
    const Octets viaPmdGet = pmdwire::operationReq(get);
    Octets direct;
    pmd::snmpWrap(pdu, 0, qzsnmptest::TestAgent::kReadCommunity, &direct);
    qzbench::SnmpRelay bareRelay;
    if (!bareRelay.start(snmpd.port())) return 1;
    // One socket to snmpd itself, one to the relay.
    auto udpTo = [](uint16_t port) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        to.sin_port = htons(port);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd);
            fd = -1;
        }
        return fd;
    };
    const int udp = udpTo(snmpd.port()), udpRelay = udpTo(bareRelay.port());
    if (udp < 0 || udpRelay < 0) return 1;
    const int snmpN = std::max(50, n / 4);
    qzbench::Figure snmp, snmpRelay, snmpDirect;
    auto throughPmd = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < snmpN && !failed; ++i) {
            pmdwire::ReadRsp r;
            failed = !viaPmd.send(viaPmdGet) || !viaPmd.read(&r, 20000) || r.error || r.contents.empty() ||
                     r.contents[0] != 0xA2;
        }
        snmp.add(1e6 * seconds(t0) / snmpN);
    };
    // The message to snmpd over fd, each answer read and checked for a
    // get response.
    auto datagrams = [&](int fd, qzbench::Figure* f) {
        uint8_t buf[2048];
        auto t0 = Clock::now();
        for (int i = 0; i < snmpN && !failed; ++i) {
            pollfd p{fd, POLLIN, 0};
            ssize_t got = 0;
            failed = send(fd, direct.data(), direct.size(), 0) != ssize_t(direct.size()) || poll(&p, 1, 20000) != 1 ||
                     (got = recv(fd, buf, sizeof buf, 0)) <= 0;
            int32_t version = 0;
            std::string community;
            Octets answer;
            failed = failed || !pmd::snmpUnwrap(buf, size_t(got), &version, &community, &answer) || answer.empty() ||
                     answer[0] != 0xA2;
        }
        f->add(1e6 * seconds(t0) / snmpN);
    };
    qzbench::inTurns(5, {throughPmd, [&] { datagrams(udpRelay, &snmpRelay); }, [&] { datagrams(udp, &snmpDirect); }});
    if (failed) return qzbench::failedRoundTrip("an SNMP get");

    printf("round trip, microseconds        anchor      pmd\n");
    printf("100 octets (relay)          %10.1f %8.1f\n", smallRelay.median(), small.median());
    printf("16 KiB (relay)              %10.1f %8.1f\n", largeRelay.median(), large.median());
    printf("SNMP get (a bare relay)     %10.1f %8.1f\n", snmpRelay.median(), snmp.median());
    printf("SNMP get (snmpd directly)   %10.1f %8.1f\n", snmpDirect.median(), snmp.median());
    bool met = goal("PEI round trip of 100 octets through pmd, against a bare relay", smallRelay, small);
    met = goal("PEI round trip of 16 KiB through pmd, against a bare relay", largeRelay, large) && met;
    met = goal("SNMP get through pmd to snmpd, against the same message through a bare relay", snmpRelay, snmp) && met;
    qzbench::figureLine("SNMP get through pmd to snmpd, against the same message sent to snmpd directly", " us", "%.1f",
                        snmpDirect, snmp, snmp.over(snmpDirect));

    viaPmd = Link();
    viaRelay = Link();
    close(udp);
    close(udpRelay);
    bareRelay.stop();
    snmpd.stop();
    for (pid_t p : {pmdAgent, relayAgent, relayPid}) {
        kill(p, SIGTERM);
        qztest::waitExit(p, 5000);
    }
    qztest::stopProgram(pmdPid);
    (void)met;
    return 0;
}
