// Three nodes, m.test, s1.test and s2.test, each a station of its own with
// its process manager, pmd and regsvcd: the operator joins the other two to
// m.test with qzors, registrations made on any node reach all of them, a
// slave whose file was lost has it rebuilt, and the master role moves
// between the nodes and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "ors_stations.h"
#include "qztest.h"
#include "require.h"

namespace {

using orstest::OrsNetwork;
using orstest::OrsNode;

const std::string kM = "m.test", kS1 = "s1.test", kS2 = "s2.test";
const std::string kQzors = "/usr/QZ/bin/qzors";

// Short waits for the tests; the live values are minutes.
const std::vector<std::string> kQuick = {"QZORS_RESYNC_SETTLE=1", "QZORS_SLAVE_WAKE=1", "QZORS_UPLOAD_RETRY=1",
                                         "QZORS_HANDOVER_WAIT=5", "QZORS_HANDOVER_RESEND=1",
                                         "QZORS_DOWNLOAD_IDLE=3", "QZORS_REQUEST_DEADLINE=20"};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l;
    return s;
}

class ThreeStations : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("PSOCKPATH");
        ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"));
    }

    // The three nodes, each its own master at first.
    void startAll(OrsNetwork& net) {
        for (OrsNode* n : net.nodes()) {
            std::string why = n->start(kQuick);
            ASSERT_EQ("", why);
            ASSERT_TRUE(qztest::eventually([&] { return n->owner() == n->name(); }, 30000)) << n->logs();
        }
    }

    // The three nodes started, s1 and s2 joined to m.
    void joinAll(OrsNetwork& net) {
        ASSERT_NO_FATAL_FAILURE(startAll(net));
        for (const std::string& s : {kS1, kS2}) {
            ASSERT_NO_FATAL_FAILURE(makeMaster(net.node(s), kM));
            ASSERT_NO_FATAL_FAILURE(expectFollows(net, net.node(s), kM));
        }
    }

    // qzors -m on the node, which answers the questions with nothing.
    void makeMaster(OrsNode& on, const std::string& master) {
        qztest::RunResult r = on.tool("qzors", {"-m", master});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err << on.logs();
        EXPECT_NE(std::string::npos, r.out.find(kQzors + ": the change of master node has been requested.\n"))
            << r.out;
    }

    // The node follows master: its database names it, and its own slave
    // entry is in the master's database, uploaded since the node's log
    // told of uploadsBefore uploads.
    void expectFollows(OrsNetwork& net, OrsNode& slave, const std::string& master, size_t uploadsBefore = 0) {
        OrsNode& m = net.node(master);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                auto all = m.entries();
                return slave.master() == master && m.master() == master && slave.count("INFO 44:") > uploadsBefore &&
                       std::find(all.begin(), all.end(), std::make_pair(std::string("slave"), slave.name())) !=
                           all.end();
            },
            90000))
            << slave.name() << " following " << master << "\n"
            << net.logs();
    }

    // Every node holds the master's live lines.
    void expectInStep(OrsNetwork& net, const std::string& master, const char* what) {
        OrsNode& m = net.node(master);
        for (OrsNode* n : net.nodes()) {
            if (n == &m || !n->running()) continue;
            EXPECT_TRUE(qztest::eventually([&] { return n->liveLines() == m.liveLines(); }, 90000))
                << what << ": " << n->name() << "\nmaster's:\n"
                << joined(m.liveLines()) << n->name() << "'s:\n"
                << joined(n->liveLines()) << net.logs();
        }
    }

    // The node's database made anew as a node told of its master has it:
    // the master entry alone.
    static void loseFile(OrsNode& n, const std::string& master) {
        ASSERT_EQ("", n.stop());
        ASSERT_EQ(0, unlink(n.databasePath().c_str()));
        ORSfrw db(n.databasePath().c_str());
        ASSERT_TRUE(db.IsOpen());
        ASSERT_GE(db.AddLine("0:00000001:" + std::string(ORS_MASTER_CLASS) +
                                 ":*:YYYYYYYYNNY:QZs_ACMOT:QZs_CMOT_TCP:QZORS_M::" + master + ":" + master + ":\n",
                             true),
                  0);
    }

    // An LRF on the node registering one object of its own.
    static std::string registerOn(const OrsNode& n, const std::string& name, const std::string& instance) {
        const std::string path = "/tmp/" + name + ".lrf";
        n.station().writeFile(path, name + ":/usr/QZ/bin/" + name + "\nQZs_NO_START\n1.3.6.1.4.1.59413.9.7:" +
                                        instance + "\n");
        return path;
    }

    static std::vector<std::string> hostsOf(const OrsNode& n) {
        std::vector<std::string> out;
        for (const auto& e : n.entries())
            if (e.first != "master" && e.first != "slave") out.push_back(e.first + "@" + e.second);
        std::sort(out.begin(), out.end());
        return out;
    }
};

#define NEED_NETWORK(var, first)                                                    \
    OrsNetwork var(first, {kM, kS1, kS2});                                          \
    QZTEST_REQUIRE(var.ok(), "three stations routed through the test's namespace", \
                   var.error())

TEST_F(ThreeStations, TheOperatorJoinsTheSlavesAndRegistrationsReachEveryNode) {
    NEED_NETWORK(net, 61);
    ASSERT_NO_FATAL_FAILURE(startAll(net));
    OrsNode &m = net.node(kM), &s1 = net.node(kS1), &s2 = net.node(kS2);

    // Each slave is told its master on its own station; the tool checks
    // that the master answers before it asks.
    for (OrsNode* s : {&s1, &s2}) {
        qztest::RunResult r = s->tool("qzors", {"-m", kM});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err << net.logs();
        EXPECT_EQ(kQzors + ": trying to contact master node " + kM + ".\n" + kQzors +
                      ": contact successful, proceeding to request the change.\n" + kQzors +
                      ": the change of master node has been requested.\n",
                  r.out);
        ASSERT_NO_FATAL_FAILURE(expectFollows(net, *s, kM));
    }
    expectInStep(net, kM, "after the joins");

    // The hierarchy, the same from every node.
    const std::string hierarchy = kQzors + ": The database contains the following master/slave heirarchy:\n\n" +
                                  "\tMaster ORS node is:\n" + kM + "\n\n" +
                                  "\tThe following nodes are registered as slave ORS entries:\n" + kS1 + "\n" + kS2 +
                                  "\n\nThe total number of slave entries found is 2.\n";
    for (OrsNode* n : net.nodes()) {
        qztest::RunResult h = n->tool("qzors", {"-h"});
        EXPECT_EQ(0, h.exitCode()) << n->name();
        EXPECT_EQ(hierarchy, h.out) << n->name();
        EXPECT_EQ("", h.err) << n->name();
    }
    // The state: the master and the slaves say what they are.
    struct State {
        OrsNode* node;
        std::string says;
    };
    for (const State& st : std::vector<State>{
             {&m, "\nThis is the master database node.\n\nThe database was last modified "},
             {&s1, "\nThis is a slave database node.\nThe master database is located at node " + kM +
                       ".\n\nThe database was last modified "},
             {&s2, "\nThis is a slave database node.\nThe master database is located at node " + kM +
                       ".\n\nThe database was last modified "}}) {
        qztest::RunResult s = st.node->tool("qzors", {"-s"});
        EXPECT_EQ(0, s.exitCode()) << st.node->name();
        EXPECT_EQ(0u, s.out.find(st.says)) << st.node->name() << ":\n" << s.out;
        EXPECT_EQ("", s.err) << st.node->name();
    }

    // A registration made on each node lands in every node's database.
    struct Reg {
        OrsNode* on;
        std::string name, instance;
    };
    const std::vector<Reg> regs = {{&m, "FeedM", "feed=m"}, {&s1, "FeedS1", "feed=s1"}, {&s2, "FeedS2", "feed=s2"}};
    for (const Reg& g : regs) {
        qztest::RunResult r = g.on->tool("qzaddobj", {registerOn(*g.on, g.name, g.instance)});
        ASSERT_EQ(0, r.exitCode()) << g.on->name() << ": " << r.out << r.err << net.logs();
    }
    const std::vector<std::string> want = {"feed=m@" + kM, "feed=s1@" + kS1, "feed=s2@" + kS2};
    EXPECT_EQ(want, hostsOf(m)) << net.logs();
    expectInStep(net, kM, "after the registrations");
    for (OrsNode* n : net.nodes()) EXPECT_EQ(want, hostsOf(*n)) << n->name();

    // The listing of a slave shows them, the password never.
    qztest::RunResult d = s2.tool("qzors", {"-d"});
    EXPECT_EQ(0, d.exitCode());
    for (const Reg& g : regs)
        EXPECT_NE(std::string::npos, d.out.find("  Object instance:\t" + g.instance + "\n")) << d.out;
    EXPECT_NE(std::string::npos, d.out.find("Total number of entries found: 6\n")) << d.out;

    // A removal on a slave's station reaches every node as well.
    qztest::RunResult del = s1.tool("qzdelobj", {registerOn(s1, "FeedS1", "feed=s1")});
    ASSERT_EQ(0, del.exitCode()) << del.out << del.err << net.logs();
    expectInStep(net, kM, "after the removal");
    for (OrsNode* n : net.nodes())
        EXPECT_EQ((std::vector<std::string>{"feed=m@" + kM, "feed=s2@" + kS2}), hostsOf(*n)) << n->name();
}

TEST_F(ThreeStations, ASlaveThatLostItsFileHasItRebuiltOverTcpOrOverCmis) {
    NEED_NETWORK(net, 64);
    ASSERT_NO_FATAL_FAILURE(joinAll(net));
    OrsNode &m = net.node(kM), &s1 = net.node(kS1), &s2 = net.node(kS2);
    for (const char* inst : {"kept=1", "kept=2", "gone=1"}) {
        qztest::RunResult r = m.tool("qzaddobj", {registerOn(m, std::string("Feed") + inst[0] + inst[5], inst)});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }
    ASSERT_EQ(0, m.tool("qzdelobj", {registerOn(m, "Feedg1", "gone=1")}).exitCode());
    expectInStep(net, kM, "before the losses");
    ASSERT_FALSE(HasFailure());

    struct Case {
        const char* what;
        OrsNode* node;
        bool tcpBlocked;  // the master's connection to the slave's station refused
        bool overCmis;    // else the master's file came whole, its deleted lines too
    };
    for (const Case& c : std::vector<Case>{{"over TCP", &s1, false, false}, {"over CMIS", &s2, true, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(loseFile(*c.node, kM));
        // Only the postmasters' links come through from the master.
        const std::string blocked = "ip saddr " + m.station().address() + " tcp dport != 17694 reject with tcp reset";
        ASSERT_EQ("", c.tcpBlocked ? c.node->filterInput(blocked) : "");
        ASSERT_EQ("", c.node->start(kQuick));
        expectInStep(net, kM, c.what);
        ORSf copy(c.node->databasePath().c_str());
        std::string owner, sum;
        ASSERT_EQ(0, copy.GetGlobalInfo(&sum, nullptr, nullptr, &owner));
        EXPECT_EQ(c.node->name(), owner);
        EXPECT_EQ(std::string(copy.CsumFile()), sum) << "the header agrees with the lines";
        EXPECT_EQ(c.overCmis, c.node->database().find("gone=1") == std::string::npos) << c.node->database();
        EXPECT_EQ("", c.node->clearFilters());
    }
}

// The master role handed to a slave and back with qzors on the master; then
// taken by a slave on its own while the master is stopped. After each move
// every other node follows the new master, its own slave entry there.
TEST_F(ThreeStations, TheMasterRoleMovesToASlaveAndBackAndIsTakenWhileTheMasterIsDown) {
    NEED_NETWORK(net, 67);
    ASSERT_NO_FATAL_FAILURE(joinAll(net));
    OrsNode &m = net.node(kM), &s1 = net.node(kS1), &s2 = net.node(kS2);
    ASSERT_EQ(0, m.tool("qzaddobj", {registerOn(m, "FeedM", "feed=m")}).exitCode());

    struct Move {
        const char* what;
        OrsNode* by;       // where qzors -m runs
        std::string to;    // the new master
        std::string feed;  // registered on the new master's slave afterwards
    };
    for (const Move& mv : std::vector<Move>{{"to a slave", &m, kS1, "feed=a"}, {"and back", &s1, kM, "feed=b"}}) {
        SCOPED_TRACE(mv.what);
        std::vector<size_t> uploads;
        for (OrsNode* n : net.nodes()) uploads.push_back(n->count("INFO 44:"));
        ASSERT_NO_FATAL_FAILURE(makeMaster(*mv.by, mv.to));
        OrsNode& master = net.node(mv.to);
        EXPECT_TRUE(qztest::eventually([&] { return master.master() == mv.to && master.owner() == mv.to; }, 90000))
            << net.logs();
        for (size_t i = 0; i < net.nodes().size(); i++) {
            OrsNode* n = net.nodes()[i];
            if (n == &master) continue;
            ASSERT_NO_FATAL_FAILURE(expectFollows(net, *n, mv.to, uploads[i]));
        }
        ASSERT_EQ(0, s2.tool("qzaddobj", {registerOn(s2, "Feed" + mv.feed.substr(5), mv.feed)}).exitCode())
            << net.logs();
        expectInStep(net, mv.to, mv.what);
        EXPECT_NE(std::string::npos, joined(master.liveLines()).find(mv.feed)) << net.logs();
    }

    // The master stopped, a slave's operator makes it the master; the other
    // slave follows it, and so does the old master once it is back and told.
    ASSERT_EQ("", m.stop());
    ASSERT_NO_FATAL_FAILURE(makeMaster(s1, kS1));
    EXPECT_TRUE(qztest::eventually([&] { return s1.master() == kS1 && s1.owner() == kS1; }, 90000)) << net.logs();
    const size_t s2Uploads = s2.count("INFO 44:");
    ASSERT_NO_FATAL_FAILURE(makeMaster(s2, kS1));
    ASSERT_NO_FATAL_FAILURE(expectFollows(net, s2, kS1, s2Uploads));
    const size_t mUploads = m.count("INFO 44:");
    ASSERT_EQ("", m.start(kQuick));
    ASSERT_NO_FATAL_FAILURE(makeMaster(m, kS1));
    ASSERT_NO_FATAL_FAILURE(expectFollows(net, m, kS1, mUploads));
    ASSERT_EQ(0, m.tool("qzaddobj", {registerOn(m, "FeedC", "feed=c")}).exitCode()) << net.logs();
    expectInStep(net, kS1, "after the master was taken");
    const std::vector<std::string> want = {"feed=a@" + kS2, "feed=b@" + kS2, "feed=c@" + kM, "feed=m@" + kM};
    for (OrsNode* n : net.nodes()) EXPECT_EQ(want, hostsOf(*n)) << n->name();
}

// The slave named as the new master missed the master's last removals (the
// events to it lost on their way): it levels its copy with the old master
// before it takes the role, so the removed entries do not come back on any
// node.
TEST_F(ThreeStations, ANewMasterThatMissedRemovalsLevelsItsCopyBeforeItTakesTheRole) {
    NEED_NETWORK(net, 70);
    ASSERT_NO_FATAL_FAILURE(joinAll(net));
    OrsNode &m = net.node(kM), &s1 = net.node(kS1), &s2 = net.node(kS2);
    for (const char* feed : {"FeedK", "FeedG", "FeedH"}) {
        qztest::RunResult r = m.tool("qzaddobj", {registerOn(m, feed, std::string("at=") + feed)});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }
    expectInStep(net, kM, "before the removals");
    ASSERT_FALSE(HasFailure());

    // What the master's postmaster sends to s1's is cut off (reset), so the
    // removals' events to it are lost; s1's own requests still come back.
    ASSERT_EQ("", s1.filterInput("ip saddr " + m.station().address() + " tcp dport 17694 reject with tcp reset"));
    for (const char* feed : {"FeedG", "FeedH"})
        ASSERT_EQ(0, m.tool("qzdelobj", {registerOn(m, feed, std::string("at=") + feed)}).exitCode());
    EXPECT_TRUE(qztest::eventually([&] { return s2.liveLines() == m.liveLines(); }, 90000)) << net.logs();
    auto holds = [](const OrsNode& n, const std::string& what) {
        return joined(n.liveLines()).find(what) != std::string::npos;
    };
    ASSERT_TRUE(holds(s1, "at=FeedG") && holds(s1, "at=FeedH")) << "the events reached s1\n" << net.logs();
    ASSERT_EQ("", s1.clearFilters());

    const size_t mUploads = m.count("INFO 44:"), s2Uploads = s2.count("INFO 44:");
    ASSERT_NO_FATAL_FAILURE(makeMaster(m, kS1));
    EXPECT_TRUE(qztest::eventually([&] { return s1.master() == kS1 && s1.owner() == kS1; }, 90000)) << net.logs();
    ASSERT_NO_FATAL_FAILURE(expectFollows(net, m, kS1, mUploads));
    ASSERT_NO_FATAL_FAILURE(expectFollows(net, s2, kS1, s2Uploads));
    expectInStep(net, kS1, "after the hand-over");
    for (OrsNode* n : net.nodes()) {
        EXPECT_FALSE(holds(*n, "at=FeedG") || holds(*n, "at=FeedH")) << n->name() << "\n" << net.logs();
        EXPECT_TRUE(holds(*n, "at=FeedK")) << n->name();
    }
}

// A registration for another node is the master's to refuse: asked on a
// slave's station for a node that is neither that station nor trusted by
// the master, the removal of the old entries is refused and the tool stops
// with the refusal; once the master trusts the station it goes through.
TEST_F(ThreeStations, RegistrationsForAnotherNodeAreRefusedUnlessTheMasterTrustsTheSender) {
    NEED_NETWORK(net, 73);
    ASSERT_NO_FATAL_FAILURE(joinAll(net));
    OrsNode &m = net.node(kM), &s1 = net.node(kS1), &s2 = net.node(kS2);
    ASSERT_EQ(0, s2.tool("qzaddobj", {registerOn(s2, "FeedX", "own=s2")}).exitCode()) << net.logs();
    const std::string refused = "ERROR:  ORS rejected request: insufficient permissions. (QZs 1-23)\n";
    const std::string banner = " - Static Registration Utility\n";

    struct Case {
        const char* what;
        bool trusted;      // s1 in the master's trusted hosts
        const char* tool;  // run on s1 for s2
        std::string instance;
        int status;
        std::string err;
        std::vector<std::string> after;  // the registrations afterwards
    };
    const std::vector<Case> cases = {
        {"an addition, untrusted", false, "qzaddobj", "by=s1", 1, refused, {"own=s2@" + kS2}},
        {"a removal, untrusted", false, "qzdelobj", "own=s2", 1, refused, {"own=s2@" + kS2}},
        {"an addition, trusted", true, "qzaddobj", "by=s1", 0, "", {"by=s1@" + kS2}},
        {"a removal, trusted", true, "qzdelobj", "by=s1", 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.station().writeFile("/usr/QZ/conf/orstrhost", c.trusted ? kS1 + "\n" : "", 0644);
        qztest::RunResult r = s1.tool(c.tool, {registerOn(s1, "FeedX", c.instance), kS2});
        EXPECT_EQ(c.status, r.exitCode()) << r.out << r.err << net.logs();
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.tool + banner + (c.status == 0 ? "Successful Completion\n" : ""),
                  r.out);
        EXPECT_EQ(c.after, hostsOf(m)) << net.logs();
        expectInStep(net, kM, c.what);
    }
}

}  // namespace
