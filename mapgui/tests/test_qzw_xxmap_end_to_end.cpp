// XX Map against the real map program and the real manager: zrlockd, dadi
// and its proxy xxmd run, a topology is built through the graph API, and
// the map program starts xxmap from its registration with the map. A probe
// map application (xxmap_queue_probe) lists what XX Map shows, from the
// root submap down through the graphs' submaps.
#include "station/xxmap_station.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "gtmtestentries.h"
#include "zrotsession.h"

namespace {

using namespace xxmapstation;

// A root graph's row as a topology trap gives it: "lan1", labelled
// "LAN 1", a star, no type and no root information beside it.
Entry lanRow() {
    Entry g = gtmtest::graph("lan1", gtmCreate, kNet);
    g.setValidAttributes(0x3 | 0x8 | 0x400 | 0x800);
    g.getRow().graphEntry.layoutAlgorithm = 5;
    g.getRow().graphEntry.isRoot = TRUE_7603;
    g.getRow().graphEntry.label = new OctetString("LAN 1");
    return g;
}

// A vertex up from its creation (enabled, known, available, no alarm),
// then its membership of "lan1" as component `index`.
void sendUpMember(TopoMgrSessionAppl& s, const char* name, int index) {
    Entry e = gtmtest::vertex(name, gtmCreate, kEthernet);
    e.setValidAttributes(0x3 | 0x8 | 0x200 | 0x400 | 0x800 | 0x1000);
    e.getRow().vertexEntry.label = new OctetString(name);
    e.getRow().vertexEntry.operationalState = 2;
    e.getRow().vertexEntry.unknownStatus = 2;
    ASSERT_EQ(0, s.send7603Trap(e));
    Entry m = gtmtest::member(kNet, "lan1", name, index);
    ASSERT_EQ(0, s.send7603Trap(m));
}

// A root graph with a star layout holding a vertex and a row/column graph
// that holds another: the opened map shows the root graph on the root
// submap, its members in its submap, the member graph's own members below.
TEST_F(XxmapStation, TheOpenedMapShowsTheTopologyAndFollowsItsChanges) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "world.gif", nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "Alpha", nullptr,
                                STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), "sub", ROWCOL_LAYOUT,
                               nullptr, nullptr, "Sub", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateVertexInGraph(const_cast<char*>(kSegment), "sub", kEthernet, "gamma", nullptr, "Gamma", nullptr,
                                STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", STAR_LAYOUT, nullptr,
                             nullptr, "Rack", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, "beta", nullptr, "Beta", nullptr,
                              STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net layout=4 bg=/usr/QZ/backgrounds/world.gif"));
    const std::vector<std::string> opened = shown();
    for (const char* line : {"symbol /Net/Alpha", "symbol /Net/Sub", "submap /Net/Sub layout=2 bg=",
                             "symbol /Net/Sub/Gamma", "symbol /Net/Rack type=Computer:Generic", "submap /Net/Rack",
                             "symbol /Net/Rack/Beta"}) {
        EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [&](const std::string& l) { return l.find(line) == 0; }))
            << line;
    }
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(),
                            [](const std::string& l) { return l.find("symbol /Net type=") == 0; }));

    // Live: a relabelled vertex, a vertex that goes.
    changeTopology([] {
        vadoChangeVertexLabel(kEthernet, "alpha", "Alpha Prime");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::vector<std::string> now = shown();
            return std::any_of(now.begin(), now.end(),
                               [](const std::string& l) { return l.find("symbol /Net/Alpha Prime ") == 0; });
        },
        60000));
    // A status change reaches the member's symbol.
    auto statusOf = [&](const std::string& prefix) {
        for (const std::string& l : shown())
            if (l.find(prefix) == 0) return l.substr(l.find(" status=") + 8);
        return std::string();
    };
    const std::string before = statusOf("symbol /Net/Alpha Prime ");
    ASSERT_FALSE(before.empty());
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const std::string now = statusOf("symbol /Net/Alpha Prime ");
            return !now.empty() && now != before;
        },
        60000))
        << before;
    changeTopology([] {
        vadoDeleteVertex(kEthernet, "gamma");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::vector<std::string> now = shown();
            return std::none_of(now.begin(), now.end(),
                                [](const std::string& l) { return l.find("symbol /Net/Sub/Gamma") == 0; });
        },
        60000));
    // A root graph made while the map is open gets its symbol and its
    // submap on the root submap.
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "later", ROWCOL_LAYOUT, nullptr, nullptr, "Later", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(showsEventually("submap /Later layout=2 bg="));
    // A member taken out of its graph leaves that graph's submap alone.
    changeTopology([] {
        vadoDeleteVertexFromBox(const_cast<char*>(kBox), "rack", kEthernet, "beta");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::vector<std::string> now = shown();
            return std::none_of(now.begin(), now.end(),
                                [](const std::string& l) { return l.find("symbol /Net/Rack/Beta ") == 0; });
        },
        60000));
    // A graph that goes takes its symbol and its submap.
    changeTopology([] {
        vadoDeleteGraph(const_cast<char*>(kSegment), "sub");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::vector<std::string> now = shown();
            return std::none_of(now.begin(), now.end(),
                                [](const std::string& l) { return l.find("symbol /Net/Sub ") == 0; });
        },
        60000));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// The rows as dadi takes them from topology traps, the map open: the
// graph's own row names it a root (no type, no root information beside
// it); each vertex comes up with its states, then its membership. Once its
// members are up, the graph's symbol on the root submap is Normal, not the
// Unknown it was drawn with while its submap was empty.
TEST_F(XxmapStation, ARootGraphMadeByTrapRowsWhoseMembersAreUpShowsNormal) {
    openMap();
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    Entry g = lanRow();
    ASSERT_EQ(0, s.send7603Trap(g));
    ASSERT_TRUE(showsEventually("submap /LAN 1 layout=4 bg="));
    ASSERT_TRUE(showsEventually("symbol /LAN 1 type=Network:Generic status=1"));
    int index = 0;
    for (const char* v : {"h1", "h2", "h3"}) {
        sendUpMember(s, v, ++index);
        EXPECT_TRUE(showsEventually(std::string("symbol /LAN 1/") + v + " type=Cards:Generic status=2")) << v;
    }
    EXPECT_TRUE(showsEventually("symbol /LAN 1 type=Network:Generic status=2"));
    // Opened again, the map draws it Normal from its members at once.
    openMap();
    EXPECT_TRUE(showsEventually("symbol /LAN 1 type=Network:Generic status=2"));
    EXPECT_TRUE(showsEventually("symbol /LAN 1/h3 type=Cards:Generic status=2"));
}

// The LAN reaches dadi while its proxy is stopped: xxmd, started again,
// reads dadi's tables before it serves the map, so the map draws the LAN
// and its members, all Normal, rather than a LAN whose submap stays empty
// and Unknown for want of its members' objects.
TEST_F(XxmapStation, ALanMadeWhileXxmdWasStoppedIsDrawnNormalOnceItStarts) {
    qztest::stopProgram(xxmd_);
    {
        TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
        ASSERT_EQ(0, GtmGetError());
        Entry g = lanRow();
        ASSERT_EQ(0, s.send7603Trap(g));
        int index = 0;
        for (const char* v : {"h1", "h2", "h3"}) sendUpMember(s, v, ++index);
    }
    xxmd_ = qztest::startProgram({qztest::binPath("xxmd")}, {"XXMD_REPLY_TIMEOUT_MS=3000"});
    ASSERT_GT(xxmd_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000)) << qztest::readFile("/usr/QZ/log/xxmd.log");
    openMap();
    EXPECT_TRUE(showsEventually("symbol /LAN 1 type=Network:Generic status=2"));
    for (const char* v : {"h1", "h2", "h3"})
        EXPECT_TRUE(showsEventually(std::string("symbol /LAN 1/") + v + " type=Cards:Generic status=2")) << v;
}

// Below a root graph, a graph put inside a graph it holds is refused by the
// topology manager, so the map never meets a cycle: what was made before the
// refusal opens whole, and XX Map is still there to answer.
TEST_F(XxmapStation, ACycleIsRefusedAndTheMapOpensWhatIsThere) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "top", STAR_LAYOUT, nullptr, nullptr, "Top", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateGraphInGraph(const_cast<char*>(kNet), "top", const_cast<char*>(kSegment), "ring", STAR_LAYOUT,
                               nullptr, nullptr, "Ring", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateGraphInGraph(const_cast<char*>(kSegment), "ring", const_cast<char*>(kSegment), "loop", STAR_LAYOUT,
                               nullptr, nullptr, "Loop", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateGraphInGraph(const_cast<char*>(kSegment), "loop", const_cast<char*>(kSegment), "ring", STAR_LAYOUT,
                               nullptr, nullptr, "Ring", nullptr);
        // Refused by the manager (its trace says so): the map below shows no
        // such member.
    });
    openMap();
    ASSERT_TRUE(showsEventually("submap /Top/Ring/Loop layout=4 bg="));
    const std::vector<std::string> opened = shown();
    EXPECT_FALSE(std::any_of(opened.begin(), opened.end(),
                             [](const std::string& l) { return l.find("symbol /Top/Ring/Loop/Ring ") == 0; }));
    // Still there: a member added afterwards arrives.
    changeTopology([] {
        vadoCreateVertexInGraph(const_cast<char*>(kSegment), "ring", kEthernet, "delta", nullptr, "Delta", nullptr,
                                STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::vector<std::string> now = shown();
            return std::any_of(now.begin(), now.end(),
                               [](const std::string& l) { return l.find("symbol /Top/Ring/Delta ") == 0; });
        },
        60000));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// The manager's proxy stops: XX Map says why and ends with the status that
// tells the map program its manager is gone.
TEST_F(XxmapStation, ALostManagerEndsXxmapWithTheStatusOfAGoneService) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net layout=4 bg="));
    qztest::stopProgram(xxmd_);
    xxmd_ = -1;
    EXPECT_TRUE(fileEventually(kLogFile, "Fatal Error.  Lost connection to dadi.", 60000)) << qztest::readFile(kLogFile);
    // The manager's own code would read as success in an 8-bit status:
    // EX_TEMPFAIL.
    EXPECT_TRUE(fileEventually(kDir + "/status", "75\n", 60000)) << qztest::readFile(kDir + "/status");
}

// The manager stops answering while a map opens: the graphs to show cannot
// be read, and what the map showed stays rather than being taken for stale.
// The proxy opens a new session once the manager answers again, and XX Map,
// still there, follows the changes made after it.
TEST_F(XxmapStation, AManagerThatCannotSayWhatToShowLeavesTheMapAsItWas) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net layout=4 bg="));
    ASSERT_EQ(0, kill(dadi_, SIGSTOP));
    unlink((kDir + "/status").c_str());
    openMap();
    EXPECT_TRUE(fileEventually(kLogFile, "The graphs to show could not be read from dadi.", 60000))
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsEventually("submap /Net layout=4 bg="));
    kill(dadi_, SIGCONT);
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "later", ROWCOL_LAYOUT, nullptr, nullptr, "Later", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(showsEventually("submap /Later layout=2 bg="));
}

}  // namespace
