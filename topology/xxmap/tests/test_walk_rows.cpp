// The vertex rows a walk of the map takes from one answer of the real
// manager: every vertex of a protocol comes with the first member's
// question, a vertex of another protocol or one the answer lacks costs a
// question of its own, and outside a walk each member asks for itself.
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "XXMap.h"
#include "gtmtestentries.h"
#include "rows_fixture.h"
#include "walk_rows.h"
#include "zrotsession.h"

namespace {

using namespace ipmaptest;

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";

std::string textOf(OctetString* s) {
    return s != nullptr && s->getLen() ? std::string(s->getStrPtr(), s->getLen()) : "";
}

class WalkRowsTest : public Rows {
protected:
    void SetUp() override {
        Rows::SetUp();
        if (HasFatalFailure()) return;
        dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000))
            << qztest::readFile("/usr/QZ/log/xxmd.log");
        session_.reset(new XXMap);
        ASSERT_NE(nullptr, XXMap::topoTable) << takeLog();
        writer_.reset(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        ASSERT_EQ(0, GtmGetError());
        std::vector<Entry> rows = {gtmtest::vertex("e1"), gtmtest::vertex("e2"), gtmtest::vertex("e3"),
                                   gtmtest::vertex("t1", gtmCreate, ISO88025_TOKENRING)};
        for (Entry& e : rows) ASSERT_EQ(0, writer_->send7603Trap(e));
        ASSERT_TRUE(qztest::eventually([] { return count(ETHERNET_CSMACD) == 3 && count(ISO88025_TOKENRING) == 1; }, 20000));
    }
    void TearDown() override {
        writer_.reset();
        session_.reset();
        for (pid_t* p : {&xxmd_, &lockd_})
            if (*p > 0) qztest::stopProgram(*p);
        if (dadi_ > 0) {
            int st = qztest::stopProgram(dadi_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << qztest::readFile("/usr/QZ/log/dadi.log");
        }
        Rows::TearDown();
    }
    // The manager's vertices of a protocol.
    static int count(long protocol) {
        Entry q;
        q.setTableId(vertexTableId);
        q.setNameBinding(_VERTEX_NAME_BINDING);
        q.setNotifId(gtmGet);
        q.setValidAttributes(0x1);
        q.getRow().vertexEntry.vertexProtocol = protocol;
        EntryLst r;
        return XXMap::topoTable->queryEntry(q, r, gtmQueryTable) == 0 ? static_cast<int>(r.length()) : -1;
    }
    // The name of the row found for a vertex, "" for none.
    static std::string found(const char* protocol, const char* name) {
        Protocol p(_VERTEX_NAME_BINDING, protocol);
        OctetString text(name);
        EntryLst own;
        Entry* row = WalkRows::vertex(p, &text, own);
        if (row == nullptr) return "";
        EXPECT_EQ(vertexTableId, row->getTableId());
        return textOf(row->getRow().vertexEntry.vertexName);
    }
    // The manager out of reach: only what a walk holds answers.
    struct Unreachable {
        TopoTables* kept = XXMap::topoTable;
        Unreachable() { XXMap::topoTable = nullptr; }
        ~Unreachable() { XXMap::topoTable = kept; }
    };
    std::unique_ptr<XXMap> session_;
    std::unique_ptr<TopoMgrSessionAppl> writer_;
    pid_t dadi_ = -1, lockd_ = -1, xxmd_ = -1;
};

TEST_F(WalkRowsTest, AWalkAsksOncePerProtocolAndEachMemberAloneOutsideIt) {
    {
        WalkRows walk;
        EXPECT_EQ("e1", found("ethernet-csmacd", "e1"));
        {
            // The first question brought the protocol's every vertex.
            Unreachable away;
            EXPECT_EQ("e2", found("ethernet-csmacd", "e2"));
            EXPECT_EQ("e3", found("ethernet-csmacd", "e3"));
            // Another protocol was not asked for yet.
            EXPECT_EQ("", found("iso88025-tokenRing", "t1"));
        }
        EXPECT_EQ("t1", found("iso88025-tokenRing", "t1"));
        EXPECT_EQ("", found("ethernet-csmacd", "nosuch"));
        // A vertex made after the walk's answer is asked for on its own.
        Entry late = gtmtest::vertex("e4");
        ASSERT_EQ(0, writer_->send7603Trap(late));
        ASSERT_TRUE(qztest::eventually([] { return count(ETHERNET_CSMACD) == 4; }, 20000));
        EXPECT_EQ("e4", found("ethernet-csmacd", "e4"));
        {
            // A walk inside the walk keeps the outer one's rows.
            WalkRows inner;
            Unreachable away;
            EXPECT_EQ("e1", found("ethernet-csmacd", "e1"));
        }
    }
    // Outside a walk each member's row is its own question.
    EXPECT_EQ("e2", found("ethernet-csmacd", "e2"));
    Unreachable away;
    EXPECT_EQ("", found("ethernet-csmacd", "e2"));
}

}  // namespace
