// An action registered with the Security statement is offered only while the
// security service answers "on" or test mode: off and a service that cannot
// be reached both keep it back. The level comes from a scripted security
// daemon; each question runs in a process of its own, since the library keeps
// the first answer for the life of the process.
#include <gtest/gtest.h>

#include "RecordStage.h"
#include "SecurityPeer.h"
#include "registration/Action.h"

namespace {

int appliesInOwnProcess(Action* action, int minSelected) {
    action->minSelected = minSelected;
    return records::inOwnProcess([action] { return action->isApplicable(nullptr, nullptr, 0) ? 1 : 0; });
}

TEST(SecurityActions, OfferedOnlyWhileTheServiceSaysOnOrTestMode) {
    records::RecordStage stage;
    stage.install();
    App* app = stage.app("Audit Tool");
    Action* secured = stage.action(app, "Show Audit");
    secured->setSecurity(1);
    Action* open = stage.action(app, "Show Log");

    struct Case {
        const char* level;
        int answer;  // -1: no service
        bool offered;
    } cases[] = {
        {"on", records::levelOn, true},
        {"off", records::levelOff, false},
        {"test mode", records::levelTestMode, true},
        {"unreachable", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        pid_t peer = c.answer >= 0 ? records::startLevelPeer(c.answer) : 0;
        if (c.answer >= 0) {
            ASSERT_GT(peer, 0);
        }
        EXPECT_EQ(appliesInOwnProcess(secured, 0), c.offered ? 1 : 0);
        if (peer > 0) {
            EXPECT_EQ(records::reapPeer(peer), 0);
        }
    }
    // Security on still leaves the other tests to decide.
    pid_t peer = records::startLevelPeer(records::levelOn);
    ASSERT_GT(peer, 0);
    EXPECT_EQ(appliesInOwnProcess(secured, 1), 0);
    EXPECT_EQ(records::reapPeer(peer), 0);
    // An action without the statement never asks.
    EXPECT_EQ(appliesInOwnProcess(open, 0), 1);
    stage.release();
}

}  // namespace
