// dadi's topology traps from the network for real: a trapd of the test's own
// receives them on UDP, dadi applies those of the agents root lists, and a
// host of a second network namespace plays the attacker (snmptrap for single
// traps, datagrams built with the SNMP library for a flood). What a trap says
// of its agent is never what decides.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtmtestentries.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "require.h"
#include "station.h"
#include "zrotsession.h"

namespace {

const char* const kGtmSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kAgents = "/usr/QZ/conf/dadi.agents";
const char* const kLog = "/usr/QZ/log/dadi.log";
const int kTrapPort = 1162;
constexpr uint32_t kCreateVertex = 0x70000000u, kDeleteVertex = 0x70000001u;

// The vertex table's variables: 1.3.6.1.4.1.2.5.3.1.1.1.<column>.
std::vector<ObjectID> vertexColumn(ObjectID column) { return {1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, column}; }

std::string dotted(const std::vector<ObjectID>& oid) {
    std::string s;
    for (ObjectID o : oid) s += "." + std::to_string(o);
    return s;
}

uint32_t addr(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr;
}

void addBinding(QZsnmpPdu* pdu, const std::vector<ObjectID>& name, uint8_t type, const void* val, size_t len) {
    QZsnmpVarBind* vb = static_cast<QZsnmpVarBind*>(calloc(1, sizeof *vb));
    vb->oid = static_cast<ObjectID*>(malloc(name.size() * sizeof(ObjectID)));
    std::memcpy(vb->oid, name.data(), name.size() * sizeof(ObjectID));
    vb->oid_length = uint32_t(name.size());
    vb->type = type;
    vb->val.string = static_cast<uint8_t*>(malloc(len ? len : 1));
    std::memcpy(vb->val.string, val, len);
    vb->val_len = type == QZASN_INTEGER ? 1 : uint32_t(len);
    QZsnmpVarBind** t = &pdu->variables;
    while (*t) t = &(*t)->next_variable;
    *t = vb;
}

// A vertex trap as an agent sends it: the vertex's protocol (6) and name,
// under any enterprise, naming whatever agent the sender likes.
std::string vertexTrap(uint32_t specific, const std::string& name, const std::string& community, uint32_t agent) {
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    pdu->command = QZSNMP_TRAP;
    const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 2, 5, 3};
    pdu->enterprise = static_cast<ObjectID*>(malloc(sizeof ent));
    std::memcpy(pdu->enterprise, ent, sizeof ent);
    pdu->enterprise_length = 9;
    pdu->agent_addr = agent;
    pdu->generic_type = 6;
    pdu->specific_type = int32_t(specific);
    pdu->time = 100;
    pdu->community = static_cast<uint8_t*>(malloc(community.size() + 1));
    std::memcpy(pdu->community, community.data(), community.size());
    pdu->community_length = uint32_t(community.size());
    const int32_t protocol = ETHERNET_CSMACD;
    addBinding(pdu, vertexColumn(2), QZASN_INTEGER, &protocol, sizeof protocol);
    addBinding(pdu, vertexColumn(3), QZASN_OCTET_STR, name.data(), name.size());
    uint8_t buf[1024];
    int len = sizeof buf;
    int rc = snmp_build(nullptr, pdu, buf, &len);
    QZsnmpFreePdu(pdu);
    return rc == 0 ? std::string(reinterpret_cast<char*>(buf), size_t(len)) : std::string();
}

// Sends datagrams to address:port from a socket of the calling process; 0
// when every one went.
int sendAll(const std::string& address, const std::vector<std::string>& messages) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 80;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kTrapPort);
    to.sin_addr.s_addr = addr(address);
    int rc = 0;
    for (const std::string& m : messages)
        if (m.empty() || sendto(fd, m.data(), m.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
                             ssize_t(m.size()))
            rc = 81;
    close(fd);
    return rc;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The count of the report line "refused N more topology traps from <sender>", or -1.
long reportedMore(const std::string& log, const std::string& sender) {
    std::smatch m;
    std::regex re("refused ([0-9]+) more topology traps from " + std::regex_replace(sender, std::regex("\\."), "\\.") +
                  " ");
    return std::regex_search(log, m, re) ? std::stol(m[1]) : -1;
}

class DadiTraps : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        station_.reset(new qztest::Station(11));
        QZTEST_REQUIRE(station_->ok(), "a second station", station_->error());
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi 17668/tcp\n"));
        mkdir("/usr/QZ/conf/C", 0755);
        std::string conf = qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf");
        ASSERT_FALSE(conf.empty());
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", conf);
        // Traps on every address: the attacker's link too.
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(kTrapPort), "-t", "0"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }
    void TearDown() override {
        stopDadi();
        if (trapd_ > 0) {
            int st = qztest::stopProgram(trapd_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "trapd ended with status " << st;
        }
    }
    void startDadi(const std::vector<std::string>& options = {}) {
        unlink(kLog);
        std::vector<std::string> argv = {qztest::binPath("dadi")};
        argv.insert(argv.end(), options.begin(), options.end());
        dadi_ = qztest::startProgram(argv);
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kGtmSocket, 20000)) << log();
        // A trap sent before the subscription stands would be lost.
        ASSERT_TRUE(logShows("topology traps from trapd: subscribed")) << log();
    }
    // The log once dadi has ended: the counts of its last report are in.
    std::string stopDadi() {
        if (dadi_ > 0) {
            int st = qztest::stopProgram(dadi_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "dadi ended with status " << st << "\n" << log();
            dadi_ = -1;
        }
        return log();
    }
    std::string log() { return qztest::readFile(kLog); }
    bool logShows(const std::string& text) {
        return qztest::eventually([&] { return log().find(text) != std::string::npos; }, 20000);
    }

    // snmptrap -v1 of a vertex trap, from the attacker's station or from here.
    void snmptrap(bool fromStation, uint32_t specific, const std::string& name, const std::string& community,
                  const std::string& agent) {
        std::string to = fromStation ? station_->localAddress() : "127.0.0.1";
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", community,
                                         to + ":" + std::to_string(kTrapPort), ".1.3.6.1.4.1.2.5.3", agent, "6",
                                         std::to_string(specific), "100", dotted(vertexColumn(2)), "i", "6",
                                         dotted(vertexColumn(3)), "s", name};
        std::vector<std::string> env = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"};
        qztest::RunResult r = fromStation ? station_->run(argv, "", env) : qztest::runProgram(argv, "", env);
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    // Datagrams from the attacker's station, in order.
    void flood(const std::vector<std::string>& messages) {
        const std::string server = station_->localAddress();
        ASSERT_EQ(0, qztest::inChild([&] { return station_->join() ? sendAll(server, messages) : 90; }));
    }

    std::unique_ptr<TopoMgrSessionAppl> session() {
        std::unique_ptr<TopoMgrSessionAppl> s(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        EXPECT_EQ(0, GtmGetError());
        return s;
    }
    // An application's vertex, in the model once a query finds it.
    void addVertex(const std::string& name) {
        auto s = session();
        Entry v = gtmtest::vertex(name, gtmCreate);
        ASSERT_EQ(0, s->send7603Trap(v));
        ASSERT_TRUE(qztest::eventually([&] { return hasVertex(name); }, 20000)) << name;
    }
    std::vector<std::string> vertices() {
        auto s = session();
        TopoTables t(s.get());
        Entry q;
        q.setTableId(vertexTableId);
        q.setNotifId(gtmGet);
        q.setValidAttributes(0);
        EntryLst result;
        std::vector<std::string> out;
        if (t.queryEntry(q, result, gtmQueryTable) != 0) return out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) {
            OctetString* n = e->getRow().vertexEntry.vertexName;
            out.push_back(n != nullptr ? std::string(n->getStrPtr(), n->getLen()) : "");
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The management address the model holds for the vertex, "" for none.
    std::string managementAddress(const std::string& name) {
        auto s = session();
        TopoTables t(s.get());
        Entry q;
        q.setTableId(vertexTableId);
        q.setNotifId(gtmGet);
        q.setValidAttributes(0);
        EntryLst result;
        std::string out;
        if (t.queryEntry(q, result, gtmQueryTable) != 0) return out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) {
            OctetString* n = e->getRow().vertexEntry.vertexName;
            OctetString* a = e->getRow().vertexEntry.managementAddr;
            if (n != nullptr && std::string(n->getStrPtr(), n->getLen()) == name && a != nullptr)
                out.assign(a->getStrPtr(), a->getLen());
        }
        return out;
    }
    bool hasVertex(const std::string& name) {
        std::vector<std::string> v = vertices();
        return std::find(v.begin(), v.end(), name) != v.end();
    }

    std::unique_ptr<qztest::Station> station_;
    pid_t trapd_ = -1, dadi_ = -1;
};

TEST_F(DadiTraps, AHostNotListedChangesNothingAndIsCountedAndLoggedOnce) {
    // No list: the station's own addresses are the agents.
    startDadi();
    addVertex("keeper");
    const std::string attacker = station_->address();
    // Each trap names this station as its agent: the claim is the sender's to write.
    snmptrap(true, kDeleteVertex, "keeper", "public", station_->localAddress());
    std::vector<std::string> creations;
    for (int i = 0; i < 3; i++) creations.push_back(vertexTrap(kCreateVertex, "intruder" + std::to_string(i), "public",
                                                               addr("127.0.0.1")));
    flood(creations);
    ASSERT_TRUE(logShows("refused a topology trap from " + attacker + ": not a listed agent")) << log();
    // This station's own trap comes after them through trapd: once it is in,
    // theirs were seen.
    snmptrap(false, kCreateVertex, "local-agent", "public", "10.1.2.3");
    ASSERT_TRUE(qztest::eventually([&] { return hasVertex("local-agent"); }, 20000)) << log();
    EXPECT_EQ((std::vector<std::string>{"keeper", "local-agent"}), vertices());

    std::string text = stopDadi();
    EXPECT_EQ(1u, occurrences(text, "refused a topology trap from " + attacker)) << text;
    EXPECT_EQ(3, reportedMore(text, attacker)) << text;
}

TEST_F(DadiTraps, AListedAgentMustCarryTheCommunityItsLineNames) {
    // The list names the attacker's host with a community; this station is not on it.
    qztest::writeFile(kAgents, "# agents of the test\n" + station_->address() + "   topo-secret\n", 0644);
    startDadi();
    const std::string agent = station_->address();
    snmptrap(true, kCreateVertex, "wrong", "public", agent);
    ASSERT_TRUE(logShows("refused a topology trap from " + agent + ": not the community its agent line requires"))
        << log();
    snmptrap(false, kCreateVertex, "unlisted", "topo-secret", agent);
    ASSERT_TRUE(logShows("refused a topology trap from 127.0.0.1: not a listed agent")) << log();
    snmptrap(true, kCreateVertex, "right", "topo-secret", "10.1.2.3");
    ASSERT_TRUE(qztest::eventually([&] { return hasVertex("right"); }, 20000)) << log();
    EXPECT_EQ((std::vector<std::string>{"right"}), vertices());
    // Its address is where the trap came from, never the agent it claims.
    EXPECT_EQ(agent, managementAddress("right"));
    // Deletions need the community too.
    snmptrap(true, kDeleteVertex, "right", "public", agent);
    snmptrap(true, kDeleteVertex, "right", "topo-secret", agent);
    EXPECT_TRUE(qztest::eventually([&] { return vertices().empty(); }, 20000)) << log();
    std::string text = stopDadi();
    EXPECT_EQ(1, reportedMore(text, agent)) << text;
    // The community is the agent's secret, never the log's.
    EXPECT_EQ(std::string::npos, text.find("topo-secret")) << text;
}

TEST_F(DadiTraps, AnAgentsFileThatIsNotRootsAloneAppliesNoTrap) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string logged;
    } cases[] = {
        {"writable by its group",
         [] {
             qztest::writeFile(kAgents, "station\n", 0644);
             chmod(kAgents, 0664);
         },
         std::string(kAgents) + ": not a regular file owned by root and writable by root alone; no topology trap is applied"},
        {"a link to a sound file",
         [] {
             qztest::writeFile("/usr/QZ/conf/agents.real", "station\n", 0644);
             ASSERT_EQ(0, symlink("/usr/QZ/conf/agents.real", kAgents));
         },
         std::string(kAgents) + ": " + strerror(ELOOP) + "; no topology trap is applied"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kAgents);
        c.make();
        startDadi();
        EXPECT_TRUE(logShows(c.logged)) << log();
        const std::string name = "refused" + std::to_string(n++);
        snmptrap(false, kCreateVertex, name, "public", "127.0.0.1");
        EXPECT_TRUE(logShows("refused a topology trap from 127.0.0.1: not a listed agent")) << log();
        EXPECT_TRUE(vertices().empty());
        stopDadi();
    }
}

TEST_F(DadiTraps, CreationTrapsFromAListedAgentStopAtTheCap) {
    qztest::writeFile(kAgents, "station\n" + station_->address() + "\n", 0644);
    const size_t cap = 1000;
    startDadi({"-o", std::to_string(cap), "-r", "1000000"});
    // An application's object counts too; its deletion by trap comes last,
    // after every creation trap (one sender, one order through trapd).
    addVertex("marker");
    std::vector<std::string> traps;
    for (int i = 0; i < 20000; i++)
        traps.push_back(vertexTrap(kCreateVertex, "v" + std::to_string(i), "public", addr("10.1.2.3")));
    traps.push_back(vertexTrap(kDeleteVertex, "marker", "public", addr("10.1.2.3")));
    flood(traps);
    const std::string agent = station_->address();
    ASSERT_TRUE(logShows("refused a topology trap from " + agent + ": the model holds " + std::to_string(cap) +
                         " objects, the most traps may add to"))
        << log();
    ASSERT_TRUE(qztest::eventually([&] { return !hasVertex("marker"); }, 60000)) << log();
    EXPECT_EQ(cap - 1, vertices().size());

    std::string text = stopDadi();
    EXPECT_EQ(1u, occurrences(text, "refused a topology trap from " + agent)) << text;
    long more = reportedMore(text, agent);
    EXPECT_GT(more, 0) << text;
    EXPECT_LE(size_t(more) + 1 + (cap - 1), 20000u) << text;
}

// The objects the model was saved with count after a restart: a cap is
// never passed by restarting dadi.
TEST_F(DadiTraps, TheCapCountsTheSavedModelAfterARestart) {
    startDadi({"-o", "3"});
    for (const char* name : {"a", "b", "c"}) addVertex(name);
    stopDadi();
    startDadi({"-o", "3"});
    snmptrap(false, kCreateVertex, "d", "public", "127.0.0.1");
    EXPECT_TRUE(logShows("refused a topology trap from 127.0.0.1: the model holds 3 objects, the most traps may add to"))
        << log();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), vertices());
    // A deletion is never held back, and makes room.
    snmptrap(false, kDeleteVertex, "c", "public", "127.0.0.1");
    snmptrap(false, kCreateVertex, "e", "public", "127.0.0.1");
    EXPECT_TRUE(qztest::eventually([&] { return vertices() == std::vector<std::string>{"a", "b", "e"}; }, 20000))
        << log();
}

TEST_F(DadiTraps, AListedAgentsAddingTrapsKeepToItsRate) {
    qztest::writeFile(kAgents, "station\n" + station_->address() + "\n", 0644);
    const int rate = 50;
    startDadi({"-r", std::to_string(rate)});
    addVertex("marker");
    std::vector<std::string> traps;
    for (int i = 0; i < 2000; i++)
        traps.push_back(vertexTrap(kCreateVertex, "v" + std::to_string(i), "public", addr("10.1.2.3")));
    // A deletion adds nothing: the rate does not hold it back.
    traps.push_back(vertexTrap(kDeleteVertex, "marker", "public", addr("10.1.2.3")));
    auto start = std::chrono::steady_clock::now();
    flood(traps);
    ASSERT_TRUE(qztest::eventually([&] { return !hasVertex("marker"); }, 60000)) << log();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t applied = vertices().size();
    // A second's worth at once, then the rate.
    EXPECT_GE(applied, size_t(rate));
    EXPECT_LE(double(applied), rate + rate * (seconds + 1)) << applied << " in " << seconds << " s";
    EXPECT_TRUE(logShows("refused a topology trap from " + station_->address() + ": over its rate of " +
                         std::to_string(rate) + " adding traps a second"))
        << log();
}

// dadi killed (kill -9) while agents keep sending: the topology traps trapd
// took meanwhile are applied once dadi is back, from trapd's backlog.
TEST_F(DadiTraps, TopologyTrapsSentWhileDadiWasKilledAreAppliedAfterItsReturn) {
    startDadi();
    snmptrap(false, kCreateVertex, "before", "public", "10.1.2.3");
    ASSERT_TRUE(qztest::eventually([&] { return hasVertex("before"); }, 20000)) << log();
    ASSERT_EQ(0, kill(dadi_, SIGKILL));
    qztest::waitExit(dadi_, 20000);
    dadi_ = -1;
    const size_t logged = occurrences(qztest::readFile("/usr/QZ/log/trapd.log"), "\n");
    for (const char* name : {"away-1", "away-2", "away-3"}) snmptrap(false, kCreateVertex, name, "public", "10.1.2.3");
    // trapd has taken them all while dadi was gone.
    ASSERT_TRUE(qztest::eventually(
        [&] { return occurrences(qztest::readFile("/usr/QZ/log/trapd.log"), "\n") >= logged + 3; }, 20000));
    unlink(kGtmSocket);
    startDadi();
    for (const char* name : {"away-1", "away-2", "away-3"})
        EXPECT_TRUE(qztest::eventually([&] { return hasVertex(name); }, 20000)) << name << "\n" << log();
    // And live again after that.
    snmptrap(false, kCreateVertex, "after", "public", "10.1.2.3");
    EXPECT_TRUE(qztest::eventually([&] { return hasVertex("after"); }, 20000)) << log();
    EXPECT_EQ(std::string::npos, log().find("missed")) << log();
    // Where it stands is dadi's own file, nobody else's.
    struct stat st {};
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapseq/dadi", &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapseq", &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);
}

}  // namespace
