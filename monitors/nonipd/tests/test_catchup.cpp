// nonipd beside the object database: at start the nodes it already knows
// with an SNMP agent are caught up.
#include <sys/wait.h>

#include "nonipd_fixture.h"
#include "qzwdb.h"

namespace noniptest {
namespace {

constexpr unsigned kQzGid = 4343;

class NonipdTopology : public NonipdTest {
protected:
    void SetUp() override {
        NonipdTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        for (const char* v : {"ZRSERVER", "TOPM_SERVER", "TOPM_PORT", "TOPM_DATABASE"}) unsetenv(v);
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r =
            qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.status) << r.out << r.err;
        ASSERT_EQ(0, QZwDbInit());
    }

    // An object of the database as the topology's mirror keeps a node.
    void knownNode(const char* host, bool snmp) {
        QZwObjectId id = QZwDbCreateObjectByHostname(host);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, QZwDbFieldNameToFieldId("isNode"), 1));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, QZwDbFieldNameToFieldId("isSNMPSupported"), snmp ? 1 : 0));
    }
};

TEST_F(NonipdTopology, KnownSnmpNodesAreCaughtUpAtStart) {
    knownNode("127.0.0.3", false);
    knownNode(kNode, true);
    qztest::writeFile(kTable, std::string(kSysName) + " /tmp/rec/bin/add caught-up\n");
    startNonipd();
    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|caught-up|127.0.0.2"}));
}

}  // namespace
}  // namespace noniptest
