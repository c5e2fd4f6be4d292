// The station as "make run" brings it up, seen from its people's side: the
// bootstrap administrator, logged on in the map program, opens the security
// administration from its menu and, by XTest alone, makes an operator's
// account in a new group and grants that group the map program, the ruleset
// editor, the filter editor and the collection editor; the administrator
// leaves the map program, and the operator logs on to a new one through the
// real zrsecd. From the map program's menus the operator builds a rule set in
// the ruleset editor that zrcorrd runs, a filter in the filter editor and a
// collection in the collection editor. A stop and a new start of the station
// keep the account, the group, the audit trail of their making and what the
// operator made. A screenshot of the operator's display per step.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "operator_desk.h"
#include "qztest.h"

namespace {

using namespace installed;
using qzwstation::FoundWidget;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

const std::string kRuleSet = kRoot + "/conf/rulesets/Default.rs";

class FaultLoopOperator : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
    }
    OperatorDesk desk_{"FaultLoopOperator"};
};

TEST_F(FaultLoopOperator, TheAdministratorMakesAnOperatorWhoLogsOnAndTheRestartKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(desk_.install());
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    desk_.shot("started");
    qzwstation::OperatorInput& hands = desk_.hands();

    {
        SCOPED_TRACE("the administrator makes the operator's account and group, and leaves");
        ASSERT_NO_FATAL_FAILURE(desk_.makeOperator());
    }
    {
        // The map program and the security administration it started read
        // widget trees for the hands all along; at their exits the leak
        // checker of the sanitizer build finds nothing they left behind.
        const std::string runLog = qztest::readFile(kRoot + "/log/qzw_run.log");
        EXPECT_EQ(std::string::npos, runLog.find("LeakSanitizer")) << runLog;
        SCOPED_TRACE("the operator logs on");
        ASSERT_NO_FATAL_FAILURE(desk_.operatorLogsOn());
    }

    {
        SCOPED_TRACE("the operator builds a rule set in the ruleset editor");
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("Ruleset Editor...")}));
        FoundWidget graph;
        ASSERT_TRUE(hands.find(kRuleSet, {}, "graph", &graph, 60000)) << qztest::readFile(kMapLog);
        // No rule set of that name yet: the editor starts an empty one
        // without a word.
        desk_.shot("ruleset-editor");
        // Under the rule set's root, a Forward from the New menu.
        hands.click(desk_.nodeAt(kRuleSet, "Node 0"));
        ASSERT_TRUE(desk_.chooseIn(kRuleSet, "New", "Forward"));
        FoundWidget ok;
        ASSERT_TRUE(hands.find("Forward", {"button_form"}, "ActionAreaRecPB", &ok));
        hands.click(qzwstation::centreOf(ok.widget));
        ASSERT_TRUE(desk_.gone("Forward"));
        desk_.shot("rule-set-built");
        ASSERT_TRUE(desk_.chooseIn(kRuleSet, "File", "Save"));
        // zrcorrd runs what was saved: a trap is forwarded by it.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set Default.rs running") !=
                        std::string::npos; },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
        ASSERT_TRUE(qztest::eventually(
            [] {
                qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:162", "1.3.6.1.4.1.99.71",
                                    "127.0.0.1", "6", "7", "", "1.3.6.1.4.1.99.71.1", "s", "operator's rule set"});
                return qztest::readFile(kRoot + "/log/zrcorrd.results").find(" Default.rs forward ") !=
                       std::string::npos;
            },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results") << qztest::readFile(kRoot + "/log/zrcorrd.log");
        desk_.shot("rule-set-forwards");
        ASSERT_TRUE(desk_.chooseIn(kRuleSet, "File", "Exit"));
        ASSERT_TRUE(desk_.gone(kRuleSet));
    }

    {
        SCOPED_TRACE("the operator adds a filter in the filter editor");
        ASSERT_NO_FATAL_FAILURE(desk_.addFilter("router1_only", "router1"));
    }

    {
        SCOPED_TRACE("the operator adds a collection in the collection editor");
        ASSERT_NO_FATAL_FAILURE(desk_.addCollection("station_lan", "10.77.0.0"));
        EXPECT_EQ(0, tool("zrUtil", {"l", "station_lan"}).exitCode());
    }

    {
        SCOPED_TRACE("the station stopped and started again");
        const std::string user = qztest::readFile(kUsers + kOperator);
        const std::string group = qztest::readFile(kGroups + kGroup);
        const std::string domain = qztest::readFile(kDomains + kGroup + "/zrsec_admin");
        const std::string audit = qztest::readFile(kAudit);
        const std::string ruleSet = qztest::readFile(kRuleSet);
        const std::string filters = qztest::readFile(kFilters);
        const std::string collection = tool("zrUtil", {"g", "station_lan"}).out;
        EXPECT_FALSE(ruleSet.empty());
        EXPECT_EQ(std::vector<std::string>{}, unrecordedChanges()) << audit;
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrsecd") == 0; }, 30000));
        const qztest::RunResult again = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        EXPECT_EQ(0, again.exitCode()) << again.out;
        EXPECT_EQ(user, qztest::readFile(kUsers + kOperator));
        EXPECT_EQ(group, qztest::readFile(kGroups + kGroup));
        EXPECT_EQ(domain, qztest::readFile(kDomains + kGroup + "/zrsec_admin"));
        EXPECT_EQ(0u, qztest::readFile(kAudit).find(audit));
        EXPECT_EQ(ruleSet, qztest::readFile(kRuleSet));
        EXPECT_EQ(filters, qztest::readFile(kFilters));
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrcold") != 0; }, 30000));
        EXPECT_EQ(collection, tool("zrUtil", {"g", "station_lan"}).out);
        // The operator logs on again with what the restart kept.
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrsecd") != 0; }, 30000));
        for (pid_t p : mapPrograms()) kill(p, SIGTERM);
        ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000));
        // Nor did the operator's, nor the editors it started.
        const std::string operatorLog = qztest::readFile(kMapLog);
        EXPECT_EQ(std::string::npos, operatorLog.find("LeakSanitizer")) << operatorLog;
        ASSERT_NO_FATAL_FAILURE(desk_.startMapProgram(std::string(kOperator) + "," + kGroup, kPassword));
        desk_.shot("restarted");
    }
}

}  // namespace
