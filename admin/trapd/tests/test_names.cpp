// Agents' names never hold up trapd: with a resolver that never answers, a
// storm of traps from agents without a name is logged and forwarded at once
// with their addresses, and a name learned later is used for later traps.
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "qzwevent.h"
#include "require.h"
#include "trap_datagram.h"
#include "trap_storm.h"
#include "trapd_fixture.h"

namespace {

using qztest::monotonicNs;

// A station whose resolver never answers (qztest::silentResolver), with a
// hosts file that knows none of the agents.
class TrapdNames : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        if (HasFatalFailure()) return;
        std::string why;
        silent_ = qztest::silentResolver("127.0.0.1 localhost\n", &why);
        QZTEST_REQUIRE(silent_ >= 0, "a resolver that never answers", why);
    }
    void TearDown() override {
        TrapdTest::TearDown();
        if (silent_ >= 0) close(silent_);
    }

    int silent_ = -1;
};

// The "t=<ns> i=<n>" text of a record's first binding.
bool stamp(const StreamRecord& rec, int64_t* sentNs, long* index, uint32_t* agent) {
    snmp_trap_infoEMS trap{};
    std::vector<SnmpVarBindEMS> vars(4);
    trap.maxvars = 4;
    if (QZeDecodeTrap(reinterpret_cast<const uint8_t*>(rec.message.data()), int(rec.message.size()), &trap,
                      vars.data()) != 0 ||
        trap.vars < 1 || vars[0].val_len <= 0)
        return false;
    std::string text(reinterpret_cast<const char*>(vars[0].val.string), size_t(vars[0].val_len));
    long long ns = 0;
    if (sscanf(text.c_str(), "t=%lld i=%ld", &ns, index) != 2) return false;
    *sentNs = ns;
    *agent = trap.agent;
    return true;
}

TEST_F(TrapdNames, AStormFromAgentsWithoutNamesIsLoggedAndForwardedAtOnce) {
    // 500 agents, each an address of its own on the loopback link, each
    // sending from that address and naming it as the agent.
    constexpr int kAgents = 500, kTraps = 20000, kPerSecond = 2000;
    qztest::LoopbackAgents agents;
    std::string why;
    ASSERT_TRUE(agents.add(kAgents, &why)) << why;

    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    // The reader notes each record's delay from its sender's clock, and
    // stops at the latest 20 s after the last trap is due.
    const int64_t start = monotonicNs() + 10000000;
    const int64_t readUntil = start + int64_t(kTraps / kPerSecond + 20) * 1000000000;
    std::atomic<long> received{0};
    int64_t worstNs = 0;
    long worstIndex = -1, unreadable = 0, wrongAgent = 0;
    std::thread read([&] {
        StreamRecord rec;
        while (received < kTraps && monotonicNs() < readUntil && reader.next(&rec, 20000)) {
            const int64_t now = monotonicNs();
            int64_t sent = 0;
            long index = -1;
            uint32_t agent = 0;
            if (!stamp(rec, &sent, &index, &agent)) {
                ++unreadable;
                continue;
            }
            if (index < 0 || index >= kTraps || agent != agents.address(size_t(index % kAgents))) ++wrongAgent;
            if (now - sent > worstNs) {
                worstNs = now - sent;
                worstIndex = index;
            }
            ++received;
        }
    });

    // Sent at an even pace, each datagram when its time comes.
    const int sent = qztest::sendPaced(kTraps, kPerSecond, start, [&](int i) {
        const size_t from = size_t(i % kAgents);
        const std::string text = "t=" + std::to_string(monotonicNs()) + " i=" + std::to_string(i);
        return agents.sendFrom(from, udpPort_, v1TrapDatagram(99, 7, text, agents.address(from)));
    });
    EXPECT_EQ(kTraps, sent) << "trap " << sent << " not sent: " << strerror(errno);
    read.join();

    EXPECT_EQ(kTraps, received.load()) << "every trap forwarded";
    EXPECT_EQ(0, unreadable);
    EXPECT_EQ(0, wrongAgent);
    EXPECT_LT(worstNs, 1000000000) << "trap " << worstIndex << " reached the reader " << worstNs / 1000000
                                   << " ms after it was sent";

    // Every trap is in the log, under its agent's address.
    std::vector<std::string> lines;
    ASSERT_TRUE(qztest::eventually([&] { return (lines = logLines()).size() >= size_t(kTraps); }, 20000))
        << lines.size();
    EXPECT_EQ(size_t(kTraps), lines.size());
    std::map<std::string, int> byHost;
    for (const std::string& line : lines) {
        LogFields f;
        ASSERT_TRUE(splitLogLine(line, &f)) << line;
        ++byHost[f.host];
    }
    EXPECT_EQ(size_t(kAgents), byHost.size());
    for (size_t i = 0; i < agents.size(); ++i) {
        const std::string a = qztest::LoopbackAgents::dotted(agents.address(i));
        EXPECT_EQ(kTraps / kAgents, byHost[a]) << a;
    }
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdNames, ANameLearnedLaterIsUsedForLaterTraps) {
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    const uint32_t agent = inet_addr("192.0.2.44");
    auto send = [&](const std::string& text) {
        sendDatagram(v1TrapDatagram(99, 7, text, agent));
        StreamRecord rec;
        return reader.next(&rec);
    };
    auto lastHost = [&] {
        std::vector<std::string> lines = logLines();
        LogFields f;
        return !lines.empty() && splitLogLine(lines.back(), &f) ? f.host : std::string();
    };
    ASSERT_TRUE(send("before"));
    EXPECT_EQ("192.0.2.44", lastHost());

    // The hosts file learns the agent's name: a trap a moment later has it,
    // while the name server still never answers.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n192.0.2.44 edge44.example edge44\n"));
    EXPECT_TRUE(qztest::eventually([&] { return send("after") && lastHost() == "edge44.example"; }, 20000))
        << lastHost();
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
