// The manager's trap input for real: net-snmp's snmptrap sends topology
// traps through a running trapd into the model of a dispatcher's daemon
// (forked from the test), also after trapd was stopped and started again.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "forkdaemon.h"
#include "gtmmodelserver.h"
#include "gtmtrapfeed.h"
#include "trapd_fixture.h"
#include "trapsamples.h"
#include "zrotsession.h"

using namespace traptest;

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";

std::string dotted(const std::vector<ObjectID>& oid) {
    std::string s;
    for (ObjectID o : oid) s += "." + std::to_string(o);
    return s;
}

class TrapFeedTest : public TrapdTest {
protected:
    void TearDown() override {
        if (manager_ > 0) {
            int st = qztest::stopProgram(manager_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << qztest::readFile("/usr/QZ/log/gtmfeed.log");
        }
        TrapdTest::TearDown();
    }
    void startManager() {
        manager_ = gtmtest::forkDaemon("gtmfeed", [](std::shared_ptr<void>& keep) -> TMSDispatcherFather* {
            TMSDispatcher* disp = new TMSDispatcher(nullptr);
            disp->init();
            std::shared_ptr<TrapFeed> feed(new TrapFeed(*disp, 100));
            feed->start();
            keep = feed;
            return disp;
        });
        ASSERT_GT(manager_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000));
    }
    // A vertex creation trap.
    void sendVertex(const std::string& name) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", "public",
                                         "127.0.0.1:" + std::to_string(udpPort_), ".1.3.6.1.4.1.2.5.3", "10.1.2.3",
                                         "6", std::to_string(0x70000000), "100",
                                         dotted(column(VERTEX, 2)), "i", "3", dotted(column(VERTEX, 3)), "s", name};
        qztest::RunResult r = qztest::runProgram(argv);
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    std::vector<std::string> vertices() {
        TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
        TopoTables t(&s);
        EntryLst result;
        Entry q;
        q.setTableId(vertexTableId);
        q.setNotifId(gtmGet);
        q.setValidAttributes(0);
        std::vector<std::string> out;
        if (t.queryEntry(q, result, gtmQueryTable) != 0) return out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) out.push_back(text(e->getRow().vertexEntry.vertexName));
        std::sort(out.begin(), out.end());
        return out;
    }
    pid_t manager_ = -1;
};

TEST_F(TrapFeedTest, TopologyTrapsReachTheModelAlsoAfterTrapdRestarts) {
    startTrapd();
    startManager();
    // A trap sent while no subscription stands is lost (trapd keeps none
    // for a subscriber not yet there): each try sends it again, as an
    // agent repeats a change it was not acknowledged for.
    EXPECT_TRUE(qztest::eventually([&] {
        sendVertex("router-1");
        return vertices() == std::vector<std::string>{"router-1"};
    }, 20000)) << qztest::readFile("/usr/QZ/log/gtmfeed.log");

    int st = qztest::stopProgram(pid_);
    pid_ = -1;
    ASSERT_TRUE(WIFEXITED(st)) << st;
    startTrapd();
    EXPECT_TRUE(qztest::eventually([&] {
        sendVertex("router-2");
        return vertices() == std::vector<std::string>{"router-1", "router-2"};
    }, 20000)) << qztest::readFile("/usr/QZ/log/gtmfeed.log");
}

}  // namespace
