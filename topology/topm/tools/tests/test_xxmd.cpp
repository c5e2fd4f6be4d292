// xxmd for real: zrlockd, dadi and the tool started under the name xxmd,
// with the station's fields in the object database; applications talk to
// xxmd on its socket while a writer changes dadi's rows directly.
#include <arpa/inet.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gtmtestentries.h"
#include "qztest.h"
#include "qzwdb.h"
#include "require.h"
#include "station.h"
#include "zrotsession.h"

namespace {

const char* const kDadiSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kXxmdSocket = "/usr/QZ/sockets/xxmd.socket";
const char* const kLockSocket = "/usr/QZ/sockets/zrlockd.socket";

class Xxmd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol",
                          qztest::readFile(QZ_SOURCE_DIR "/topology/graphapi/conf/oid_to_protocol"));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                                  QZ_SOURCE_DIR "/platform/qzw_fields/base.fields",
                                                  QZ_SOURCE_DIR "/topology/ipmap/conf/xxmap.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kLockSocket, 20000));
        dadi_ = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kDadiSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        startXxmd();
    }
    void startXxmd() {
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")}, {"XXMD_REPLY_TIMEOUT_MS=300"});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000)) << log();
    }
    void stopXxmd() {
        if (xxmd_ > 0) qztest::stopProgram(xxmd_);
        xxmd_ = -1;
    }
    void TearDown() override {
        for (pid_t* p : {&xxmd_, &dadi_, &lockd_})
            if (*p > 0) qztest::stopProgram(*p);
    }
    static std::string log() { return qztest::readFile("/usr/QZ/log/xxmd.log"); }
    pid_t lockd_ = -1, dadi_ = -1, xxmd_ = -1;
};

// The vertex's object is in the object database when its notification
// reaches an application of xxmd.
TEST_F(Xxmd, ANotificationReachesItsSessionsAfterItsRowIsInTheObjectDatabase) {
    TopoMgrSessionAppl watcher(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    // Every flag of the subscription row on: the proxy keeps each of its
    // sessions' subscriptions itself.
    Entry all;
    all.setTableId(trapGenerationId);
    all.setNotifId(gtmSet);
    all.setValidAttributes(0x7FFF);
    for (int i = 0; i < 15; i++) all.getRow().slot[i].num = TRAP_ON_7603;
    ASSERT_EQ(0, watcher.setNotif(all));
    TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    Entry v = gtmtest::vertex("0001020304AA");
    ASSERT_EQ(0, writer.send7603Trap(v));

    QZwObjectId seen = 0;
    ASSERT_EQ(0, QZwDbInit());
    bool got = qztest::eventually([&] {
        EntryLst* list = nullptr;
        bool any = watcher.recvNotif(list) == 0 && list != nullptr && list->length() > 0;
        // The rows make a protocol's address field when they first need it.
        if (any) seen = QZwDbNameToObjectId(QZwDbFieldNameToFieldId("ethernet-csmacd Address"), "0001020304AA");
        if (list != nullptr) list->freeUp();
        delete list;
        return any;
    }, 20000);
    ASSERT_TRUE(got) << log();
    EXPECT_NE(0u, seen) << "the notification came before its object\n" << log();
}

TEST_F(Xxmd, EndsWithStatusOneWhenDadiEnds) {
    qztest::stopProgram(dadi_);
    dadi_ = -1;
    int st = qztest::waitExit(xxmd_, 20000);
    xxmd_ = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st << "\n" << log();
}

// A client station over TCP "xxmd": refused while another address is
// listed, served with dadi's rows once it is.
class XxmdStations : public Xxmd {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi 17668/tcp\nxxmd " + std::to_string(kPort) + "/tcp\n"));
        station_.reset(new qztest::Station(7));
        QZTEST_REQUIRE(station_->ok(), "a second station", station_->error());
        qztest::writeFile("/usr/QZ/conf/xxmd.clients", "10.99.7.9\n", 0644);
        Xxmd::SetUp();
    }
    static constexpr uint16_t kPort = 17669;
    std::unique_ptr<qztest::Station> station_;
};

TEST_F(XxmdStations, AnUnlistedStationIsRefusedAndAListedOneServed) {
    TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    Entry v = gtmtest::vertex("remote");
    ASSERT_EQ(0, writer.send7603Trap(v));
    std::string server = station_->localAddress();
    auto client = [&](bool expectAdmitted) {
        return [&, expectAdmitted] {
            if (!station_->join()) return 10;
            TopoMgrSessionAppl s(noDataStorageAppl, nullptr, htons(kPort), server.c_str());
            if (!expectAdmitted) return GtmGetError() != 0 ? 0 : 11;
            if (GtmGetError() != 0) return 12;
            TopoTables t(&s);
            EntryLst result;
            Entry q = gtmtest::vertex("remote", gtmGet);
            if (t.queryEntry(q, result, gtmQueryTable) != 0) return 13;
            int n = result.length();
            result.freeUp();
            return n == 1 ? 0 : 14;
        };
    };
    ASSERT_TRUE(qztest::waitForTcpAddress(server, kPort, 20000)) << log();
    EXPECT_EQ(0, qztest::inChild(client(false))) << log();
    EXPECT_NE(std::string::npos, log().find("refused")) << log();
    stopXxmd();
    qztest::writeFile("/usr/QZ/conf/xxmd.clients", "# the client station\n" + station_->address() + "\n", 0644);
    startXxmd();
    ASSERT_TRUE(qztest::waitForTcpAddress(server, kPort, 20000)) << log();
    EXPECT_EQ(0, qztest::inChild(client(true))) << log();
}

// dadi stopped (not gone): a query through xxmd waits no longer than the
// time-out, and xxmd ends, as dadi's late answer would be taken for the
// next one's.
TEST_F(Xxmd, AQueryDadiLeavesUnansweredEndsXxmdWithStatusOne) {
    TopoMgrSessionAppl s(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    ASSERT_EQ(0, kill(dadi_, SIGSTOP));
    TopoTables t(&s);
    EntryLst result;
    Entry q = gtmtest::vertex("any", gtmGet);
    EXPECT_NE(0, t.queryEntry(q, result, gtmQueryTable));
    result.freeUp();
    int st = qztest::waitExit(xxmd_, 20000);
    xxmd_ = -1;
    kill(dadi_, SIGCONT);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st << "\n" << log();
    EXPECT_NE(std::string::npos, log().find("did not answer a query in time")) << log();
}

// With -s the parent hears SIGUSR1 from xxmd once it listens (without it
// the test itself is the parent, which the signal would end).
TEST_F(Xxmd, WithSTheParentIsSignalledOnceXxmdListens) {
    stopXxmd();
    EXPECT_EQ(0, qztest::inChild([] {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        if (sigprocmask(SIG_BLOCK, &usr1, nullptr) != 0) return 10;
        pid_t x = qztest::startProgram({qztest::binPath("xxmd"), "-s"});
        if (x <= 0) return 11;
        siginfo_t info{};
        timespec bound{20, 0};
        int sig = sigtimedwait(&usr1, &info, &bound);
        bool listening = access(kXxmdSocket, F_OK) == 0;
        qztest::stopProgram(x);
        if (sig != SIGUSR1) return 12;
        if (info.si_pid != x) return 13;
        return listening ? 0 : 14;
    })) << log();
}

TEST(XxmdCommandLine, AWordItDoesNotKnowIsRefusedWithItsUsage) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("xxmd"), "-x"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("usage: xxmd [-s]\n", r.err);
}

}  // namespace
