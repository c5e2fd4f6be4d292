// Floods of forged SNMPv1 traps through the real chain: raw datagrams into
// trapd on a loopback port, zrcorrd running the rule sets, actionsvr running
// the actions. The agent-address field is the sender's to write, so each
// forged trap names an agent of its own. A threshold keyed by Origin keeps
// its collections within its limit and lets them all go once the window has
// passed; a hundred forged routers' pages leave the real router's its turn.
// Each batch is followed by a marker trap whose result says the batch went
// through, so the sender never outruns the chain.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "actionsvr_log.h"
#include "engine_fixture.h"
#include "eventpducodec.h"
#include "live_chain.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"

namespace {

const char kResults[] = "/usr/QZ/log/zrcorrd.results";
const char* const kActionLog = actionsvrlog::kPath;

// A v1 trap of enterprise 1.3.6.1.4.1.<ent> from the agent, with an
// ifIndex bound.
std::string trapBytes(int ent, const uint8_t agent[4], int generic, int specific, uint32_t upTime) {
    zrtest::TrapFields f;
    f.enterprise = "1.3.6.1.4.1." + std::to_string(ent);
    f.agent = std::to_string(agent[0]) + "." + std::to_string(agent[1]) + "." + std::to_string(agent[2]) + "." +
              std::to_string(agent[3]);
    f.generic = generic;
    f.specific = specific;
    f.time = upTime;
    QZsnmpPdu* pdu = zrtest::makePdu(f);
    zrtest::addBinding(pdu, QZASN_INTEGER, "", 3);
    std::string community = f.community;
    QZsnmpSession session{};
    session.community = reinterpret_cast<uint8_t*>(&community[0]);
    session.community_len = uint32_t(community.size());
    uint8_t buf[1500];
    int len = sizeof buf;
    const int failed = encodeEventPdu(&session, pdu, buf, &len);
    QZsnmpFreePdu(pdu);
    return failed ? std::string() : std::string(reinterpret_cast<char*>(buf), size_t(len));
}

using actionsvrlog::countIn;

class Floods : public livechain::LiveChain {
protected:
    void SetUp() override {
        livechain::LiveChain::SetUp();
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd_, 0);
        // The results file is made when zrcorrd starts; a marker's line
        // is what the tests wait for.
        ASSERT_TRUE(qztest::eventually([] { return access(kResults, F_OK) == 0; }, 20000));
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        livechain::LiveChain::TearDown();
    }
    void send(const std::string& datagram) {
        ASSERT_FALSE(datagram.empty());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(ssize_t(datagram.size()),
                  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    }
    // The marker (enterprise 4243, specific 99) after what was sent, and its
    // result: everything before it has gone through zrcorrd.
    void throughTheChain() {
        static const uint8_t marker[4] = {10, 1, 2, 3};
        send(trapBytes(4243, marker, 6, 99, ++markers_));
        const size_t want = markers_;
        ASSERT_TRUE(qztest::eventually(
            [&] { return countIn(qztest::readFile(kResults), "\n") >= want + results_; }, 60000))
            << "marker " << want << " never came through; zrcorrd.log:\n" << daemonLog();
    }
    std::string engineLogs() { return qztest::readFile("/usr/QZ/log/zrcorrd.blog") + engineLog(); }

    int fd_ = -1;
    size_t markers_ = 0;
    size_t results_ = 0;  // lines of results other than the markers'
};

const char kMarker[] =
    "R RuleSet S\nmark 0\n"
    "S SpecificID F\n99 \"\"\n"
    "F ForwardCorr\nf\n";

// First link-down of each agent in 10 s, by Origin; nothing below it, so
// only the markers give results.
const char kThreshold[] =
    "R RuleSet E\nthresh 0\n"
    "E Enterprise T\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "T EventThresh\n0 1 10 0 ~ Origin ~ T\n";

class ForgedLinkDowns : public Floods {
protected:
    std::map<std::string, std::string> ruleSets() override {
        return {{"mark.rs", kMarker}, {"thresh.rs", kThreshold}};
    }
    std::vector<std::string> env() override { return {"ZRCORRD_THRESHOLD_LIMIT=1000"}; }
};

// 60,000 link-downs, each from another forged agent address: the node holds
// at most its 1,000 collections while they come (reached whenever the chain
// passes more than 100 traps a second), and once the window after
// the last has passed it holds none; every forged agent's collection is
// accounted for, either dropped at the limit or let go at the heartbeat.
TEST_F(ForgedLinkDowns, CollectionsStayWithinTheLimitAndGoAfterTheWindow) {
    const int forged = 60000, batch = 500;
    for (int i = 0; i < forged; i += batch) {
        for (int k = i; k < i + batch; ++k) {
            const uint8_t agent[4] = {10, uint8_t(100 + (k >> 16)), uint8_t(k >> 8), uint8_t(k)};
            send(trapBytes(4242, agent, 2, 0, uint32_t(k)));
        }
        throughTheChain();
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(qztest::eventually([&] { return engineLogs().find("collections; 0 held") != std::string::npos ||
                                                engineLogs().find("at its limit; 0 held") != std::string::npos; },
                                   60000))
        << engineLogs();
    const std::string log = engineLogs();
    EXPECT_NE(std::string::npos,
              log.find("threshold T holds its limit of 1000 collections: the one idle longest was dropped (1 dropped so far)"))
        << log;
    // Every report: "let go of N collections whose window ended and dropped M at its limit; K held".
    long letGo = 0, dropped = 0;
    const std::string head = "threshold T let go of ";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        long n = 0, m = 0, k = 0;
        ASSERT_EQ(3, std::sscanf(log.c_str() + at + head.size(),
                                 "%ld collections whose window ended and dropped %ld at its limit; %ld held", &n, &m, &k))
            << log.substr(at, 200);
        letGo += n;
        dropped += m;
    }
    EXPECT_EQ(forged, letGo + dropped) << log;
    EXPECT_GT(dropped, 0);
    EXPECT_LT(countIn(log, "\n"), 200u) << "the engine log is flooded";
}

// Holds its slot until /tmp/live/go appears, then leaves a mark named after
// the event's agent (and so its node) and its time stamp.
const char kPage[] =
    "#!/bin/sh\n"
    "while [ ! -e /tmp/live/go ]; do sleep 0.05; done\n"
    ": > /tmp/live/paged.$ZRA\n";
const char kPages[] =
    "R RuleSet E\npage 0\n"
    "E Enterprise A\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "A Action F\nqzpage page\n"
    "F ForwardCorr\nf\n";

class ForgedRouters : public Floods {
protected:
    void prepare() override { qztest::writeFile("/usr/QZ/bin/qzpage", kPage, 0755); }
    std::map<std::string, std::string> ruleSets() override { return {{"mark.rs", kMarker}, {"page.rs", kPages}}; }
    bool withActionsvr() override { return true; }
    // A page's trap: a link-down of the router, which gives a result too.
    void linkDown(const uint8_t router[4], uint32_t upTime) {
        send(trapBytes(4242, router, 2, 0, upTime));
        ++results_;
    }
    static std::vector<std::string> pagedNodes() { return actionsvrlog::startedNodes("/usr/QZ/bin/qzpage"); }
};

// Eight pages hold every slot; then a hundred forged routers send twelve
// link-downs each, more than all waiting places; then the real router one.
// Its page runs, and its turn comes before the forged routers' second lines.
TEST_F(ForgedRouters, TheRealRoutersPageRuns) {
    const uint8_t busy[4] = {10, 9, 9, 9};
    for (uint32_t t = 0; t < 8; ++t) linkDown(busy, t);
    throughTheChain();
    ASSERT_TRUE(qztest::eventually([] { return pagedNodes().size() == 8; }, 20000)) << qztest::readFile(kActionLog);
    const int forged = 100, each = 12;
    for (int k = 0; k < each; ++k) {
        for (int r = 0; r < forged; ++r) {
            const uint8_t router[4] = {10, 66, 0, uint8_t(r + 1)};
            linkDown(router, uint32_t(1000 + k));
        }
        throughTheChain();
        if (HasFatalFailure()) return;
    }
    const uint8_t real[4] = {10, 77, 0, 2};
    linkDown(real, 4242);
    throughTheChain();
    // The real router's queue is the 101st to begin to wait.
    ASSERT_TRUE(qztest::eventually([] { return actionsvrlog::queuesBegun() == forged + 1; }, 30000))
        << qztest::readFile(kActionLog);
    qztest::writeFile("/tmp/live/go", "", 0644);
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/paged.10.77.0.2", F_OK) == 0; }, 120000))
        << qztest::readFile(kActionLog);
    const std::vector<std::string> order = pagedNodes();
    const auto at = std::find(order.begin(), order.end(), "10.77.0.2");
    ASSERT_NE(order.end(), at);
    EXPECT_LE(at - order.begin(), 8 + forged) << "the real router's page started as number " << (at - order.begin());
    // The forged lines beyond the waiting places were refused or dropped, and said so.
    EXPECT_NE(std::string::npos, qztest::readFile(kActionLog).find("1024 lines wait")) << qztest::readFile(kActionLog);
    EXPECT_EQ(std::string::npos, qztest::readFile(kActionLog).find("too many connections"));
}

}  // namespace
