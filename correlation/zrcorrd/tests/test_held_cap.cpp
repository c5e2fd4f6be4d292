// zrcorrd's one cap over what its rule sets hold, under a flood of traps
// from forged agents (datagrams to trapd, each from another agent address):
// a threshold by Origin keeps no more collections than the cap, lets the one
// idle longest go first and says so in the engine log, in ISO 8601 dates as
// every log of the daemon; and it still counts the traps of a live agent.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "live_chain.h"
#include "trap_datagram.h"

namespace {

const char kThreshold[] =
    "R RuleSet E\nflood 0\n"
    "E Enterprise T\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "T EventThresh F\n1 3 600 0 ~ Origin ~ byagent\n"
    "F ForwardCorr\nf\n";

constexpr int kCap = 500;
constexpr int kForged = 20000;

class HeldCap : public livechain::LiveChain {
protected:
    std::map<std::string, std::string> ruleSets() override { return {{"flood.rs", kThreshold}}; }
    std::vector<std::string> env() override { return {"ZRCORRD_HELD_LIMIT=" + std::to_string(kCap)}; }
    size_t trapLogLines() {
        const std::string log = qztest::readFile("/usr/QZ/log/trapd.log");
        return size_t(std::count(log.begin(), log.end(), '\n'));
    }
    // Each hundred taken by trapd (in its log) before the next goes, so
    // none is lost to a full socket buffer.
    void flood() {
        const size_t base = trapLogLines();
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < kForged; ++i) {
            const QZipAddr_t agent = htonl(0x0b000000u + uint32_t(i));  // 11.0.x.y
            const std::string d = v1TrapDatagram(4242, 2, "forged", agent);
            ASSERT_EQ(ssize_t(d.size()), sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
            if ((i + 1) % 100 == 0) {
                const size_t want = base + size_t(i + 1);
                ASSERT_TRUE(qztest::eventually([&] { return trapLogLines() >= want; }, 30000)) << i;
            }
        }
        close(fd);
    }
};

TEST_F(HeldCap, AFloodOfForgedAgentsStaysWithinTheCapAndTheLogSaysSo) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "flood.rs"));
    flood();
    // 20,000 agents under a cap of 500: 19,500 collections let go, the first
    // and each thousandth said.
    const std::string said = "threshold byagent: the cap of " + std::to_string(kCap) +
                             " held events is reached: the collection idle longest was dropped (";
    ASSERT_TRUE(qztest::eventually([&] { return engineLog().find(said + "19000 dropped so far)") != std::string::npos; },
                                   60000))
        << engineLog();
    EXPECT_NE(std::string::npos, engineLog().find(said + "1 dropped so far)"));

    // The cap keeps the newest: a live agent's traps are counted as ever.
    for (const char* t : {"one", "two", "three"}) snmptrap(t, "10.7.7.7", 2);
    const livechain::Forward f = nextForward(client);
    EXPECT_EQ("three", f.text);
    EXPECT_EQ("10.7.7.7", f.agent);

    // Every stamped line of both logs in one form.
    static const std::regex iso("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} .*");
    for (const std::string& log : {engineLog(), daemonLog()}) {
        std::istringstream in(log);
        int stamped = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
                EXPECT_TRUE(std::regex_match(line, iso)) << line;
                ++stamped;
            }
        EXPECT_GT(stamped, 0);
    }
}

}  // namespace
