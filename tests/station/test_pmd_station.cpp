// pmd on the installed station, under the process manager: killed with
// SIGKILL in the middle of managers' and agents' exchanges it is started
// again, every exchange it took either came back answered or its parties
// saw their connections end (none is left waiting on a live connection),
// and the new pmd serves them as they register again.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installed_station.h"
#include "pmd_wire.h"
#include "qztest.h"

namespace {

using installed::kRoot;
using installed::tool;
using pmdwire::Link;

constexpr const char* kSocket = "/usr/QZ/sockets/QZcPMDSocket";

// The pid qzstatus reports for pmd (its line's own: "qztopmd: ..." ends in
// the same letters), 0 when it runs not.
pid_t runningPid(const std::string& name) {
    const std::string out = "\n" + tool("qzstatus").out;
    const std::string mark = "\n" + name + ": running, pid ";
    const size_t at = out.find(mark);
    return at == std::string::npos ? 0 : pid_t(std::atoi(out.c_str() + at + mark.size()));
}

// A byte at a time between the test and a child.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(0, pipe(fd)); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    bool put() { return write(fd[1], "x", 1) == 1; }
    bool get(int timeoutMs) {
        pollfd p{fd[0], POLLIN, 0};
        char c;
        return poll(&p, 1, timeoutMs) == 1 && read(fd[0], &c, 1) == 1;
    }
};

// Exit statuses of a load child.
enum { kDone = 0, kNoPmd = 20, kLeftWaiting = 30, kWrongAnswer = 31, kNeverCut = 40 };

struct Pair {
    Link manager, agent;
    int m = -1, a = -1;
    bool open() {
        manager = Link::unix(kSocket);
        agent = Link::unix(kSocket);
        m = manager.ok() ? manager.open("load-manager") : -1;
        a = agent.ok() ? agent.open("load-agent") : -1;
        return m > 0 && a > 0;
    }
};

// What a message that did not come means: the connection ended (pmd went),
// or it is still up and the exchange hangs.
bool ended(Link& l) { return l.closedWithin(20000); }

// Round trips, one after another, through whatever pmd runs: says "ready"
// after some, goes on through the cut, and stops after some more once told.
int loadChild(Pipe& ready, Pipe& stop) {
    Pair p;
    if (!qztest::eventually([&] { return p.open(); }, 60000)) return kNoPmd;
    int tid = 0, done = 0, sinceCut = 0, cuts = 0;
    bool told = false, stopping = false;
    for (;;) {
        if (!told && done >= 20) told = ready.put();
        if (!stopping && stop.get(0)) stopping = true;
        if (stopping && cuts > 0 && sinceCut >= 20) return kDone;
        if (stopping && cuts == 0) return kNeverCut;
        tid = (tid + 1) % 2048;
        pmdwire::Op op;
        op.appId = p.m;
        op.tid = tid;
        op.toAppId = p.a;
        op.contents = {0xA0, 0x02, uint8_t(tid), uint8_t(tid >> 8)};
        pmdwire::ReadRsp ind, cnf;
        bool sent = p.manager.send(pmdwire::operationReq(op));
        bool got = sent && p.agent.read(&ind);
        if (got) {
            pmdwire::Op rsp;
            rsp.appId = p.a;
            rsp.tid = ind.tid;
            rsp.mode = 3;
            rsp.contents = op.contents;
            got = p.agent.send(pmdwire::operationReq(rsp)) && p.manager.read(&cnf);
        }
        if (got) {
            // An error report is an answer too (reason -1: the agent's
            // connection ended first), but only for this exchange.
            if (cnf.tid != tid || (!cnf.error && cnf.contents != op.contents)) return kWrongAnswer;
            if (!cnf.error) {
                done++;
                sinceCut++;
            }
            continue;
        }
        // Nothing came: both ends must see their connections gone.
        if (!ended(p.manager) || !ended(p.agent)) return kLeftWaiting;
        cuts++;
        sinceCut = 0;
        if (!qztest::eventually([&] { return p.open(); }, 60000)) return kNoPmd;
    }
}

TEST(StationPmd, KilledUnderLoadIsStartedAgainAndLeavesNoExchangeHanging) {
    const qztest::RunResult install =
        qztest::runScript(installed::kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    ASSERT_EQ(0, tool("tracectl", {"-st"}).exitCode());
    const qztest::RunResult start = tool("qzstart");
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const pid_t first = runningPid("pmd");
    ASSERT_GT(first, 0) << tool("qzstatus").out;
    ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000));
    // What registers with pmd besides the load: an asker and the station's
    // own daemons (the registration service, the event log agent), which
    // bind again to a new pmd.
    for (const char* daemon : {"\"QZORS_M\" (", "\"ems_sieve_agent\" ("})
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(kRoot + "/log/pmd.log").find(daemon) != std::string::npos; }, 60000))
            << daemon << " never registered\n" << qztest::readFile(kRoot + "/log/pmd.log");
    int registered = 0;
    {
        Link l = Link::unix(kSocket);
        int me = l.open("asker");
        ASSERT_GT(me, 0);
        l.send(pmdwire::controlReq(me, 1));
        pmdwire::ControlRsp r;
        ASSERT_TRUE(pmdwire::decode(l.receive(), &r));
        registered = r.value;
        ASSERT_GE(registered, 1);
    }

    constexpr int kChildren = 4;
    std::vector<Pipe> ready(kChildren), stop(kChildren);
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        fflush(nullptr);
        pid_t c = fork();
        ASSERT_GE(c, 0);
        if (c == 0) _exit(loadChild(ready[size_t(i)], stop[size_t(i)]));
        children.push_back(c);
    }
    for (Pipe& r : ready) ASSERT_TRUE(r.get(60000)) << qztest::readFile(kRoot + "/log/pmd.log");

    ASSERT_EQ(0, kill(first, SIGKILL));
    // Back after the manager's restart delay, within the bound.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            pid_t now = runningPid("pmd");
            return now > 0 && now != first && qztest::processAlive(now);
        },
        30000))
        << tool("qzstatus").out;
    EXPECT_NE(std::string::npos, tool("qzstatus", {"pmd"}).out.find("killed by signal 9"));
    for (Pipe& s : stop) s.put();
    for (pid_t c : children) {
        int st = qztest::waitExit(c, 120000);
        EXPECT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(kDone, WEXITSTATUS(st)) << "load child " << c << "\n" << qztest::readFile(kRoot + "/log/pmd.log");
    }
    // The new pmd holds nothing of the old one's: only what registered anew,
    // the asker and the station's daemons, none of the load's.
    Link l = Link::unix(kSocket);
    int me = l.open("asker");
    ASSERT_GT(me, 0);
    int now = 0;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            l.send(pmdwire::controlReq(me, 1));
            pmdwire::ControlRsp r;
            return pmdwire::decode(l.receive(), &r) && (now = r.value) == registered;
        },
        60000))
        << now << " registered, " << registered << " before the load\n" << qztest::readFile(kRoot + "/log/pmd.log");
    installed::stopStation();
}

}  // namespace
