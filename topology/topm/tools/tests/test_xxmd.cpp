// xxmd for real: zrlockd, dadi and the tool started under the name xxmd,
// with the station's fields in the object database; applications talk to
// xxmd on its socket while a writer changes dadi's rows directly.
#include <arpa/inet.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gone_peer.h"
#include "gtmtestentries.h"
#include "qztest.h"
#include "qzwdb.h"
#include "require.h"
#include "station.h"
#include "zrotpackets.h"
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
        startDadi();
        startXxmd();
    }
    void startDadi() {
        dadi_ = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kDadiSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void startXxmd(const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"XXMD_REPLY_TIMEOUT_MS=300"};
        all.insert(all.end(), env.begin(), env.end());
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")}, all);
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000)) << log();
    }
    void stopXxmd() {
        if (xxmd_ > 0) qztest::stopProgram(xxmd_);
        xxmd_ = -1;
    }
    void TearDown() override {
        // A test that failed with one of them stopped leaves it stopped.
        for (pid_t p : {xxmd_, dadi_})
            if (p > 0) kill(p, SIGCONT);
        for (pid_t* p : {&xxmd_, &dadi_, &lockd_})
            if (*p > 0) qztest::stopProgram(*p);
        std::string l = log();
        EXPECT_EQ(std::string::npos, l.find("Sanitizer")) << l;
        EXPECT_EQ(std::string::npos, l.find("runtime error")) << l;
    }
    static std::string log() { return qztest::readFile("/usr/QZ/log/xxmd.log"); }
    // Every flag of the subscription row on: the proxy keeps each of its
    // sessions' subscriptions itself.
    static void subscribeToAll(TopoMgrSessionAppl& s) {
        Entry all;
        all.setTableId(trapGenerationId);
        all.setNotifId(gtmSet);
        all.setValidAttributes(0x7FFF);
        for (int i = 0; i < 15; i++) all.getRow().slot[i].num = TRAP_ON_7603;
        ASSERT_EQ(0, s.setNotif(all));
    }
    // Whether a notification came (one poll).
    static bool nextNotification(TopoMgrSessionAppl& s) {
        EntryLst* list = nullptr;
        bool any = s.recvNotif(list) == 0 && list != nullptr && list->length() > 0;
        if (list != nullptr) list->freeUp();
        delete list;
        return any;
    }
    // The query's code when it fails, else 0 for exactly one vertex of the
    // name and -1 for another count.
    static int countVertices(TopoMgrSessionAppl& s, const std::string& name) {
        TopoTables t(&s);
        EntryLst result;
        Entry q = gtmtest::vertex(name, gtmGet);
        int rc = t.queryEntry(q, result, gtmQueryTable);
        int n = result.length();
        result.freeUp();
        return rc != 0 ? rc : n == 1 ? 0 : -1;
    }
    // What the object database holds of the vertex, read afresh in a
    // process of its own: 0 nothing, 1 its object, 2 its object marked
    // deleted (kept for the maps that still show it).
    static int mirrored(const std::string& name) {
        return qztest::inChild([&] {
            if (QZwDbInit() < 0) return 9;
            // The rows make a protocol's address field when they first need it.
            QZwFieldId f = QZwDbFieldNameToFieldId("ethernet-csmacd Address");
            QZwObjectId obj = f != 0 ? QZwDbNameToObjectId(f, name.c_str()) : 0;
            if (obj == 0) return 0;
            QZwFieldValue* v = QZwDbGetFieldValue(obj, QZwDbFieldNameToFieldId("XXMAP isDeleted"));
            bool deleted = v != nullptr && v->un.bool_val;
            QZwDbFreeFieldValue(v);
            return deleted ? 2 : 1;
        });
    }
    // Once xxmd says its session to dadi is open again, a vertex made in
    // dadi is mirrored, heard of by the watcher and answered for.
    void mirrorsAgain(TopoMgrSessionAppl& watcher, const std::string& name) {
        ASSERT_TRUE(qztest::eventually([] { return log().find("open again") != std::string::npos; }, 20000)) << log();
        TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
        ASSERT_EQ(0, GtmGetError());
        Entry v = gtmtest::vertex(name);
        ASSERT_EQ(0, writer.send7603Trap(v));
        EXPECT_TRUE(qztest::eventually([&] { return nextNotification(watcher); }, 20000)) << log();
        EXPECT_EQ(1, mirrored(name)) << log();
        EXPECT_EQ(0, countVertices(watcher, name)) << log();
    }
    // f in a forked child given timeoutMs to end (then killed): the status
    // it returned, or -1 when it did not end by itself. For a client that
    // a daemon which blocks would hold for ever.
    static int inChildWithin(const std::function<int()>& f, int timeoutMs) {
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) _exit(f());
        int st = qztest::waitExit(pid, timeoutMs);
        if (st == -1) {
            qztest::stopProgram(pid, SIGKILL, 0);
            return -1;
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    pid_t lockd_ = -1, dadi_ = -1, xxmd_ = -1;
};

// The vertex's object is in the object database when its notification
// reaches an application of xxmd.
TEST_F(Xxmd, ANotificationReachesItsSessionsAfterItsRowIsInTheObjectDatabase) {
    TopoMgrSessionAppl watcher(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    subscribeToAll(watcher);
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

// A session of xxmd opened before dadi went hears dadi's changes once dadi
// is back: xxmd kept its applications and their subscriptions, and told
// them meanwhile that dadi was not there.
TEST_F(Xxmd, OutlivesDadiAndOpensTheSessionAgainOnceDadiIsBack) {
    TopoMgrSessionAppl watcher(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    subscribeToAll(watcher);
    ASSERT_EQ(0, kill(dadi_, SIGKILL));
    qztest::waitExit(dadi_, 20000);
    dadi_ = -1;
    ASSERT_TRUE(qztest::eventually([] { return log().find("session to the topology manager ended") != std::string::npos; },
                                   20000)) << log();
    EXPECT_TRUE(qztest::processAlive(xxmd_));
    EXPECT_NE(0, countVertices(watcher, "any")) << "answered without dadi";
    // Its calls to a socket nobody listens on fail and are made again.
    ASSERT_TRUE(qztest::eventually([] { return log().find("trying again") != std::string::npos; }, 20000)) << log();
    EXPECT_NE(0, countVertices(watcher, "any"));

    startDadi();
    mirrorsAgain(watcher, "0001020304BB");
}

// Rows made and deleted while xxmd was stopped reach the object database
// when it starts again, before any of them changes.
TEST_F(Xxmd, StartedAgainItMirrorsWhatDadiChangedMeanwhile) {
    TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    for (const char* name : {"0001020304C1", "0001020304C2"}) {
        Entry v = gtmtest::vertex(name);
        ASSERT_EQ(0, writer.send7603Trap(v));
    }
    ASSERT_TRUE(qztest::eventually([] { return mirrored("0001020304C1") == 1 && mirrored("0001020304C2") == 1; },
                                   20000)) << log();
    stopXxmd();
    Entry gone = gtmtest::vertex("0001020304C2", gtmDelete);
    ASSERT_EQ(0, writer.send7603Trap(gone));
    Entry made = gtmtest::vertex("0001020304C3");
    ASSERT_EQ(0, writer.send7603Trap(made));
    ASSERT_EQ(0, countVertices(writer, "0001020304C3"));  // dadi holds both changes

    startXxmd();
    EXPECT_TRUE(qztest::eventually([] { return mirrored("0001020304C3") == 1; }, 20000)) << log();
    EXPECT_TRUE(qztest::eventually([] { return mirrored("0001020304C2") == 2; }, 20000)) << log();
    EXPECT_EQ(1, mirrored("0001020304C1")) << log();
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

// xxmd on a loopback port of the test's own, besides its socket.
class XxmdOnPort : public Xxmd {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "xxmd " + std::to_string(port_) + "/tcp\n"));
        Xxmd::SetUp();
    }
    uint16_t port_ = 0;
};

// nobody opens a session over loopback TCP and closes before xxmd has
// accepted it: what the kernel keeps of its socket is told as root's, yet the
// line is refused at accept as any loopback peer's whose user cannot be told.
TEST_F(XxmdOnPort, ASessionOfAPeerGoneBeforeItsAcceptIsRefused) {
    // Listening, told without connecting: a probe gone by its accept would
    // be refused too, and its line, within the second, would keep the
    // peer's out of the log.
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::listeningAddresses(port_).empty(); }, 20000)) << log();
    const uint32_t open = htonl(handshakeWord(PDU_OPEN_GET, 0));
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(xxmd_, port_, std::string(reinterpret_cast<const char*>(&open), 4), {},
                                            "127.0.0.7"));
    // Root's lines come after it: once root's session is open, the other
    // has been decided.
    TopoMgrSessionAppl root(noDataStorageAppl, nullptr, htons(port_), "127.0.0.1");
    EXPECT_EQ(0, GtmGetError()) << log();
    const std::regex refused("127\\.0\\.0\\.7 port [0-9]+: a local peer whose user cannot be told; refused");
    EXPECT_TRUE(std::regex_search(log(), refused)) << log();
}

// dadi stopped (not gone): a query through xxmd waits no longer than the
// time-out, and xxmd drops the session, as dadi's late answer would be
// taken for the next one's; the session it opens once dadi runs again
// answers.
TEST_F(Xxmd, AQueryDadiLeavesUnansweredEndsTheSessionAndANewOneAnswers) {
    TopoMgrSessionAppl s(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    Entry v = gtmtest::vertex("0001020304DD");
    ASSERT_EQ(0, writer.send7603Trap(v));
    ASSERT_EQ(0, kill(dadi_, SIGSTOP));
    EXPECT_NE(0, countVertices(s, "0001020304DD"));
    ASSERT_TRUE(qztest::eventually([] { return log().find("did not answer a query in time") != std::string::npos; },
                                   20000)) << log();
    kill(dadi_, SIGCONT);
    EXPECT_TRUE(qztest::eventually([&] { return countVertices(s, "0001020304DD") == 0; }, 20000)) << log();
    EXPECT_TRUE(qztest::processAlive(xxmd_));
}

// dadi stopped while xxmd opens its session again: the opening is given
// up after the time-out and made again, and meanwhile xxmd answers (that
// dadi is not there) the clients it had and ones new to it; once dadi
// runs, the session opens and dadi's changes are mirrored again.
TEST_F(Xxmd, WhileDadiIsStoppedItAnswersItsClientsAndOnceDadiRunsItMirrorsAgain) {
    TopoMgrSessionAppl watcher(noDataStorageAppl, kXxmdSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError()) << log();
    subscribeToAll(watcher);
    ASSERT_EQ(0, kill(dadi_, SIGSTOP));
    EXPECT_NE(0, countVertices(watcher, "any"));  // the query's time-out ends the session
    ASSERT_TRUE(qztest::eventually(
        [] { return log().find("did not answer the opening of the session in time") != std::string::npos; }, 20000))
        << "xxmd never gave up opening its session to a silent dadi\n" << log();

    EXPECT_EQ(0, inChildWithin([] {
        TopoMgrSessionAppl s(noDataStorageAppl, kXxmdSocket, -1, nullptr);
        if (GtmGetError() != 0) return 10;
        return countVertices(s, "any") != 0 ? 0 : 11;
    }, 20000)) << "a client new to xxmd was not answered while dadi was stopped\n" << log();
    EXPECT_NE(0, countVertices(watcher, "any"));
    EXPECT_EQ(std::string::npos, log().find("open again")) << log();

    ASSERT_EQ(0, kill(dadi_, SIGCONT));
    mirrorsAgain(watcher, "0001020304EE");
}

// A burst of dadi's notifications waiting for xxmd (stopped while dadi made
// the vertices): a client that comes meanwhile is let in, subscribed and
// answered before the last vertex is mirrored, then hears the rest of the
// burst in dadi's order; in the end every vertex is mirrored.
class XxmdBacklog : public Xxmd {
protected:
    static constexpr int kVertices = 1500;
    static std::string name(int i) {
        char b[16];
        std::snprintf(b, sizeof b, "00010205%04X", i);
        return b;
    }
    // What the client saw, one word each: whether the last vertex was
    // mirrored when its query was answered, the first and last vertex it
    // heard of, whether they came one after another in order.
    static int client(const char* out) {
        TopoMgrSessionAppl s(noDataStorageAppl, kXxmdSocket, -1, nullptr);
        if (GtmGetError() != 0) return 10;
        Entry all;
        all.setTableId(trapGenerationId);
        all.setNotifId(gtmSet);
        all.setValidAttributes(0x7FFF);
        for (int i = 0; i < 15; i++) all.getRow().slot[i].num = TRAP_ON_7603;
        if (s.setNotif(all) != 0) return 11;
        if (countVertices(s, name(kVertices - 1)) != 0) return 12;
        int lastMirrored = mirrored(name(kVertices - 1));
        int first = -1, last = -1;
        bool inOrder = true;
        // Answered only once the burst was mirrored: nothing more will come.
        bool whole = lastMirrored == 0 && qztest::eventually([&] {
            EntryLst* list = nullptr;
            if (s.recvNotif(list) == 0 && list != nullptr) {
                list->reset();
                for (Entry* e; (e = (*list)++) != nullptr;) {
                    if (e->getTableId() != vertexTableId || e->getNotifId() != gtmCreate) continue;
                    OctetString* n = e->getRow().vertexEntry.vertexName;
                    int i = n != nullptr ? static_cast<int>(std::strtol(static_cast<char*>(*n) + 8, nullptr, 16)) : -1;
                    if (first < 0) first = i;
                    else if (i != last + 1) inOrder = false;
                    last = i;
                }
            }
            if (list != nullptr) list->freeUp();
            delete list;
            return last == kVertices - 1;
        }, 120000);
        FILE* f = std::fopen(out, "w");
        if (f == nullptr) return 13;
        std::fprintf(f, "%d %d %d %d\n", lastMirrored, first, last, inOrder ? 1 : 0);
        std::fclose(f);
        return whole ? 0 : 14;
    }
};

TEST_F(XxmdBacklog, AClientIsServedWhileABurstIsMirroredAndTheWholeBurstIsMirroredInOrder) {
    // Small turns: the client's few exchanges come long before the burst's end.
    stopXxmd();
    startXxmd({"XXMD_MIRROR_CHUNK=4"});
    TopoMgrSessionAppl writer(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    ASSERT_EQ(0, kill(xxmd_, SIGSTOP));
    for (int i = 0; i < kVertices; ++i) {
        Entry v = gtmtest::vertex(name(i));
        ASSERT_EQ(0, writer.send7603Trap(v));
    }
    ASSERT_EQ(0, countVertices(writer, name(kVertices - 1)));  // dadi made them all
    const char* out = "/tmp/xxmd_backlog_client";
    std::remove(out);
    pid_t c = fork();
    if (c == 0) _exit(client(out));
    ASSERT_EQ(0, kill(xxmd_, SIGCONT));
    int st = qztest::waitExit(c, 180000);
    if (st == -1) qztest::stopProgram(c, SIGKILL, 0);
    std::istringstream seen(qztest::readFile(out));
    int lastMirrored = -1, first = -1, last = -1, inOrder = 0;
    seen >> lastMirrored >> first >> last >> inOrder;
    EXPECT_GE(first, 0) << "the client heard none of the burst";
    EXPECT_EQ(0, lastMirrored) << "the client's query waited for the whole burst";
    EXPECT_EQ(kVertices - 1, last);
    EXPECT_EQ(1, inOrder) << "notifications lost or out of dadi's order";
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << log();
    EXPECT_EQ(0, qztest::inChild([] {
        if (QZwDbInit() < 0) return -2;
        QZwFieldId f = QZwDbFieldNameToFieldId("ethernet-csmacd Address");
        int missing = 0;
        for (int i = 0; i < kVertices; ++i)
            if (f == 0 || QZwDbNameToObjectId(f, name(i).c_str()) == 0) ++missing;
        return missing > 100 ? 100 : missing;
    })) << "vertices not mirrored\n" << log();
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
