// The collector's event loop in a real Java VM, fed by the real topology
// daemon: a network and a node stored through qztopmd, then the node's
// status changed, reach enqueueElement as topology texts through trapd.
#include "clnt_fixture.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "jvm.h"
#include "qzwevent.h"

using namespace clnttest;

namespace {

// A line of the file that starts with `start`, or "".
std::string lineStarting(const std::string& file, const std::string& start) {
    // The prefix must match from column 0, so the "|" after an event number keeps it from matching
    // a longer number. The empty result also serves as "not there yet" for the polling below,
    // which reads the file again on each try.
    for (const std::string& l : jnitest::linesOf(qztest::readFile(file)))
        if (l.rfind(start, 0) == 0) return l;
    return "";
}

class CollectorTopology : public Daemon {
protected:
    // A failed ASSERT leaves the test body at once but still comes here, so only programs whose
    // pid was set are stopped. The Java client goes first, before the daemons it may be talking
    // to.
    void TearDown() override {
        if (java_ > 0) qztest::stopProgram(java_, SIGKILL);
        Daemon::TearDown();
        if (zrcold_ > 0) qztest::stopProgram(zrcold_);
        if (trapd_ > 0) qztest::stopProgram(trapd_);
    }
    pid_t java_ = -1, zrcold_ = -1, trapd_ = -1;
};

TEST_F(CollectorTopology, NodesAddedAndChangedThroughTheTopologyDaemonReachJava) {
    const uint16_t port = qztest::freeLoopbackPort();
    // zrcold gets no port on its command line. The services entry has to be in place before it
    // starts, and the test then waits on the same port number.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztopmd 18888/tcp\nzrcold " + std::to_string(port) + "/tcp\n"));
    setenv("ZRSERVER", "127.0.0.1", 1);
    mkdir("/usr/QZ/conf/C", 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
    trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(qztest::freeLoopbackPort()), "-b",
                                   "127.0.0.1", "-t", "0"});
    // Each program is waited for before the next one starts, so that a later one does not run into
    // a socket nobody listens on yet.
    ASSERT_TRUE(trapd_ > 0 && qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000));
    zrcold_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "60"});
    ASSERT_TRUE(zrcold_ > 0 && qztest::waitForTcpPort(port, 30000));
    start();

    const std::string out = "/tmp/collector.out", err = "/tmp/collector.err";
    java_ = jnitest::startJava("com.quarel.wsqc.collector.CollectorDriver", {"trace 1", "init station", "loop", "stay"},
                               out, err);
    ASSERT_GT(java_, 0);
    // The topology is changed only once the collector reports its event thread; events sent
    // earlier could pass before anyone listens.
    ASSERT_TRUE(jnitest::lineEventually(out, "threadIsRunning events"))
        << qztest::readFile(out) << qztest::readFile(err);

    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();
    TopoStoreSwitch* sw = th->swtch;
    Network net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0", th);
    ASSERT_EQ(0, sw->updateNetwork(th, net)) << topoErrorText(th);
    freeNetwork(net);
    Segment seg = makeSegment(201, "net-a.Segment1", 101, th);
    ASSERT_EQ(0, sw->updateSegment(th, seg)) << topoErrorText(th);
    freeSegment(seg);
    NodeInfo node = makeNode(301, "host-a", {{311, "10.1.0.5", 0x11, 101, 201}}, th);
    ASSERT_EQ(0, sw->updateNodeInfo(th, node)) << topoErrorText(th);
    freeNode(node);

    // Network added (50790407), node added (58785794), interface added
    // (58785792): each its number, the event's name, the agent, and on.
    for (const char* number : {"enqueue 50790407|", "enqueue 58785794|host-a|", "enqueue 58785792|"})
        EXPECT_TRUE(qztest::eventually([&] { return !lineStarting(out, number).empty(); }, 120000))
            << number << "\n" << qztest::readFile(out) << log();

    // The change record names the node but lists no interfaces; the flag in obj_mflags marks the
    // status as the part that changes.
    NodeInfo change = makeNode(R(301), "host-a", {});
    change->node_obj.obj_status = TOPO_STATUS_DOWN;
    change->node_obj.obj_mflags = TOPO_CHG_STATUS;
    ASSERT_EQ(0, sw->updateNodeInfo(th, change)) << topoErrorText(th);
    freeNode(change);
    EXPECT_TRUE(qztest::eventually([&] { return !lineStarting(out, "enqueue 58916865|host-a|").empty(); }, 120000))
        << qztest::readFile(out) << log();
    closeTopologyHandle(th);
}

}  // namespace
