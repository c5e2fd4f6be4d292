// The installed station stopped and started again, as an operator does with
// qzstop and qzstart, while a delay rule set holds a link down: the down
// reaches the event console's file at its window's end, with the
// correlation id it had before the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include "installed_station.h"
#include "qztest.h"

namespace {

using installed::kRoot;
using installed::runningPid;
using installed::tool;
using Clock = std::chrono::steady_clock;

// Long enough to hold the down across the station's stop and start.
constexpr int kWindow = 40;

// A link down (generic 2) is held for the window unless a link up of its
// agent comes; enterprise-specific 9 is forwarded at once.
std::string ruleSet() {
    return "R RuleSet D U P\nkeep 0\n"
           "D GenericID H\n2 \"\"\n"
           "U GenericID H.2\n3 \"\"\n"
           "P SpecificID F\n9 \"\"\n"
           "H AttrDelay F\n\"\" 0 \"\" " +
           std::to_string(kWindow) +
           " hold 0 0 0 \"Origin Origin 0~\"\n"
           "F ForwardCorr\nf\n";
}

void snmptrap(const std::string& agent, const std::string& generic, const std::string& specific,
              const std::string& text) {
    const qztest::RunResult sent =
        qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:162", ".1.3.6.1.4.1.99.77", agent,
                            generic, specific, "0", ".1.3.6.1.4.1.99.77.1", "s", text},
                           "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    ASSERT_EQ(0, sent.exitCode()) << sent.err;
}

std::string zrcorrdLog() { return qztest::readFile(kRoot + "/log/zrcorrd.log"); }
std::string consoleEvents() { return qztest::readFile(kRoot + "/log/evconsd.events"); }

// The console's lines of the rule set for the agent.
std::vector<std::string> consoleLines(const std::string& agent) {
    std::vector<std::string> lines;
    const std::string all = consoleEvents();
    size_t at = 0;
    while (at < all.size()) {
        const size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" ruleset=keep.rs ") != std::string::npos && line.find(agent) != std::string::npos)
            lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(HeldRestart, AStationStopAndStartInsideTheWindowKeepsTheHeldDownAndItsId) {
    const qztest::RunResult install =
        qztest::runScript(installed::kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    ASSERT_EQ(0, tool("tracectl", {"-st"}).exitCode());
    qztest::writeFile(kRoot + "/conf/rulesets/keep.rs", ruleSet(), 0644);
    const qztest::RunResult start = tool("qzstart");
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    ASSERT_TRUE(qztest::eventually([] { return zrcorrdLog().find("rule set keep.rs running") != std::string::npos; },
                                   30000))
        << zrcorrdLog();
    // The console has its session for the rule set once a pass reaches it.
    ASSERT_TRUE(qztest::eventually(
        [] {
            snmptrap("10.77.0.9", "6", "9", "pass");
            return qztest::eventually([] { return !consoleLines("10.77.0.9").empty(); }, 2000);
        },
        60000))
        << consoleEvents();

    const Clock::time_point downSent = Clock::now();
    snmptrap("10.77.0.1", "2", "0", "link down");
    // Through the rule set (held) once the pass behind it is forwarded.
    const size_t passes = consoleLines("10.77.0.9").size();
    snmptrap("10.77.0.9", "6", "9", "pass");
    ASSERT_TRUE(qztest::eventually([&] { return consoleLines("10.77.0.9").size() > passes; }, 30000))
        << consoleEvents();
    EXPECT_TRUE(consoleLines("10.77.0.1").empty()) << consoleEvents();

    const qztest::RunResult stop = tool("qzstop");
    ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    ASSERT_TRUE(qztest::eventually([] { return runningPid("zrcorrd") == 0; }, 30000));
    EXPECT_EQ(1u, count(zrcorrdLog(), "1 held events kept for the next run")) << zrcorrdLog();
    // The id the held down carries, as the held file keeps it.
    const std::string held = qztest::readFile(kRoot + "/spool/zrcorrd/held");
    std::smatch m;
    // "event" rule set, kind, label, place, input, time, instances, then
    // each instance's id, time and trap.
    ASSERT_TRUE(std::regex_search(held, m, std::regex("event [0-9a-f]+ AttrDelay [0-9a-f]+ 0 1 [0-9]+ 1 ([0-9]+) ")))
        << held;
    const std::string cid = " cid=" + m[1].str() + " ";

    const qztest::RunResult again = tool("qzstart");
    ASSERT_EQ(0, again.exitCode()) << again.out << again.err;
    ASSERT_LT(Clock::now() - downSent, std::chrono::seconds(kWindow - 5)) << "the restart took the window";
    ASSERT_TRUE(qztest::eventually([] { return !consoleLines("10.77.0.1").empty(); }, (kWindow + 30) * 1000))
        << consoleEvents() << zrcorrdLog();
    // At the window's end (counted in whole seconds of the trap's time),
    // never before.
    EXPECT_GE(Clock::now() - downSent, std::chrono::seconds(kWindow - 1));
    const std::vector<std::string> down = consoleLines("10.77.0.1");
    ASSERT_EQ(1u, down.size()) << consoleEvents();
    EXPECT_NE(std::string::npos, down[0].find(cid)) << down[0] << "\nheld: " << held;
    EXPECT_NE(std::string::npos, zrcorrdLog().find("held events of the last run read back: 1 kept")) << zrcorrdLog();

    installed::stopStation();
}

}  // namespace
