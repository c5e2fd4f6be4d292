// The station as "make run" brings it up, with the bootstrap administrator
// logged on in the map program: the administrator's guide's backup recipe
// stops the station and starts it again (qzstop; qzstart, here through
// run-station.sh as make run does) while the map program runs on, and the
// administrator's next Tools entry, by XTest, opens the ruleset editor in
// the same log-on session: no new log-on, the same map program.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <X11/keysym.h>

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

class SessionRestart : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
    }
    OperatorDesk desk_{"SessionRestart"};
};

TEST_F(SessionRestart, TheToolsEntryAfterQzstopAndQzstartOpensItsProgramInTheSameSession) {
    ASSERT_NO_FATAL_FAILURE(desk_.install());
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    ASSERT_TRUE(desk_.shown(kHome));
    const std::vector<pid_t> map = mapPrograms();
    ASSERT_EQ(1u, map.size());
    const pid_t before = runningPid("zrsecd");
    ASSERT_NE(0, before);

    {
        SCOPED_TRACE("qzstop; qzstart with the map program running");
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrsecd") == 0; }, 30000));
        const qztest::RunResult again = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        ASSERT_EQ(0, again.exitCode()) << again.out;
        ASSERT_TRUE(qztest::eventually([&] { return runningPid("zrsecd") != 0; }, 30000));
        EXPECT_NE(before, runningPid("zrsecd"));
        // The map program ran on, and make run started no other.
        EXPECT_EQ(map, mapPrograms());
        desk_.shot("restarted");
    }

    {
        SCOPED_TRACE("the next Tools entry opens the ruleset editor without a new log-on");
        qzwstation::OperatorInput& hands = desk_.hands();
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("Ruleset Editor...")}));
        FoundWidget graph;
        ASSERT_TRUE(hands.find(kRuleSet, {}, "graph", &graph, 60000))
            << qztest::readFile(kRoot + "/log/qzw_run.log");
        desk_.shot("ruleset-editor");
        // No rule set of that name yet: the editor starts an empty one
        // without a word.
        ASSERT_TRUE(desk_.chooseIn(kRuleSet, "File", "Exit"));
        ASSERT_TRUE(desk_.gone(kRuleSet));
        EXPECT_EQ(map, mapPrograms());
    }
}

}  // namespace
