// The station as "make run" brings it up, among the test network's agents:
// router1's links go down and up many times while every host sends a trap
// of its own; trapd logs every trap, and the rule set an operator saved
// (a threshold of link-downs per router acting through actionsvr, a
// down-up pair within a window forwarded) keeps the pairs and suppresses
// the rest. zrcorrd killed mid-storm loses nothing of the trap log and,
// started again, runs the rule set; a stop and a new start of the station
// keep the rule set, the logs, the results, the collections, the accounts
// and the audit trail. A screenshot of the operator's display per step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fault_loop_rules.h"
#include "fault_loop_storm.h"
#include "installed_station.h"
#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "test_network.h"

namespace {

using namespace faultloop;
using installed::kRoot;
using installed::kTools;
using installed::runningPid;
using installed::tool;
using qztest::TestNetwork;

const std::string kRuleSet = kRoot + "/conf/rulesets/faultloop.rs";
const std::string kAudit = kRoot + "/security/audit/security_audit_log";

class FaultLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prepareRecorder()); }

    // A screenshot of the operator's display, kept as an artefact.
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file = qzgui::artifactDir() + "/FaultLoop-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }

    std::string display_;
    int shots_ = 0;
};

TEST_F(FaultLoop, TheStormIsLoggedWholeCorrelatedActedOnAndOutlivesAKillAndARestart) {
    TestNetwork net;
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    // The operator's hosts file names the network's nodes.
    ASSERT_TRUE(nameNodes(net));
    Storm storm(net);

    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    display_ = installed::operatorDisplay(start.out);
    ASSERT_FALSE(display_.empty()) << start.out;
    shot("started");

    // A collection the restart must keep, beside the installation's
    // accounts and the audit trail of the map program's log-on.
    ASSERT_EQ(0, tool("zrUtil", {"a", "faultloop", "the routers", "isRouter = true"}).exitCode());

    // Saved where zrcorrd runs it, as the editor saves it.
    const std::string ruleSet = faultloop::ruleSetText(kRecorder + " storm \"" + kHostile + "\"");
    ASSERT_FALSE(ruleSet.empty());
    qztest::writeFile(kRuleSet, ruleSet, 0644);
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set faultloop.rs running") != std::string::npos; },
        30000))
        << qztest::readFile(kRoot + "/log/zrcorrd.log");
    shot("rule-set-saved");

    const std::string router1 = net.routers()[0].address;
    {
        SCOPED_TRACE("the first storm");
        storm.hostsSpeak("first storm");
        storm.flaps(12);
        storm.everyTrapLogged("after the first storm");
        // Each down-up pair forwarded once; nothing else.
        EXPECT_TRUE(qztest::eventually([&] { return forwards("faultloop.rs", router1) == 12; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(12, allForwards()) << qztest::readFile(kRoot + "/log/zrcorrd.results");
        // One run for the crossing at the fifth link-down, with that
        // trap's fields, its words whole.
        ASSERT_TRUE(qztest::eventually([] { return runs().size() >= 1; }, 30000))
            << qztest::readFile(kRoot + "/log/actionsvr.log");
        const int fifth = net.hostsOf(1)[4]->linkIndex;
        const std::vector<std::string> got = runs();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(runOf(net.routers()[0], fifth), got[0]);
        EXPECT_NE(0, access(kPwned.c_str(), F_OK));
        shot("first-storm");
    }

    {
        SCOPED_TRACE("zrcorrd killed in the middle of a storm");
        storm.flaps(3);
        ASSERT_TRUE(qztest::eventually([&] { return forwards("faultloop.rs", router1) == 15; }, 30000));
        const pid_t zrcorrd = runningPid("zrcorrd");
        ASSERT_GT(zrcorrd, 0);
        ASSERT_EQ(0, kill(zrcorrd, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(zrcorrd); }, 20000));
        // The watch may start it again before the command below does: either counts.
        const std::function<bool()> startedAgain = zrcorrdStartedAgain("faultloop.rs");
        storm.hostsSpeak("while zrcorrd is gone");
        storm.flaps(3);
        storm.everyTrapLogged("while zrcorrd is gone");
        const qztest::RunResult again = tool("qzstart", {"zrcorrd"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually(startedAgain, 30000)) << qztest::readFile(kRoot + "/log/zrcorrd.log");
        // The traps logged while it was gone reach the new zrcorrd from
        // trapd's stream: their three pairs are forwarded, whenever it
        // started, and only then is the next storm counted.
        EXPECT_TRUE(qztest::eventually([&] { return forwards("faultloop.rs", router1) == 18; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        // The new zrcorrd goes on in the window the killed one held (its
        // held state outlives the kill): the count is past five already, so
        // more link-downs do not cross the threshold again, and their pairs
        // are forwarded.
        const int before = forwards("faultloop.rs", router1);
        storm.flaps(6);
        storm.everyTrapLogged("after zrcorrd started again");
        EXPECT_TRUE(qztest::eventually([&] { return forwards("faultloop.rs", router1) == before + 6; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(1u, runs().size()) << qztest::readFile(kRoot + "/log/actionsvr.log");
        shot("zrcorrd-started-again");
    }

    {
        SCOPED_TRACE("the station stopped and started again");
        const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
        const std::string results = qztest::readFile(kRoot + "/log/zrcorrd.results");
        const std::map<std::string, std::string> accounts = accountFiles();
        const std::string audit = qztest::readFile(kAudit);
        EXPECT_FALSE(audit.empty());
        const std::function<bool()> startedAgain = zrcorrdStartedAgain("faultloop.rs");
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually([] { return runningPid("trapd") == 0 && runningPid("zrcorrd") == 0; }, 30000));
        start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        EXPECT_EQ(0, start.exitCode()) << start.out;
        EXPECT_EQ(ruleSet, qztest::readFile(kRuleSet));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/trapd.log").find(log));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/zrcorrd.results").find(results));
        EXPECT_EQ(accounts, accountFiles());
        EXPECT_FALSE(accounts.empty());
        EXPECT_EQ(0u, qztest::readFile(kAudit).find(audit));
        const qztest::RunResult list = tool("zrUtil", {"L"});
        EXPECT_NE(std::string::npos, list.out.find("faultloop\n")) << list.out << list.err;
        // The restarted station runs the rule set on a new storm.
        ASSERT_TRUE(qztest::eventually(startedAgain, 30000)) << qztest::readFile(kRoot + "/log/zrcorrd.log");
        const int before = forwards("faultloop.rs", router1);
        storm.flaps(2);
        storm.everyTrapLogged("after the restart");
        EXPECT_TRUE(qztest::eventually([&] { return forwards("faultloop.rs", router1) == before + 2; }, 30000));
        shot("restarted");
    }
    // Long after, the action has run once, for the one crossing of the window.
    EXPECT_EQ(1u, runs().size()) << qztest::readFile(kRoot + "/log/actionsvr.log");

    installed::stopStation();
}

}  // namespace
