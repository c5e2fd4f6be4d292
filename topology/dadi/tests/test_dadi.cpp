// The graph-topology daemon for real: sessions over its local socket, rows
// created, queried, changed and deleted, notifications between sessions,
// rows across a restart, and peers that send what they should not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qztest.h"
#include "gtmtestentries.h"
#include "zrotsession.h"
#include "zrotwire.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";

using gtmtest::graph;
using gtmtest::vertex;

// A member row: the vertex as a component of the graph.
Entry member(const std::string& graphName, const std::string& vertexName, gtmNotification notif) {
    return gtmtest::member("1.3.6.1.4.1.99.13.1", graphName, vertexName, 1, notif);
}

// A member row: graph `name` as component `index` of graph `of`.
Entry graphMember(const std::string& of, const std::string& name, long index) {
    const char* protocol = "1.3.6.1.4.1.99.13.1";
    Entry e;
    e.setTableId(membersTableId);
    e.setNameBinding(_GRAPH_NAME_BINDING);
    e.setNotifId(gtmCreate);
    e.setValidAttributes(0x7 | 0x10 | 0x20 | 0x40);
    membersEntryType& m = e.getRow().membersEntry;
    m.memberProtocol = new OctetString(protocol);
    m.memberName = new OctetString(of.c_str());
    m.memberIndexId = index;
    m.memberNameBinding = _GRAPH_NAME_BINDING;
    m.memberComponentProtocol.graph = new OctetString(protocol);
    m.memberComponentName = new OctetString(name.c_str());
    return e;
}

std::string nameOf(Entry* e) {
    OctetString* s = e->getRow().slot[1].str;
    return s != nullptr && s->getLen() ? std::string(s->getStrPtr(), s->getLen()) : "";
}

class Dadi : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + std::to_string(port_) + "/tcp\n"));
        start();
    }
    void TearDown() override {
        if (pid_ > 0) {
            int st = qztest::stopProgram(pid_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
                << "dadi ended with status " << st << "\n" << qztest::readFile("/usr/QZ/log/dadi.log");
        }
    }
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void restart() {
        ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
        pid_ = -1;
        start();
    }
    std::unique_ptr<TopoMgrSessionAppl> session() {
        std::unique_ptr<TopoMgrSessionAppl> s(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        EXPECT_EQ(0, GtmGetError());
        return s;
    }
    // The names of the rows a query answers.
    std::vector<std::string> names(TopoTables& t, Entry query) {
        EntryLst result;
        EXPECT_EQ(0, t.queryEntry(query, result, gtmQueryTable));
        std::vector<std::string> out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) out.push_back(nameOf(e));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The components of a graph's member rows, as a map asks for them.
    std::vector<std::string> memberNames(const char* of) {
        auto q = session();
        TopoTables t(q.get());
        Entry all = gtmtest::member("1.3.6.1.4.1.99.13.1", of, "", 0, gtmGet);
        all.freeRow();
        all.getRow().membersEntry.memberProtocol = new OctetString("1.3.6.1.4.1.99.13.1");
        all.getRow().membersEntry.memberName = new OctetString(of);
        all.setValidAttributes(0x3);
        EntryLst rows;
        EXPECT_EQ(0, t.queryEntry(all, rows, gtmQueryTable));
        std::vector<std::string> out;
        rows.reset();
        for (Entry* e; (e = rows++) != nullptr;) {
            OctetString* n = e->getRow().membersEntry.memberComponentName;
            out.push_back(n != nullptr ? std::string(n->getStrPtr(), n->getLen()) : "");
        }
        rows.freeUp();
        std::sort(out.begin(), out.end());
        return out;
    }
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Dadi, RowsAreStoredQueriedChangedAndDeleted) {
    auto s = session();
    TopoTables t(s.get());
    for (const char* n : {"alpha", "beta", "gamma"}) {
        Entry e = vertex(n, gtmCreate);
        ASSERT_EQ(0, s->send7603Trap(e));
    }
    Entry other = vertex("alpha", gtmCreate, IP);
    ASSERT_EQ(0, s->send7603Trap(other));

    // The index attributes carried decide: the protocol alone, both, none.
    Entry byProtocol = vertex("", gtmGet);
    byProtocol.freeRow();
    byProtocol.getRow().vertexEntry.vertexProtocol = ETHERNET_CSMACD;
    byProtocol.setValidAttributes(0x1);
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), names(t, byProtocol));
    EXPECT_EQ((std::vector<std::string>{"beta"}), names(t, vertex("beta", gtmGet)));
    Entry all = vertex("", gtmGet);
    all.freeRow();
    all.setValidAttributes(0);
    EXPECT_EQ(4u, names(t, all).size());

    // An attribute change, read back.
    Entry label = vertex("beta", gtmAVC);
    label.setValidAttributes(0x3 | 0x8);
    label.getRow().vertexEntry.label = new OctetString("Beta");
    ASSERT_EQ(0, s->send7603Trap(label));
    EntryLst result;
    Entry q = vertex("beta", gtmGet);
    ASSERT_EQ(0, t.queryEntry(q, result, gtmQueryTable));
    ASSERT_EQ(1, result.length());
    result.reset();
    Entry* row = result();
    // The model answers with every attribute it holds; the label is one.
    EXPECT_EQ(0x3u | 0x8u, row->getValidAttributes() & (0x3u | 0x8u));
    EXPECT_TRUE(*row->getRow().vertexEntry.label == OctetString("Beta"));
    result.freeUp();

    // Deleted, then nothing: an empty answer is success with no rows.
    Entry del = vertex("beta", gtmDelete);
    ASSERT_EQ(0, s->send7603Trap(del));
    EXPECT_TRUE(names(t, vertex("beta", gtmGet)).empty());
    EXPECT_EQ(0, GtmGetError());
}

// The graph API names a membership by its graph and its member and leaves the
// row number out: such rows are kept apart by the member, and a query that
// carries the member finds that one alone.
TEST_F(Dadi, MembershipsWithoutARowNumberAreNamedByTheirMember) {
    auto s = session();
    TopoTables t(s.get());
    for (const char* v : {"one", "two"}) {
        Entry m = member("net", v, gtmCreate);
        m.setValidAttributes(0x3 | 0x10 | 0x20 | 0x40);
        ASSERT_EQ(0, s->send7603Trap(m));
    }
    Entry all = member("net", "", gtmGet);
    all.freeRow();
    all.getRow().membersEntry.memberProtocol = new OctetString("1.3.6.1.4.1.99.13.1");
    all.getRow().membersEntry.memberName = new OctetString("net");
    all.setValidAttributes(0x3);
    EntryLst rows;
    ASSERT_EQ(0, t.queryEntry(all, rows, gtmQueryTable));
    EXPECT_EQ(2, rows.length());
    rows.freeUp();

    Entry two = member("net", "two", gtmGet);
    two.setValidAttributes(0x3 | 0x10 | 0x20 | 0x40);
    ASSERT_EQ(0, t.queryEntry(two, rows, gtmQueryTable));
    ASSERT_EQ(1, rows.length());
    rows.reset();
    OctetString* name = rows()->getRow().membersEntry.memberComponentName;
    ASSERT_NE(nullptr, name);
    EXPECT_TRUE(*name == OctetString("two"));
    rows.freeUp();

    Entry three = member("net", "three", gtmGet);
    three.setValidAttributes(0x3 | 0x10 | 0x20 | 0x40);
    ASSERT_EQ(0, t.queryEntry(three, rows, gtmQueryTable));
    EXPECT_EQ(0, rows.length());
}

TEST_F(Dadi, MembershipAndDeletability) {
    auto s = session();
    TopoTables t(s.get());
    Entry g = graph("net", gtmCreate), v = vertex("host", gtmCreate), m = member("net", "host", gtmCreate);
    ASSERT_EQ(0, s->send7603Trap(g));
    ASSERT_EQ(0, s->send7603Trap(v));
    ASSERT_EQ(0, s->send7603Trap(m));

    Entry q = vertex("host", gtmGetMemberOf);
    EXPECT_EQ((std::vector<std::string>{"net"}), names(t, q));
    auto deletable = [&] {
        Entry d = vertex("host", gtmGetDeleteable);
        EntryLst r;
        EXPECT_EQ(0, t.queryEntry(d, r, gtmQueryTable));
        EXPECT_EQ(1, r.length());
        r.reset();
        return r() != nullptr ? static_cast<int>(r()->getApplVarId()) : -1;
    };
    EXPECT_EQ(0, deletable());
    Entry gone = member("net", "host", gtmDelete);
    ASSERT_EQ(0, s->send7603Trap(gone));
    EXPECT_EQ(1, deletable());
    EXPECT_TRUE(names(t, vertex("host", gtmGetMemberOf)).empty());
}

// A graph made a member of itself, or of a graph it holds however deep,
// would be a cycle that every walk down the graphs goes round for ever: it
// is refused, whether a row is made or changed, and the graphs stay as they
// were, before and after a restart. A graph held twice is no cycle.
TEST_F(Dadi, AGraphIsNeverAMemberOfItselfNorOfAGraphItHolds) {
    auto s = session();
    for (const char* n : {"top", "mid", "low"}) {
        Entry g = graph(n, gtmCreate);
        ASSERT_EQ(0, s->send7603Trap(g));
    }
    Entry topMid = graphMember("top", "mid", 1), midLow = graphMember("mid", "low", 1);
    ASSERT_EQ(0, s->send7603Trap(topMid));
    ASSERT_EQ(0, s->send7603Trap(midLow));
    struct Case {
        const char* what;
        const char* of;
        const char* member;
    } refused[] = {
        {"a graph in itself", "top", "top"},
        {"a graph in itself, both made by the row", "fresh", "fresh"},
        {"two graphs in each other", "mid", "top"},
        {"three graphs round", "low", "top"},
        {"a graph in the graph below it", "low", "mid"},
    };
    for (const Case& c : refused) {
        Entry m = graphMember(c.of, c.member, 9);
        EXPECT_EQ(0, s->send7603Trap(m)) << c.what;
    }
    // Nor may a change of a member row put a graph that holds it there.
    Entry change = graphMember("mid", "top", 1);
    change.setNotifId(gtmAVC);
    EXPECT_EQ(0, s->send7603Trap(change));
    Entry twice = graphMember("top", "low", 2);
    ASSERT_EQ(0, s->send7603Trap(twice));

    auto members = [&](const char* of) { return memberNames(of); };
    auto unchanged = [&] {
        EXPECT_EQ((std::vector<std::string>{"low", "mid"}), members("top"));
        EXPECT_EQ((std::vector<std::string>{"low"}), members("mid"));
        EXPECT_TRUE(members("low").empty());
        EXPECT_TRUE(members("fresh").empty());
    };
    unchanged();
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/gtm.trace").find("NewMember")) << "the refusal is traced";
    s.reset();
    restart();
    unchanged();
}

TEST_F(Dadi, OtherSessionsAreNotifiedAsTheirMaskAsks) {
    auto writer = session(), watcher = session(), deaf = session();
    TopoTables w(writer.get()), watch(watcher.get());
    // The subscription row's first flag: vertex creations.
    Entry mask;
    mask.setTableId(trapGenerationId);
    mask.setValidAttributes(0x1);
    mask.getRow().slot[0].num = TRAP_ON_7603;
    ASSERT_EQ(0, watch.setGTMNotifMask(mask));
    // The mask is in before the change: both went over the notification
    // line in order, and a query on it returns after both.
    EXPECT_TRUE(names(watch, vertex("none", gtmGet)).empty());

    Entry v = vertex("seen", gtmCreate), g = graph("unseen", gtmCreate);
    ASSERT_EQ(0, writer->send7603Trap(g));
    ASSERT_EQ(0, writer->send7603Trap(v));
    std::vector<std::string> got;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            EntryLst notes;
            watch.queryNotify(notes);
            notes.reset();
            for (Entry* e; (e = notes++) != nullptr;) {
                EXPECT_EQ(vertexTableId, e->getTableId());
                EXPECT_EQ(gtmCreate, e->getNotifId());
                got.push_back(nameOf(e));
            }
            return !got.empty();
        },
        5000));
    EXPECT_EQ((std::vector<std::string>{"seen"}), got);
    // The writer itself and a session without a mask hear nothing.
    EntryLst none;
    TopoTables d(deaf.get());
    EXPECT_EQ(0, d.queryNotify(none));
    EXPECT_EQ(0, none.length());
    EXPECT_EQ(0, w.queryNotify(none));
    EXPECT_EQ(0, none.length());
}

OctetString* text(const char* t) { return new OctetString(t); }

// A row of every table the model keeps: a vertex, a graph, a connection of
// each vertex, an arc each way, the graph's member, additional-graph and
// placement rows, a SAP of the vertex, the first connection's and the
// first arc's component rows, and the graph's member and attached arcs.
std::vector<Entry> rowOfEveryTable() {
    std::vector<Entry> rows;
    rows.push_back(vertex("kept", gtmCreate));
    rows.push_back(graph("net", gtmCreate));
    Entry c;
    c.setTableId(simpleConnTableId);
    c.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    c.setNotifId(gtmCreate);
    c.setValidAttributes(0x7);
    c.getRow().simpleConnectionEntry.localEndpointProtocol.vertex = ETHERNET_CSMACD;
    c.getRow().simpleConnectionEntry.localEndpointName = new OctetString("kept");
    c.getRow().simpleConnectionEntry.simpleConnIndexId = 4;
    rows.push_back(c);
    rows.push_back(gtmtest::arc("kept", "other", 1, gtmCreate));
    rows.push_back(member("net", "kept", gtmCreate));
    Entry ag;
    ag.setTableId(addGraphTableId);
    ag.setNotifId(gtmCreate);
    ag.setValidAttributes(0x7 | 0x8 | 0x20);
    ag.getRow().addGraphEntry.addGraphProtocol = new OctetString("1.3.6.1.4.1.99.13.1");
    ag.getRow().addGraphEntry.addGraphName = new OctetString("net");
    ag.getRow().addGraphEntry.addGraphIndexId = 2;
    ag.getRow().addGraphEntry.addGraphType = 1;
    ag.getRow().addGraphEntry.graphDesc1 = new OctetString("plan");
    rows.push_back(ag);
    Entry am;
    am.setTableId(addMembersTableId);
    am.setNotifId(gtmCreate);
    am.setValidAttributes(0x7 | 0x10 | 0x20);
    am.getRow().addMembersEntry.aMemberProtocol = new OctetString("1.3.6.1.4.1.99.13.1");
    am.getRow().addMembersEntry.aMemberName = new OctetString("net");
    am.getRow().addMembersEntry.aMemberIndexId = 1;
    am.getRow().addMembersEntry.xCoordinate = 30;
    am.getRow().addMembersEntry.yCoordinate = 40;
    rows.push_back(am);

    Entry c2(c);
    delete c2.getRow().simpleConnectionEntry.localEndpointName;
    c2.getRow().simpleConnectionEntry.localEndpointName = text("other");
    c2.getRow().simpleConnectionEntry.simpleConnIndexId = 1;
    rows.push_back(c2);
    rows.push_back(gtmtest::arc("other", "kept", 1, gtmCreate));
    Entry sap;
    sap.setTableId(sapTableId);
    sap.setNotifId(gtmCreate);
    sap.setValidAttributes(0x7F);
    sapEntryType& sr = sap.getRow().sapEntry;
    sr.sapVertexProtocol = ETHERNET_CSMACD;
    sr.sapVertexName = text("kept");
    sr.sapVertexIndexId = 1;
    sr.sapProtocol = 9;
    sr.sapAddress = text("port-1");
    sr.sapServiceType = 1;
    sr.sapType = 1;
    rows.push_back(sap);
    Entry ulc;
    ulc.setTableId(ulConnectionTableId);
    ulc.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    ulc.setNotifId(gtmCreate);
    ulc.setValidAttributes(0x7 | 0x8 | 0x10 | 0x20 | 0x3C0 | 0x18000);
    ulConnectionEntryType& ur = ulc.getRow().ulConnectionEntry;
    ur.ulcEndpointProtocol.vertex = ETHERNET_CSMACD;
    ur.ulcEndpointName = text("kept");
    ur.ulcEndpointId = 4;
    ur.ulcIndexId = 1;
    ur.ulcType = VALID_7603;
    ur.underlyingConnectionKind = SERIAL_7603;
    ur.uconnNameBinding = _SIMPLE_CONN_VERTEX_NAME_BINDING;
    ur.uconnEndpointProtocol.vertex = ETHERNET_CSMACD;
    ur.uconnEndpointName = text("other");
    ur.uconnSimpleConnId = 1;
    ur.ulcLabel = text("trunk");
    ur.ulcIcon = text("1.3.6.7");
    rows.push_back(ulc);
    Entry ula;
    ula.setTableId(ulArcTableId);
    ula.setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
    ula.setNotifId(gtmCreate);
    ula.setValidAttributes(0x1F | 0x20 | 0x39C0 | 0x200 | 0x400 | 0x600000);
    ulArcEntryType& ar = ula.getRow().ulArcEntry;
    ar.ulaAendpointProtocol.vertex = ETHERNET_CSMACD;
    ar.ulaZendpointProtocol.vertex = ETHERNET_CSMACD;
    ar.ulaAendpointName = text("kept");
    ar.ulaZendpointName = text("other");
    ar.ulaArcIndexId = 1;
    ar.ulaIndexId = 1;
    ar.uconnNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
    ar.uconnAendpointProtocol.vertex = ETHERNET_CSMACD;
    ar.uconnZendpointProtocol.vertex = ETHERNET_CSMACD;
    ar.uconnAendpointName = text("other");
    ar.uconnZendpointName = text("kept");
    ar.uconnArcIndexId = 1;
    ar.ulaType = VALID_7603;
    ar.underlyingArcKind = SERIAL_7603;
    ar.ulaLabel = text("leg");
    ar.ulaIcon = text("1.3.6.8");
    rows.push_back(ula);
    Entry ma;
    ma.setTableId(maGraphTableId);
    ma.setNotifId(gtmCreate);
    ma.setValidAttributes(0x3 | 0x4 | 0x8 | 0x3F0 | 0xC00);
    maGraphEntryType& mr = ma.getRow().maGraphEntry;
    mr.maGraphProtocol = text("1.3.6.1.4.1.99.13.1");
    mr.maGraphName = text("net");
    mr.maIndexId = 1;
    mr.maType = VALID_7603;
    mr.maNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
    mr.maAendpointProtocol.vertex = ETHERNET_CSMACD;
    mr.maZendpointProtocol.vertex = ETHERNET_CSMACD;
    mr.maAendpointName = text("kept");
    mr.maZendpointName = text("other");
    mr.maArcIndexId = 1;
    mr.maLabel = text("uplink");
    mr.maIcon = text("1.3.6.9");
    rows.push_back(ma);
    Entry aa;
    aa.setTableId(aaGraphTableId);
    aa.setNotifId(gtmCreate);
    aa.setValidAttributes(0x3 | 0x4 | 0x8 | 0x3F0);
    aaGraphEntryType& xr = aa.getRow().aaGraphEntry;
    xr.aaGraphProtocol = text("1.3.6.1.4.1.99.13.1");
    xr.aaGraphName = text("net");
    xr.aaIndexId = 1;
    xr.aaType = VALID_7603;
    xr.aaNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
    xr.aaAendpointProtocol.vertex = ETHERNET_CSMACD;
    xr.aaZendpointProtocol.vertex = ETHERNET_CSMACD;
    xr.aaAendpointName = text("other");
    xr.aaZendpointName = text("kept");
    xr.aaArcIndexId = 1;
    rows.push_back(aa);
    return rows;
}

// How many rows each table of rowOfEveryTable answers to a query of all.
std::vector<int> rowCounts(TopoTables& t) {
    std::vector<int> counts;
    for (tableIds table : {vertexTableId, graphTableId, simpleConnTableId, arcTableId, membersTableId,
                           addGraphTableId, addMembersTableId, sapTableId, ulConnectionTableId, ulArcTableId,
                           maGraphTableId, aaGraphTableId}) {
        Entry q;
        q.setTableId(table);
        q.setNameBinding(table == arcTableId || table == ulArcTableId                 ? _ARC_VERTEX_VERTEX_NAME_BINDING
                         : table == simpleConnTableId || table == ulConnectionTableId ? _SIMPLE_CONN_VERTEX_NAME_BINDING
                                                                                      : _VERTEX_NAME_BINDING);
        EntryLst result;
        EXPECT_EQ(0, t.queryEntry(q, result, gtmQueryTable)) << table;
        counts.push_back(result.length());
    }
    return counts;
}

TEST_F(Dadi, ARowOfEveryTableSurvivesARestart) {
    std::vector<int> before;
    {
        auto s = session();
        for (Entry& e : rowOfEveryTable()) ASSERT_EQ(0, s->send7603Trap(e)) << e.getTableId();
        TopoTables t(s.get());
        before = rowCounts(t);
    }
    EXPECT_EQ((std::vector<int>{2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}), before);
    restart();
    auto s = session();
    TopoTables t(s.get());
    EXPECT_EQ(before, rowCounts(t));
    EXPECT_EQ((std::vector<std::string>{"kept"}), names(t, vertex("kept", gtmGet)));
    Entry q;
    q.setTableId(addMembersTableId);
    EntryLst placed;
    ASSERT_EQ(0, t.queryEntry(q, placed, gtmQueryTable));
    ASSERT_EQ(1, placed.length());
    placed.reset();
    EXPECT_EQ(30, placed()->getRow().addMembersEntry.xCoordinate);
    // The component rows still name what they named.
    Entry uq;
    uq.setTableId(ulConnectionTableId);
    uq.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    EntryLst under;
    ASSERT_EQ(0, t.queryEntry(uq, under, gtmQueryTable));
    ASSERT_EQ(1, under.length());
    under.reset();
    Entry* u = under();
    EXPECT_EQ(1, u->getRow().ulConnectionEntry.uconnSimpleConnId);
    ASSERT_NE(nullptr, u->getRow().ulConnectionEntry.uconnEndpointName);
    EXPECT_EQ("other", std::string(u->getRow().ulConnectionEntry.uconnEndpointName->getStrPtr(),
                                   u->getRow().ulConnectionEntry.uconnEndpointName->getLen()));
    // A row the connection lacks, asked by its index, answers nothing.
    uq.setValidAttributes(0xF);
    uq.getRow().ulConnectionEntry.ulcEndpointProtocol.vertex = ETHERNET_CSMACD;
    uq.getRow().ulConnectionEntry.ulcEndpointName = text("kept");
    uq.getRow().ulConnectionEntry.ulcEndpointId = 4;
    uq.getRow().ulConnectionEntry.ulcIndexId = 9;
    EntryLst none;
    EXPECT_EQ(0, t.queryEntry(uq, none, gtmQueryTable));
    EXPECT_EQ(0, none.length());
    uq.getRow().ulConnectionEntry.ulcIndexId = 1;
    EntryLst one;
    EXPECT_EQ(0, t.queryEntry(uq, one, gtmQueryTable));
    EXPECT_EQ(1, one.length());
}

// A member of the database's group plants a link where dadi keeps or makes
// its data storage (the directory, or the journal in it): dadi refuses to
// start on it, and the target keeps its bytes.
TEST_F(Dadi, LinksAMemberPlantedAtTheDataStorageAreNeverFollowed) {
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    pid_ = -1;
    const unsigned kGroup = 4242;
    const std::string dir = "/usr/QZ/databases/default";
    ASSERT_EQ(0, chown("/usr/QZ/databases", 0, kGroup));
    ASSERT_EQ(0, chown(dir.c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(dir.c_str(), 02770));
    ASSERT_EQ(0, chown((dir + "/gtmdb").c_str(), 0, kGroup));
    for (const char* place : {"gtmdb/gtmdb.data.journal", "gtmdb"}) {
        SCOPED_TRACE(place);
        const std::string at = dir + "/" + place;
        if (std::string(place) == "gtmdb") {
            for (const char* f : {"/gtmdb/gtmdb.data", "/gtmdb/gtmdb.data.journal"}) unlink((dir + f).c_str());
            ASSERT_EQ(0, rmdir(at.c_str()));
        } else {
            unlink(at.c_str());
        }
        qztest::writeFile("/tmp/victim", "precious\n", 0600);
        ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] { return symlink("/tmp/victim", at.c_str()); }));
        pid_t pid = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(pid, 0);
        int st = qztest::waitExit(pid, 20000);
        if (st == -1) qztest::stopProgram(pid);
        EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) != 0) << "dadi served on the link";
        EXPECT_EQ("precious\n", qztest::readFile("/tmp/victim"));
        unlink(at.c_str());
    }
    start();
}

// -b takes the notification cap, -o the model's objects traps may add to
// and -r an agent's adding traps a second, each 1 to 10,000,000; anything
// else is the usage, before dadi takes its sockets or files.
TEST_F(Dadi, TheNumberOptionsTakeOneToTenMillion) {
    const std::vector<std::vector<std::string>> refused = {
        {"-b"}, {"-b", "0"}, {"-b", "10000001"}, {"-b", "-5"}, {"-b", "12x"}, {"-b", ""}, {"-x", "5"}, {"5"},
        {"-o"}, {"-o", "0"}, {"-o", "-1"}, {"-r", "10000001"}, {"-r", "1.5"}, {"-b", "5", "-r"}};
    for (const auto& args : refused) {
        std::vector<std::string> argv = {qztest::binPath("dadi")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(1, r.exitCode()) << args.back();
        EXPECT_NE(std::string::npos, r.err.find("usage: dadi [-b size] [-o objects] [-r rate]")) << args.back();
    }
    // The running dadi was not disturbed; the bounds themselves start one.
    EXPECT_EQ(-1, qztest::waitExit(pid_, 0));
    for (const char* size : {"1", "10000000"}) {
        ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
        pid_ = qztest::startProgram({qztest::binPath("dadi"), "-b", size});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << size;
        auto s = session();
        TopoTables t(s.get());
        EXPECT_TRUE(names(t, vertex("none", gtmGet)).empty()) << size;
    }
}

// The gtm messages and trace are dadi's own files, 0640 and never opened
// through a link; the trace is switched by SIGUSR1 and SIGUSR2.
TEST_F(Dadi, GtmFilesAreItsOwnAndTheTraceFollowsTheSignals) {
    const char* const trace = "/usr/QZ/log/gtm.trace";
    for (const char* f : {"/usr/QZ/log/gtm.log", trace}) {
        struct stat st;
        ASSERT_EQ(0, lstat(f, &st)) << f;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
        EXPECT_EQ(0640u, st.st_mode & 07777) << f;
    }
    auto s = session();
    TopoTables t(s.get());
    auto traced = [&](const std::string& name) {
        Entry v = vertex(name, gtmCreate);
        EXPECT_EQ(0, s->send7603Trap(v));
        // Answered after the update: its line, if any, is written.
        EXPECT_EQ((std::vector<std::string>{name}), names(t, vertex(name, gtmGet)));
        std::string text = qztest::readFile(trace);
        size_t n = 0;
        for (size_t at = 0; (at = text.find("gtmCreate entry received", at)) != std::string::npos; at++) n++;
        return n;
    };
    EXPECT_EQ(0u, traced("quiet"));
    ASSERT_EQ(0, kill(pid_, SIGUSR1));
    EXPECT_TRUE(qztest::eventually([&] { return traced("loud") > 0; }, 5000));
    size_t on = traced("louder");
    EXPECT_GT(on, 0u);
    ASSERT_EQ(0, kill(pid_, SIGUSR2));
    size_t last = on;
    // Once the switch is off, the count stops growing.
    EXPECT_TRUE(qztest::eventually(
        [&] {
            size_t now = traced("hushed" + std::to_string(last));
            bool still = now == last;
            last = now;
            return still;
        },
        5000));

    // A link planted at either file: dadi refuses to start, the target
    // keeps its bytes.
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    pid_ = -1;
    for (const char* f : {"/usr/QZ/log/gtm.log", trace}) {
        SCOPED_TRACE(f);
        qztest::writeFile("/tmp/victim", "precious\n", 0600);
        unlink(f);
        ASSERT_EQ(0, symlink("/tmp/victim", f));
        pid_t pid = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(pid, 0);
        int st = qztest::waitExit(pid, 20000);
        if (st == -1) qztest::stopProgram(pid);
        EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) != 0) << "dadi served on the link";
        EXPECT_EQ("precious\n", qztest::readFile("/tmp/victim"));
        unlink(f);
    }
    start();
}

// The tables file of an older dadi becomes the model once, when there is
// no saved model: the objects before the rows that name them (a member row
// stored first would otherwise make the graph, and the graph's own row
// could no longer set its type), and the old file is never written.
TEST_F(Dadi, AnOldTablesFileIsReadOnceAndLeftAsItWas) {
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    pid_ = -1;
    const std::string db = "/usr/QZ/databases/default";
    ASSERT_EQ(0, system(("rm -rf " + db + "/gtmdb").c_str()));
    const std::string old = db + "/gtm_tables.sqlite";
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(old.c_str(), &h));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(h,
                                          "CREATE TABLE gtm_rows (tbl INTEGER NOT NULL, idx BLOB NOT NULL,"
                                          " body BLOB NOT NULL, PRIMARY KEY (tbl, idx));",
                                          nullptr, nullptr, nullptr));
        Entry box = graph("rack", gtmCreate);
        box.setValidAttributes(0x3 | 0x4);
        box.getRow().graphEntry.type = BOX_7603;
        Entry label = vertex("host", gtmCreate);
        label.setValidAttributes(0x3 | 0x8);
        label.getRow().vertexEntry.label = new OctetString("Host");
        // The member first, as the file may hold it; the rack in itself, as
        // an older dadi took it.
        std::vector<Entry> rows = {member("rack", "host", gtmCreate), box, label, graphMember("rack", "rack", 2)};
        int key = 0;
        for (Entry& e : rows) {
            std::vector<char> body;
            ASSERT_TRUE(encodeEntryBytes(e, body));
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(h, "INSERT INTO gtm_rows VALUES (?, ?, ?)", -1, &st, nullptr));
            sqlite3_bind_int(st, 1, e.getTableId());
            sqlite3_bind_int(st, 2, key++);
            sqlite3_bind_blob(st, 3, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
    }
    const std::string before = qztest::readFile(old);
    start();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        auto s = session();
        TopoTables t(s.get());
        EntryLst r;
        Entry q = graph("rack", gtmGet);
        ASSERT_EQ(0, t.queryEntry(q, r, gtmQueryTable));
        ASSERT_EQ(1, r.length());
        r.reset();
        Entry* g = r();
        EXPECT_TRUE(g->getValidAttributes() & 0x4);
        EXPECT_EQ(BOX_7603, g->getRow().graphEntry.type);
        EXPECT_EQ((std::vector<std::string>{"rack"}), names(t, vertex("host", gtmGetMemberOf)));
        EXPECT_EQ((std::vector<std::string>{"host"}), memberNames("rack"));
    };
    check("read in");
    EXPECT_EQ(before, qztest::readFile(old));
    struct stat st;
    EXPECT_EQ(0, stat((db + "/gtmdb/gtmdb.data").c_str(), &st)) << "saved at once";
    EXPECT_GT(st.st_size, 0);

    // A row added to the old file later is not read: the saved model is.
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(old.c_str(), &h));
        Entry late = vertex("late", gtmCreate);
        std::vector<char> body;
        ASSERT_TRUE(encodeEntryBytes(late, body));
        sqlite3_stmt* ins = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(h, "INSERT INTO gtm_rows VALUES (2, 'late', ?)", -1, &ins, nullptr));
        sqlite3_bind_blob(ins, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(ins));
        sqlite3_finalize(ins);
        sqlite3_close(h);
    }
    restart();
    check("restarted");
    auto s = session();
    TopoTables t(s.get());
    EXPECT_TRUE(names(t, vertex("late", gtmGet)).empty());
}

// A raw session: the two opening words, then whatever the test sends.
struct RawSession {
    RawSession() {
        for (int i = 0; i < 2; i++) {
            fd[i] = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strcpy(a.sun_path, kSocket);
            EXPECT_EQ(0, connect(fd[i], reinterpret_cast<sockaddr*>(&a), sizeof a));
            uint32_t w = htonl(i == 0 ? 0x10000000u : (0x20000000u | id));
            EXPECT_EQ(4, write(fd[i], &w, 4));
            uint32_t r = 0;
            EXPECT_EQ(4, read(fd[i], &r, 4));
            id = ntohl(r) & 0xFFFFFu;
        }
    }
    ~RawSession() {
        close(fd[0]);
        close(fd[1]);
    }
    // True when the daemon has closed the notification line.
    bool closed() {
        char b[256];
        for (;;) {
            ssize_t r = recv(fd[1], b, sizeof b, 0);
            if (r == 0) return true;
            if (r < 0) return false;
        }
    }
    int fd[2];
    uint32_t id = 0;
};

std::vector<char> packetOf(std::vector<uint32_t> words) {
    std::vector<char> p(PDU_PACKET_SIZE, 0);
    for (size_t i = 0; i < words.size(); i++) {
        uint32_t n = htonl(words[i]);
        std::memcpy(p.data() + 4 * i, &n, 4);
    }
    return p;
}

TEST_F(Dadi, HostileBytesCloseOnlyTheirSession) {
    auto good = session();
    TopoTables t(good.get());
    Entry v = vertex("survivor", gtmCreate);
    ASSERT_EQ(0, good->send7603Trap(v));

    std::vector<char> flood;
    for (uint32_t no = 0; no < 40; no++) {
        std::vector<char> p = packetOf({0x800000FCu | (no << 20)});
        flood.insert(flood.end(), p.begin(), p.end());
    }
    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"packet size above 252", packetOf({0x000000FDu})},
        {"message above 10000 bytes", flood},
        {"unknown packet kind", packetOf({0x60000004u})},
        {"buffer header below 12", packetOf({0x10, 0, 4, 2, 8})},
        {"wrong discriminant", packetOf({0x34, 0, 1, 2, 48, 1, 1, 0, 0, 7, 5, 0, 1, 0x78000000u})},
        {"error packet with a wild code", packetOf({0x50000004u, 0x9FFFFFFFu})},
    };
    for (const Case& c : cases) {
        RawSession raw;
        ASSERT_NE(0u, raw.id) << c.what;
        ASSERT_EQ(static_cast<ssize_t>(c.bytes.size()), write(raw.fd[1], c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(raw.closed()) << c.what;
    }
    EXPECT_EQ((std::vector<std::string>{"survivor"}), names(t, vertex("survivor", gtmGet)));
    EXPECT_EQ(0, qztest::waitExit(pid_, 0) == -1 ? 0 : 1);
}

TEST_F(Dadi, NotificationLineMustNameAnOpenSession) {
    RawSession first;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, kSocket);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    // The session already has its notification line: the line is refused
    // by closing it.
    uint32_t w = htonl(0x20000000u | first.id), r = 0;
    ASSERT_EQ(4, write(fd, &w, 4));
    EXPECT_EQ(0, read(fd, &r, 4));
    close(fd);
}

// A member that opens line after line with a first word dadi refuses, of
// every kind, costs gtm's files one line and then a count a minute, so no
// flood of any rate wraps them over what root's daemons said before it.
TEST_F(Dadi, AMembersRefusedOpeningsCostTheGtmFilesALineAndACount) {
    constexpr unsigned kQz = 4711;
    ASSERT_TRUE(qztest::overlayGroup("qz", kQz, "nobody"));
    restart();
    const char* const log = "/usr/QZ/log/gtm.log";
    const char* const trace = "/usr/QZ/log/gtm.trace";
    auto connectTo = [] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, kSocket);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    };
    auto word = [](uint32_t w) {
        const uint32_t n = htonl(w);
        return std::string(reinterpret_cast<const char*>(&n), 4);
    };
    // Root's lines come first: dadi's own, and one of root's refusals.
    ASSERT_EQ(0, qztest::floodConnections(connectTo, word(0x30000000u), 1, true));
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(log).find("recvPktHandler") != std::string::npos; },
                                   5000));
    const std::string rootLine = qztest::readFile(log);
    ASSERT_EQ('\n', rootLine.back());

    // The kinds no application sends first, an opening that names an id
    // it may not, a notification line of id 0 and one of no session.
    const std::vector<uint32_t> refused = {0x30000000u, 0x40000000u, 0x50000000u, 0x60000000u,
                                           0x70000000u, 0x10000007u, 0x20000000u, 0x20000063u};
    constexpr int kEach = 600;
    const auto before = qztest::fileSizes("/usr/QZ/log");
    const int failed = qztest::asMemberOf(kQz, [&] {
        for (int round = 0; round < 4; ++round)
            for (uint32_t w : refused)
                if (qztest::floodConnections(connectTo, word(w), kEach / 4, true) != 0) return 1;
        return 0;
    });
    ASSERT_EQ(0, failed) << qztest::readFile("/usr/QZ/log/dadi.log").substr(0, 4000);
    const auto after = qztest::fileSizes("/usr/QZ/log");
    std::string which;
    // One line of the member's in each file its refusals reach: a line a
    // connection, or a burst of each kind, is megabytes an hour.
    EXPECT_LE(qztest::bytesAdded(before, after, &which), 1024) << which;
    for (const char* f : {log, trace}) EXPECT_LE(after.at(f) - before.at(f), 200) << qztest::readFile(f).substr(0, 4000);
    EXPECT_EQ(0u, qztest::readFile(log).find(rootLine));
    // What was left out is counted, said at the end when the minute has not.
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    pid_ = -1;
    const std::string text = qztest::readFile(log);
    EXPECT_EQ(0u, text.find(rootLine));
    EXPECT_NE(std::string::npos,
              text.find(std::to_string(refused.size() * kEach - 1) + " more sessions of uid 65534 refused in 60 s"))
        << text;
    start();
}

}  // namespace
