// zrcorrd killed (kill -9) while traps keep coming and started again: every
// trap trapd took meanwhile is correlated after the return, once; where
// trapd's backlog no longer held them, zrcorrd says how many it missed, in
// its log and to the operator (a station event in the trap log).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "live_chain.h"
#include "trap_datagram.h"

namespace {

const char kRuleSet[] =
    "R RuleSet E\n"
    "again 0\n"
    "E Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n";

class ZrcorrdRestart : public livechain::LiveChain {
protected:
    std::map<std::string, std::string> ruleSets() override { return {{"again.rs", kRuleSet}}; }
    void prepare() override {
        // A small backlog, so that the overrun is quick to make.
        setenv("TRAPD_BACKLOG_RECORDS", "1000", 1);
    }
    void TearDown() override {
        livechain::LiveChain::TearDown();
        unsetenv("TRAPD_BACKLOG_RECORDS");
    }
    void killZrcorrd() {
        ASSERT_EQ(0, kill(zrcorrd_, SIGKILL));
        qztest::waitExit(zrcorrd_, 20000);
        zrcorrd_ = -1;
    }
    void startZrcorrd() {
        const size_t before = countOf(daemonLog(), "reading traps from trapd");
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
        ASSERT_TRUE(qztest::eventually([&] { return countOf(daemonLog(), "reading traps from trapd") > before; }, 20000));
    }
    static size_t countOf(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    size_t trapLogLines() { return countOf(qztest::readFile("/usr/QZ/log/trapd.log"), "\n"); }
    // Traps first..last as datagrams, each hundred logged by trapd (taken by
    // it) before the next goes.
    void sendDatagrams(int first, int last) {
        const size_t base = trapLogLines();
        for (int n = first; n <= last; ++n) {
            const std::string d = v1TrapDatagram(4242, n, "t" + std::to_string(n));
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port_);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(ssize_t(d.size()), sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
            close(fd);
            if ((n - first + 1) % 100 == 0 || n == last) {
                const size_t want = base + size_t(n - first + 1);
                ASSERT_TRUE(qztest::eventually([&] { return trapLogLines() >= want; }, 20000)) << n;
            }
        }
    }
    // How often each specific number was forwarded, by the results file.
    std::map<int, int> forwarded() {
        std::map<int, int> seen;
        const std::string all = qztest::readFile("/usr/QZ/log/zrcorrd.results");
        static const std::regex re("again.rs forward [^\n]* specific=([0-9]+)");
        for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator(); ++it)
            ++seen[std::stoi((*it)[1])];
        return seen;
    }
    bool forwardedAll(int first, int last) {
        std::map<int, int> f = forwarded();
        for (int n = first; n <= last; ++n)
            if (!f.count(n)) return false;
        return true;
    }
};

TEST_F(ZrcorrdRestart, EveryTrapSentWhileItWasDownIsCorrelatedOnceAfterItsReturn) {
    for (int n = 1; n <= 5; ++n) snmptrap("before", "10.1.2.3", n);
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(1, 5); }, 20000))
        << qztest::readFile("/usr/QZ/log/zrcorrd.results") << daemonLog() << trapdLog();
    killZrcorrd();
    // trapd takes these while zrcorrd is gone: snmptrap, and a burst.
    for (int n = 6; n <= 10; ++n) snmptrap("while away", "10.1.2.3", n);
    sendDatagrams(11, 300);
    startZrcorrd();
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(1, 300); }, 30000));
    // Traps keep coming after the return: live again.
    snmptrap("after", "10.1.2.3", 301);
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(301, 301); }, 20000));
    std::map<int, int> f = forwarded();
    EXPECT_EQ(301u, f.size());
    for (const auto& [n, times] : f) EXPECT_EQ(1, times) << "trap " << n << " correlated " << times << " times";
    EXPECT_NE(std::string::npos, trapdLog().find("comes back after trap 5: 295 traps from the backlog")) << trapdLog();
    EXPECT_EQ(std::string::npos, daemonLog().find("missed")) << daemonLog();
}

// trapd down for long (a restart loop that keeps failing): zrcorrd's pause
// between its tries stays short, so once trapd is back the correlation
// reads again at once. The outage is long enough for a pause that doubles
// from 250 ms without a bound to have grown to 16 s by trapd's return: its
// next try would come well after the wait below.
TEST_F(ZrcorrdRestart, AfterALongOutageOfTrapdTheCorrelationReadsAgainSoonAfterItsReturn) {
    snmptrap("before", "10.1.2.3", 1);
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(1, 1); }, 20000)) << daemonLog();
    const size_t lost = countOf(daemonLog(), "trapd cannot be reached");
    const size_t reading = countOf(daemonLog(), "reading traps from trapd");
    ASSERT_EQ(0, kill(trapd_, SIGKILL));
    qztest::waitExit(trapd_, 20000);
    trapd_ = -1;
    unlink(QZ_TRAPD_SOCKET);
    ASSERT_TRUE(qztest::eventually([&] { return countOf(daemonLog(), "trapd cannot be reached") > lost; }, 20000))
        << daemonLog();
    // The outage itself: nothing to wait for, it is the time that passes.
    std::this_thread::sleep_for(std::chrono::seconds(18));
    startTrapd();
    sendDatagrams(2, 2);
    // Far more than a second, far less than the 16 s an unbounded pause
    // would still have to go.
    EXPECT_TRUE(qztest::eventually([&] { return forwardedAll(2, 2); }, 10000))
        << "not correlated within 10 s of trapd's return\n"
        << daemonLog();
    EXPECT_GT(countOf(daemonLog(), "reading traps from trapd"), reading);
}

TEST_F(ZrcorrdRestart, WhereTheBacklogWasOverrunItSaysHowManyItMissed) {
    snmptrap("first", "10.1.2.3", 1);
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(1, 1); }, 20000));
    killZrcorrd();
    // 1200 more while it is down; trapd keeps the latest 1000.
    sendDatagrams(2, 1201);
    startZrcorrd();
    ASSERT_TRUE(qztest::eventually([&] { return forwardedAll(202, 1201); }, 30000));
    EXPECT_FALSE(forwarded().count(201));
    ASSERT_TRUE(qztest::eventually(
        [&] { return daemonLog().find("trapd's backlog no longer held 200 traps") != std::string::npos; }, 20000))
        << daemonLog();
    // The operator's word: the station event in the trap log, under Faults,
    // which the event console shows.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile("/usr/QZ/log/trapd.log").find("zrcorrd missed 200 traps while it was away") !=
                   std::string::npos;
        },
        20000));
    const std::string log = qztest::readFile("/usr/QZ/log/trapd.log");
    const size_t at = log.rfind('\n', log.find("zrcorrd missed 200 traps"));
    const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    int category = -1;
    long epoch = 0;
    ASSERT_EQ(2, sscanf(line.c_str(), "%ld %d", &epoch, &category)) << line;
    EXPECT_EQ(0, category) << line;
}

}  // namespace
