// nonipd behind the real topology daemon: a node stored through qztopmd is
// reported to trapd as the station's node-added event, and nonipd queries
// it by the name the event gives, with the community kept under that name.
#include "clnt_fixture.h"

#include "nonipd_fixture.h"

namespace noniptest {
namespace {

class NonipdBehindQztopmd : public NonipdTest {
protected:
    void SetUp() override {
        // The node's community is kept under its name, as the topology
        // names it.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.2 agenthost\n"));
        nodeEntry_ = "agenthost";
        NonipdTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // As the topology daemon's own tests lay out its station.
        ASSERT_TRUE(qztest::overlayGroup("qz", clnttest::kQzGid));
        for (const char* v : {"ZRSERVER", "TOPM_SERVER", "TOPM_PORT", "TOPM_DATABASE"}) unsetenv(v);
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztopmd 18888/tcp\n"));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        NdbmTopoDb* db = openNdbmFiles("default", O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE);
        ASSERT_NE(db, nullptr);
        closeNdbmFiles(db);
        qztest::RunResult r =
            qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.status) << r.out << r.err;
        ASSERT_EQ(0, QZwDbInit());
    }
    void TearDown() override {
        if (qztopmd_ > 0) qztest::stopProgram(qztopmd_);
        NonipdTest::TearDown();
    }
    pid_t qztopmd_ = -1;
};

TEST_F(NonipdBehindQztopmd, StoredNodeIsQueried) {
    qztest::writeFile(kTable, std::string(kSysObjectId) + " /tmp/rec/bin/add from-topology\n");
    qztopmd_ = qztest::startProgram({qztest::binPath("qztopmd")});
    ASSERT_GT(qztopmd_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(topm_sockpath, 30000)) << qztest::readFile("/usr/QZ/log/qztopmd.log");
    startNonipd();

    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    Network net = allocNetworkByNumber(th, htonl(0x0A010000), htonl(0xFFFF0000), "campusnet");
    ASSERT_NE(nullptr, net);
    net->net_obj.obj_status = TOPO_STATUS_UP;
    net->net_ifcnt = 1;
    net->net_segcnt = 1;
    ASSERT_EQ(0, updateNetwork(th, net)) << topoErrorText(th) << qztest::readFile("/usr/QZ/log/qztopmd.log");
    Segment seg = allocSegment(th, "seg1", TOPO_BUS_SEG);
    ASSERT_NE(nullptr, seg);
    seg->seg_netid = net->net_obj.obj_id;
    seg->seg_ifcnt = 1;
    seg->seg_obj.obj_status = TOPO_STATUS_UP;
    ASSERT_EQ(0, updateSegment(th, seg)) << topoErrorText(th);
    NodeInfo node = allocNode(th, "agenthost", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(nullptr, node);
    IfInfo i = allocNodeInterface(th, node, "eth0", 6, 2, htonl(0x0A010203), htonl(0xFFFF0000), 0, nullptr, 0);
    ASSERT_NE(nullptr, i);
    ASSERT_EQ(0, updateNodeInfo(th, node)) << topoErrorText(th);
    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);

    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|from-topology|127.0.0.2"}));
}

}  // namespace
}  // namespace noniptest
