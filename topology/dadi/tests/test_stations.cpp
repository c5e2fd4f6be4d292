// dadi with more than one client at a time: a client station over TCP, and
// several applications writing, querying and watching one graph at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gone_peer.h"
#include "qztest.h"
#include "station.h"
#include "gtmtestentries.h"
#include "zrotpackets.h"
#include "zrotsession.h"
#include "require.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kGraphProtocol = "1.3.6.1.4.1.99.13.1";

using gtmtest::vertex;

Entry arc(const std::string& a, const std::string& z, gtmNotification notif) { return gtmtest::arc(a, z, 1, notif); }

// Members of one graph are told apart by their index.
Entry member(const std::string& graphName, const std::string& vertexName, long index, gtmNotification notif) {
    return gtmtest::member(kGraphProtocol, graphName, vertexName, index, notif);
}

std::string nameAt(Entry* e, int slot) {
    OctetString* s = e->getRow().slot[slot].str;
    return s != nullptr && s->getLen() ? std::string(s->getStrPtr(), s->getLen()) : "";
}

// Every row of a table, by a query that carries no index attribute.
std::vector<std::string> allNames(TopoTables& t, tableIds table, int slot) {
    Entry q;
    q.setTableId(table);
    q.setNameBinding(table == arcTableId ? _ARC_VERTEX_VERTEX_NAME_BINDING : _VERTEX_NAME_BINDING);
    EntryLst result;
    EXPECT_EQ(0, t.queryEntry(q, result, gtmQueryTable));
    std::vector<std::string> out;
    result.reset();
    for (Entry* e; (e = result++) != nullptr;) {
        out.push_back(table == arcTableId ? nameAt(e, 2) + "-" + nameAt(e, 3) : nameAt(e, slot));
    }
    std::sort(out.begin(), out.end());
    return out;
}

pid_t forkDo(const std::function<int()>& f) {
    fflush(nullptr);
    pid_t p = fork();
    if (p == 0) _exit(f());
    return p;
}

int exitOf(pid_t p) {
    int st = qztest::waitExit(p, 60000);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class DadiStations : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        port_ = 17668;
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + std::to_string(port_) + "/tcp\n"));
    }
    void TearDown() override { stop(); }
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void stop() {
        if (pid_ <= 0) return;
        int st = qztest::stopProgram(pid_);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "dadi ended with status " << st << "\n" << qztest::readFile("/usr/QZ/log/dadi.log");
        pid_ = -1;
    }
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(DadiStations, ClientStationReachesTheServerOverTcpWhenListed) {
    qztest::Station station(7);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    std::string server = station.localAddress();
    // Another address listed: the station is not among the peers.
    qztest::writeFile("/usr/QZ/conf/dadi.clients", "10.99.7.9\n", 0644);
    start();
    ASSERT_TRUE(qztest::waitForTcpAddress(server, port_, 20000));
    auto client = [&](bool expectAdmitted) {
        return [&, expectAdmitted] {
            if (!station.join()) return 10;
            TopoMgrSessionAppl s(noDataStorageAppl, nullptr, htons(port_), server.c_str());
            if (!expectAdmitted) return GtmGetError() != 0 ? 0 : 11;
            if (GtmGetError() != 0) return 12;
            Entry v = vertex("remote", gtmCreate);
            if (s.send7603Trap(v) != 0) return 13;
            TopoTables t(&s);
            EntryLst result;
            Entry q = vertex("remote", gtmGet);
            if (t.queryEntry(q, result, gtmQueryTable) != 0) return 14;
            return result.length() == 1 ? 0 : 15;
        };
    };
    EXPECT_EQ(0, qztest::inChild(client(false)));
    stop();
    qztest::writeFile("/usr/QZ/conf/dadi.clients", "# the client station\n" + station.address() + "\n", 0644);
    start();
    ASSERT_TRUE(qztest::waitForTcpAddress(server, port_, 20000));
    EXPECT_EQ(0, qztest::inChild(client(true)));
    // What the station stored is the server's.
    TopoMgrSessionAppl local(noDataStorageAppl, nullptr, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    TopoTables t(&local);
    EXPECT_EQ((std::vector<std::string>{"remote"}), allNames(t, vertexTableId, 1));
}

// nobody opens a session over loopback TCP and closes before dadi has
// accepted it: what the kernel keeps of its socket is told as root's, yet the
// line is refused at accept as any loopback peer's whose user cannot be told.
TEST_F(DadiStations, ASessionOfAPeerGoneBeforeItsAcceptIsRefused) {
    start();
    // Listening, told without connecting: a probe gone by its accept would
    // be refused too, and its line, within the second, would keep the
    // peer's out of the log.
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::listeningAddresses(port_).empty(); }, 20000));
    const uint32_t open = htonl(handshakeWord(PDU_OPEN_GET, 0));
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, port_, std::string(reinterpret_cast<const char*>(&open), 4), {},
                                            "127.0.0.7"));
    // Root's lines come after it: once root's session is open, the other
    // has been decided.
    TopoMgrSessionAppl root(noDataStorageAppl, nullptr, htons(port_), "127.0.0.1");
    EXPECT_EQ(0, GtmGetError());
    const std::string log = qztest::readFile("/usr/QZ/log/dadi.log");
    const std::regex refused("127\\.0\\.0\\.7 port [0-9]+: a local peer whose user cannot be told; refused");
    EXPECT_TRUE(std::regex_search(log, refused)) << log;
}

// Two writers put vertices, their memberships and arcs into one graph while
// a third application queries and a fourth watches the notifications.
// Subscribing is the subscription row's alone, and an arc makes the ends it
// names: the hubs are vertices too.
TEST_F(DadiStations, WritersQueriersAndWatchersAtOnce) {
    start();
    const int kPerWriter = 60;
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t watcher = forkDo([&] {
        TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
        if (GtmGetError() != 0) return 20;
        TopoTables t(&s);
        Entry all;
        all.setTableId(trapGenerationId);
        all.setValidAttributes(0x7FFF);
        for (int i = 0; i < 15; i++) all.getRow().slot[i].num = TRAP_ON_7603;
        if (t.setGTMNotifMask(all) != 0) return 21;
        // The mask is in once a query on the same line has its answer.
        allNames(t, vertexTableId, 1);
        char one = 1;
        if (write(ready[1], &one, 1) != 1) return 22;
        std::set<std::string> expected, seen;
        for (const char* prefix : {"a", "b"}) {
            expected.insert(std::to_string(vertexTableId) + ":" + prefix + "hub");
            for (int i = 0; i < kPerWriter; i++) {
                std::string name = prefix + std::to_string(i);
                for (tableIds table : {vertexTableId, membersTableId, arcTableId})
                    expected.insert(std::to_string(table) + ":" + name);
            }
        }
        std::map<std::string, int> created;
        bool ok = qztest::eventually(
            [&] {
                EntryLst notes;
                t.queryNotify(notes);
                notes.reset();
                for (Entry* e; (e = notes++) != nullptr;) {
                    if (e->getNotifId() != gtmCreate) continue;
                    int slot = e->getTableId() == membersTableId ? 6 : e->getTableId() == arcTableId ? 2 : 1;
                    std::string key = std::to_string(e->getTableId()) + ":" + nameAt(e, slot);
                    seen.insert(key);
                    created[key]++;
                }
                return std::includes(seen.begin(), seen.end(), expected.begin(), expected.end());
            },
            30000);
        if (!ok) return 23;
        // Each row was told of once.
        for (const std::string& k : expected)
            if (created[k] != 1) return 24;
        return 0;
    });
    char one;
    ASSERT_EQ(1, read(ready[0], &one, 1));
    auto writer = [&](const std::string& prefix) {
        return [&, prefix, base = prefix == "a" ? 0 : 1000] {
            TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
            if (GtmGetError() != 0) return 30;
            for (int i = 0; i < kPerWriter; i++) {
                std::string name = prefix + std::to_string(i);
                Entry v = vertex(name, gtmCreate), m = member("shared", name, base + i, gtmCreate);
                Entry a = arc(name, prefix + "hub", gtmCreate);
                if (s.send7603Trap(v) != 0 || s.send7603Trap(m) != 0 || s.send7603Trap(a) != 0) return 31;
            }
            return 0;
        };
    };
    pid_t querier = forkDo([&] {
        TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
        if (GtmGetError() != 0) return 40;
        TopoTables t(&s);
        // Row counts only grow while the writers work, and never repeat a row.
        size_t last = 0;
        for (int round = 0; round < 50; round++) {
            std::vector<std::string> names = allNames(t, vertexTableId, 1);
            if (names.size() < last) return 41;
            if (std::set<std::string>(names.begin(), names.end()).size() != names.size()) return 42;
            last = names.size();
        }
        return 0;
    });
    pid_t w1 = forkDo(writer("a")), w2 = forkDo(writer("b"));
    EXPECT_EQ(0, exitOf(w1));
    EXPECT_EQ(0, exitOf(w2));
    EXPECT_EQ(0, exitOf(querier));
    EXPECT_EQ(0, exitOf(watcher));

    TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    TopoTables t(&s);
    std::vector<std::string> vertices = allNames(t, vertexTableId, 1);
    EXPECT_EQ(static_cast<size_t>(2 * kPerWriter + 2), vertices.size());
    EXPECT_EQ(vertices.size(), std::set<std::string>(vertices.begin(), vertices.end()).size());
    EXPECT_EQ(static_cast<size_t>(2 * kPerWriter), allNames(t, arcTableId, 0).size());
    EXPECT_EQ(static_cast<size_t>(2 * kPerWriter), allNames(t, membersTableId, 6).size());

    // And they are all there after a restart.
    stop();
    start();
    TopoMgrSessionAppl again(noDataStorageAppl, nullptr, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    TopoTables t2(&again);
    EXPECT_EQ(vertices, allNames(t2, vertexTableId, 1));
}

}  // namespace
