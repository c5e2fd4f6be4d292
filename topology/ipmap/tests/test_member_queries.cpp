// The map side's questions about graph membership, answered by the real
// dadi over the application's own session: a graph's members, the graphs
// that hold a vertex, one member's row, and no row for an unknown graph.
#include <arpa/inet.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MemberMap.h"
#include "XXMap.h"
#include "gtmtestentries.h"
#include "rows_fixture.h"
#include "zrotsession.h"

namespace {

using namespace ipmaptest;

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kIpInternet = "1.3.6.1.4.1.99.13.1";

std::string textOf(OctetString* s) {
    return s != nullptr && s->getLen() ? std::string(s->getStrPtr(), s->getLen()) : "";
}

class MemberQueries : public Rows {
protected:
    void SetUp() override {
        Rows::SetUp();
        if (HasFatalFailure()) return;
        dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        // The application's session goes to dadi's proxy, as on a station.
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000))
            << qztest::readFile("/usr/QZ/log/xxmd.log");
        session_.reset(new XXMap);
        ASSERT_NE(nullptr, XXMap::topoTable) << takeLog();
        // Rows go in through a writer of their own, as the engine sends them.
        std::unique_ptr<TopoMgrSessionAppl> writer(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        ASSERT_EQ(0, GtmGetError());
        std::vector<Entry> rows = {gtmtest::graph("G"),
                                   gtmtest::graph("H"),
                                   gtmtest::vertex("v1"),
                                   gtmtest::vertex("v2"),
                                   gtmtest::member(kIpInternet, "G", "v1", 1),
                                   gtmtest::member(kIpInternet, "G", "v2", 2),
                                   gtmtest::member(kIpInternet, "H", "v1", 1)};
        for (Entry& e : rows) ASSERT_EQ(0, writer->send7603Trap(e));
        // The rows are the daemon's once it answers with all three members.
        ASSERT_TRUE(qztest::eventually(
            [] {
                Entry q;
                q.setTableId(membersTableId);
                q.setNameBinding(_GRAPH_NAME_BINDING);
                q.setNotifId(gtmGet);
                q.setValidAttributes(0x1);
                q.getRow().membersEntry.memberProtocol = new OctetString(kIpInternet);
                EntryLst r;
                return XXMap::topoTable->queryEntry(q, r, gtmQueryTable) == 0 && r.length() == 3;
            },
            20000));
    }
    void TearDown() override {
        session_.reset();
        for (pid_t* p : {&xxmd_, &lockd_})
            if (*p > 0) qztest::stopProgram(*p);
        if (dadi_ > 0) {
            int st = qztest::stopProgram(dadi_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << qztest::readFile("/usr/QZ/log/dadi.log");
        }
        Rows::TearDown();
    }
    // Of each answer row, the slot that names what was asked for.
    static std::vector<std::string> names(EntryLst& rows, int slot) {
        std::vector<std::string> out;
        rows.reset();
        for (Entry* e; (e = rows++) != nullptr;) out.push_back(textOf(e->getRow().slot[slot].str));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<XXMap> session_;
    pid_t dadi_ = -1, lockd_ = -1, xxmd_ = -1;
};

TEST_F(MemberQueries, TheManagerAnswersMembersHoldersAndOneRow) {
    EntryLst members;
    ASSERT_EQ(0, MemberMap::membersOf(&members, "IP Internet", "G"));
    // The component's name is the members row's seventh slot.
    EXPECT_EQ((std::vector<std::string>{"v1", "v2"}), names(members, 6));

    EntryLst holders;
    ASSERT_EQ(0, MemberMap::graphsContaining(&holders, 1, "ethernet-csmacd", "v1"));
    EXPECT_EQ((std::vector<std::string>{"G", "H"}), names(holders, 1));

    EntryLst one;
    ASSERT_EQ(0, MemberMap::memberEntry(&one, "IP Internet", "G", 1, "ethernet-csmacd", "v2"));
    EXPECT_EQ(std::vector<std::string>{"v2"}, names(one, 6));

    // An unknown graph: an empty answer, which is no failure.
    EntryLst none;
    EXPECT_EQ(0, MemberMap::membersOf(&none, "IP Internet", "nowhere"));
    EXPECT_EQ(0, none.length());
}

}  // namespace
