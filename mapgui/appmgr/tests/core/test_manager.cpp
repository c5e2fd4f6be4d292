// The manager's own tables: finding applications and actions (parents,
// children, cycles), map-close acknowledgements over the connections
// interested in the close, the grace time of a restarted command, and what
// a started child inherits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoreStage.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "qzguitest_fakes.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/XTimer.h"

namespace {

class Manager : public corestage::Stage {};

TEST_F(Manager, ActionsAreFoundInTheApplicationItsParentsAndItsChildren) {
    App* base = corestage::makeApp("Base");
    App* child = corestage::makeApp("Child");
    App* grandchild = corestage::makeApp("Grandchild");
    App* loopA = corestage::makeApp("LoopA");
    App* loopB = corestage::makeApp("LoopB");
    child->parentName_ = strdup("Base");
    grandchild->parentName_ = strdup("Child");
    loopA->parentName_ = strdup("LoopB");
    loopB->parentName_ = strdup("LoopA");
    Action own, inParent, inChild;
    // Each application answers its own action by name.
    qzfake::onCall<Action*, const char*>("App::findAction", [&](const void* self, const char* name) -> Action* {
        std::string n = name ? name : "";
        if (self == grandchild && n == "own") return &own;
        if (self == base && n == "fromParent") return &inParent;
        if (self == grandchild && n == "fromChild") return &inChild;
        return nullptr;
    });
    EXPECT_EQ(&own, manager->findAction("Grandchild", "own"));
    EXPECT_EQ(&inParent, manager->findAction("Grandchild", "fromParent"));
    EXPECT_EQ(&inChild, manager->findAction(child, "fromChild"));
    EXPECT_EQ(nullptr, manager->findAction(base, "fromChild"));  // children only, not grandchildren
    EXPECT_EQ(nullptr, manager->findAction("LoopA", "none"));  // a cycle of parents ends
    EXPECT_EQ(nullptr, manager->findAction(base, ""));
    EXPECT_EQ(nullptr, manager->findAction(static_cast<App*>(nullptr), "own"));
    EXPECT_EQ(nullptr, manager->findApp(""));
    EXPECT_EQ(nullptr, manager->findApp(nullptr));
    EXPECT_EQ(child, manager->findApp("Child"));
    for (App* a : {child, grandchild, loopA, loopB}) {
        free(a->parentName_);
        a->parentName_ = nullptr;
    }
}

TEST_F(Manager, MapCloseAcknowledgementsCountOnlyConnectionsInterestedInTheClose) {
    EXPECT_EQ(1, manager->allMapCloseAcked());
    EXPECT_EQ(0, manager->mapCloseTime());
    CmdInstance a(70001, nullptr), b(70002, nullptr), c(70003, nullptr);
    for (CmdInstance* i : {&a, &b, &c}) {
        i->appInfo = new AppInfo;
        i->appInfo->instance = i;
        manager->instances->add(i);
    }
    a.addInterest(4);
    b.addInterest(4);
    a.appInfo->closeAcks = 3;
    a.appInfo->closeTime = 500;
    c.appInfo->closeTime = 1;  // not interested: never counts
    manager->resetMapCloseAcks();
    EXPECT_EQ(0, a.appInfo->closeAcks);
    EXPECT_EQ(0, a.appInfo->closeTime);
    EXPECT_EQ(1, c.appInfo->closeTime);
    EXPECT_EQ(0, manager->allMapCloseAcked());
    EXPECT_EQ(0, manager->mapCloseTime());
    a.appInfo->closeAcks = 1;
    a.appInfo->closeTime = 200;
    EXPECT_EQ(0, manager->allMapCloseAcked());
    b.appInfo->closeAcks = 1;
    b.appInfo->closeTime = 100;
    EXPECT_EQ(1, manager->allMapCloseAcked());
    EXPECT_EQ(100, manager->mapCloseTime());
    manager->resetMapCloseAcks();
    manager->ackAllMapClose();
    EXPECT_EQ(1, manager->allMapCloseAcked());
    EXPECT_EQ(0, manager->mapCloseTime());
    EXPECT_EQ(0, AppManager::in_critical);
    manager->waitFor(nullptr);  // returns at once
}

// The close went out to the connections interested then: one that asks for
// the close afterwards (a restarted application joining while the wait
// runs) was never asked and is not waited for; the next close asks it.
TEST_F(Manager, AConnectionInterestedAfterTheCloseWentOutIsNotWaitedFor) {
    CmdInstance asked(70011, nullptr), late(70012, nullptr);
    for (CmdInstance* i : {&asked, &late}) {
        i->appInfo = new AppInfo;
        i->appInfo->instance = i;
        manager->instances->add(i);
    }
    asked.addInterest(4);
    manager->resetMapCloseAcks();
    late.addInterest(4);
    EXPECT_EQ(0, manager->allMapCloseAcked());
    asked.appInfo->closeAcks = 1;
    EXPECT_EQ(1, manager->allMapCloseAcked()) << "the late one is not waited for";
    manager->resetMapCloseAcks();
    EXPECT_EQ(0, manager->allMapCloseAcked());
    late.appInfo->closeAcks = 1;
    asked.appInfo->closeAcks = 1;
    EXPECT_EQ(1, manager->allMapCloseAcked());
    // One that gives the close up is no longer waited for.
    manager->resetMapCloseAcks();
    late.appInfo->closeAcks = 1;
    asked.removeInterest(4);
    EXPECT_EQ(1, manager->allMapCloseAcked());
    EXPECT_EQ(0, AppManager::in_critical);
}

TEST_F(Manager, InterestCountersStayWithinTheirKinds) {
    CmdInstance i(1, nullptr);
    for (int kind : {0, 41, -3, 10002}) i.addInterest(kind);
    EXPECT_EQ(0, i.interest(0));
    EXPECT_EQ(0, i.interest(41));
    i.removeInterest(7);
    EXPECT_EQ(0, i.interest(7));
    i.addInterest(7);
    i.removeInterest(7);
    i.removeInterest(7);
    EXPECT_EQ(0, i.interest(7));
}

TEST_F(Manager, ARestartedCommandThatConnectsGetsItsGraceTime) {
    App* app = corestage::makeApp("Graceful");
    Command* cmd = corestage::makeCommand(app, "sleep 60", commandRestart);
    CmdInstance* inst = corestage::startSleeper(cmd);
    ASSERT_NE(nullptr, inst);
    cmd->restartDelay = 4;
    corestage::Peer p;
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.init(static_cast<int>(inst->pid), inst->sessionKey.c_str()));
    ASSERT_TRUE(corestage::pumpUntil([&] { return inst->dispatcher != nullptr; }));
    ASSERT_NE(nullptr, cmd->restartTimer);
    EXPECT_EQ(60u, cmd->restartTimer->seconds);
    // Its process has lived long enough: the next restart is a quick one.
    XTimer::xtimer->remove(cmd->restartTimer);
    restartGraceTimeout(cmd, nullptr);
    EXPECT_EQ(0, cmd->restartDelay);
    EXPECT_EQ(nullptr, cmd->restartTimer);
    // The action messages kept for the process are sent once it is in.
    EXPECT_EQ(1u, qzfake::callsTo("Action::sendPendingMessages").size());
}

// Action messages kept for started processes that have not connected: when
// one of them ends, the exit handling drops what waited for it (the records
// log each as lost), once its process is reaped and before anything else of
// it goes; what waits for another process of the same command stays and is
// sent once that one connects. The kept messages are a store of the test's
// behind the action records' fake; it lives as long as the fixture, since
// the stage's tear-down still ends instances.
class KeptMessages : public Manager {
protected:
    struct AtDrop {
        const CmdInstance* instance;
        unsigned int pid;
        bool connected;
        bool exitLogged;
    };
    void SetUp() override {
        Manager::SetUp();
        qzfake::onCall<void, CmdInstance*>("Action::dropPendingMessages", [this](const void*, CmdInstance* i) {
            drops.push_back({i, i->pid, i->dispatcher != nullptr, corestage::loggedContains(exitLine)});
            auto it = kept.find(i);
            if (it == kept.end()) return;
            lost.insert(lost.end(), it->second.begin(), it->second.end());
            kept.erase(it);
        });
        qzfake::onCall<int, CmdInstance*>("Action::sendPendingMessages", [this](const void*, CmdInstance* i) {
            auto it = kept.find(i);
            if (it == kept.end() || !i->dispatcher) return 0;
            sent.insert(sent.end(), it->second.begin(), it->second.end());
            int n = static_cast<int>(it->second.size());
            kept.erase(it);
            return n;
        });
    }
    std::map<const CmdInstance*, std::vector<std::string>> kept;
    std::vector<std::string> lost, sent;
    std::vector<AtDrop> drops;
    std::string exitLine = "(not yet known)";
};

TEST_F(KeptMessages, AProcessThatEndsBeforeConnectingLosesOnlyItsOwn) {
    App* app = corestage::makeApp("Keeper");
    Command* cmd = corestage::makeCommand(app, "sleep 60", commandShared);
    CmdInstance* ending = corestage::startSleeper(cmd);
    CmdInstance* staying = corestage::startSleeper(cmd);
    ASSERT_NE(nullptr, ending);
    ASSERT_NE(nullptr, staying);
    int endingPid = static_cast<int>(ending->pid);
    exitLine = "Command \"sleep 60\" (Keeper) (pid " + std::to_string(endingPid) + "): Died on signal 9\n";
    kept[ending] = {"Ping 1", "Trace 1"};
    kept[staying] = {"Ping 2"};

    ASSERT_EQ(0, kill(endingPid, SIGKILL));
    ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 1; }, 10000));
    EXPECT_EQ((std::vector<std::string>{"Ping 1", "Trace 1"}), lost);
    ASSERT_FALSE(drops.empty());
    EXPECT_EQ(ending, drops.front().instance);
    EXPECT_EQ(0u, drops.front().pid);
    EXPECT_FALSE(drops.front().connected);
    EXPECT_TRUE(drops.front().exitLogged);
    for (const AtDrop& d : drops) EXPECT_NE(staying, d.instance);
    ASSERT_EQ(1u, kept.count(staying));

    corestage::Peer p;
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.init(static_cast<int>(staying->pid), staying->sessionKey.c_str()));
    ASSERT_TRUE(corestage::pumpUntil([&] { return staying->dispatcher != nullptr; }));
    EXPECT_EQ((std::vector<std::string>{"Ping 2"}), sent);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ((std::vector<std::string>{"Ping 1", "Trace 1"}), lost);
}

TEST_F(Manager, AChildGetsOnlyTheStandardDescriptorsAndTheDefaultForSigpipe) {
    int stray = dup2(0, 50);  // not close-on-exec
    ASSERT_EQ(50, stray);
    App* app = corestage::makeApp("Clean");
    for (const char* line : {"ls /proc/self/fd > /tmp/fds", "grep SigIgn /proc/self/status > /tmp/sigs"}) {
        Command* cmd = corestage::makeCommand(app, line, 0);
        ASSERT_NE(nullptr, manager->startCommand(cmd, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1)));
        ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 0; }, 10000));
    }
    close(stray);
    // ls itself holds the directory it lists (3).
    std::ifstream fds("/tmp/fds");
    std::string all, fd;
    while (fds >> fd) all += fd + " ";
    EXPECT_EQ("0 1 2 3 ", all);
    std::ifstream sigs("/tmp/sigs");
    std::string label, mask;
    sigs >> label >> mask;
    ASSERT_EQ("SigIgn:", label);
    unsigned long long ignored = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(0u, ignored & (1ull << (SIGPIPE - 1)));
}

}  // namespace
