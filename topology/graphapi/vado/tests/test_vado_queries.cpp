// Every kind of question a program asks dadi, against the real daemon: for
// each table the rows of an object's lists named by number or by what they
// refer to, the graphs a map shows at its root, what holds an object (as
// graph rows, or as the member rows that name it), and whether it may go.
// The model is made as programs make it, through the graph API and, for
// the rows it has no call for, through the application session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtmtestentries.h"
#include "qztest.h"
#include "qzwdb.h"
#include "vadoint.h"
#include "zrotsession.h"

namespace {

// dadi's local socket. SetUp waits for it to appear before opening either session.
const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
char kNet[] = "1.3.6.1.4.1.99.13.2";  // "IP Network"

// Turns a plain protocol number into the vadoProtocolType that the graph API's arc calls take for
// an end point. The rows built by hand set the vertex member of their protocol field themselves.
vadoProtocolType V(int p) { return vadoVertexProt(p); }

// The bytes are copied by length, so no terminator is relied on. A null pointer and an empty
// string both give "", which lets describe() print a row whose optional names were never filled
// in.
std::string text(const OctetString* s) {
    return s != nullptr && s->getLen() ? std::string(s->getStrPtr(), s->getLen()) : "";
}

// One answer row as the case tables write it: its table, then what names it.
std::string describe(Entry& e) {
    // getRow() gives one rowType that can be read as any table's row, so the table id has to
    // choose which entry is looked at.
    rowType& r = e.getRow();
    // Tested ahead of the table id, because the answer to a gtmGetDeleteable question is a number
    // in the application variable id and not a row to print. The cases expect "deleteable 0" for a
    // held object and "deleteable 1" for a free one.
    if (e.getNotifId() == gtmGetDeleteable)
        return "deleteable " + std::to_string(static_cast<int32_t>(e.getApplVarId()));
    switch (e.getTableId()) {
        case vertexTableId: return "vertex " + text(r.vertexEntry.vertexName);
        case graphTableId: return "graph " + text(r.graphEntry.graphName);
        case membersTableId:
            return "member " + text(r.membersEntry.memberName) + "/" + text(r.membersEntry.memberComponentName);
        case simpleConnTableId:
            return "connection " + text(r.simpleConnectionEntry.localEndpointName) + "/" +
                   std::to_string(r.simpleConnectionEntry.simpleConnIndexId);
        // The underlying connection's own number is not printed. buildModel gives number i the
        // connection h1/i to run over, so number 2 still shows, as "under r1/1 over h1/2".
        case ulConnectionTableId:
            return "under " + text(r.ulConnectionEntry.ulcEndpointName) + "/" +
                   std::to_string(r.ulConnectionEntry.ulcEndpointId) + " over " +
                   text(r.ulConnectionEntry.uconnEndpointName) + "/" +
                   std::to_string(r.ulConnectionEntry.uconnSimpleConnId);
        case arcTableId:
            return "arc " + text(r.arcEntry.aEndpointName) + "-" + text(r.arcEntry.zEndpointName) + "/" +
                   std::to_string(r.arcEntry.arcIndexId);
        // This prints the arc underneath and not the arc above it or the row's own number. The
        // model sets both numbers to i, so row 2 reads "under arc r1-h1/2".
        case ulArcTableId:
            return "under arc " + text(r.ulArcEntry.uconnAendpointName) + "-" + text(r.ulArcEntry.uconnZendpointName) +
                   "/" + std::to_string(r.ulArcEntry.uconnArcIndexId);
        case maGraphTableId:
            return "member arc " + text(r.maGraphEntry.maGraphName) + " " + text(r.maGraphEntry.maAendpointName) + "-" +
                   text(r.maGraphEntry.maZendpointName) + "/" + std::to_string(r.maGraphEntry.maArcIndexId);
        // Both numbers are printed, first the row's place in the graph's list and then the index
        // of the arc it draws, as in "attached arc campus 1 r1-h1/11".
        case aaGraphTableId:
            return "attached arc " + text(r.aaGraphEntry.aaGraphName) + " " + std::to_string(r.aaGraphEntry.aaIndexId) +
                   " " + text(r.aaGraphEntry.aaAendpointName) + "-" + text(r.aaGraphEntry.aaZendpointName) + "/" +
                   std::to_string(r.aaGraphEntry.aaArcIndexId);
        case addGraphTableId:
            return "graph info " + text(r.addGraphEntry.addGraphName) + " " + text(r.addGraphEntry.rootGraphLabel);
        case addMembersTableId:
            return "member info " + text(r.addMembersEntry.aMemberName) + "/" +
                   text(r.addMembersEntry.aMemberComponentName);
        case sapTableId: return "sap " + text(r.sapEntry.sapVertexName) + " " + text(r.sapEntry.sapAddress);
        // A row of an unexpected table still yields a string, so a wrong answer shows up as a
        // readable mismatch in the comparison.
        default: return "table " + std::to_string(e.getTableId());
    }
}

// Makes a new OctetString on each call, so no two slots filled by these helpers are handed the
// same pointer.
OctetString* str(const char* s) { return new OctetString(s); }

// The common frame of a question: the table says which row type is meant, the notification says
// what is asked about it, and the bitmap says which slots of the row are filled. A caller must set
// exactly the slots it flags, since the bitmap is what tells a given value from one left out.
Entry query(tableIds table, gtmNotification notif, attributeBitmap valid, nameBinding7603Type binding) {
    Entry q;
    q.setTableId(table);
    q.setNotifId(notif);
    q.setValidAttributes(valid);
    q.setNameBinding(binding);
    return q;
}

// The mask 0x3 flags the two slots that name a vertex, its protocol and its name. The same row
// serves several questions, so the notification alone decides whether the vertex, its holders or
// its deleteability is asked for.
Entry vertexQuery(const char* name, gtmNotification notif) {
    Entry q = query(vertexTableId, notif, 0x3, _VERTEX_NAME_BINDING);
    q.getRow().vertexEntry.vertexProtocol = ETHERNET_CSMACD;
    q.getRow().vertexEntry.vertexName = str(name);
    return q;
}

// As for a vertex, 0x3 flags protocol and name, but a graph's protocol is an object identifier
// string where a vertex's is a number.
Entry graphQuery(const char* name, gtmNotification notif) {
    Entry q = query(graphTableId, notif, 0x3, _GRAPH_NAME_BINDING);
    q.getRow().graphEntry.graphProtocol = str(kNet);
    q.getRow().graphEntry.graphName = str(name);
    return q;
}

// The rows of one of a graph's lists (members, member arcs, attached arcs,
// additional graph or member rows: their first two slots name the graph).
Entry graphListQuery(tableIds table, const char* graph, attributeBitmap more) {
    // The bits in more are added to the two that name the graph. With 0 the whole list is asked
    // for; any further bit narrows it, and the caller then fills the slots that belong to it.
    Entry q = query(table, gtmGet, 0x3 | more, _GRAPH_NAME_BINDING);
    q.getRow().slot[0].str = str(kNet);
    q.getRow().slot[1].str = str(graph);
    return q;
}

// One row of such a list, by its number.
Entry graphListRow(tableIds table, const char* graph, long number) {
    // Bit 0x4 goes with slot[2], the third one, which holds the row's number in each list asked
    // this way. For lab and 5 the mask becomes 0x3 | 0x4 = 0x7.
    Entry q = graphListQuery(table, graph, 0x4);
    q.getRow().slot[2].num = number;
    return q;
}

// The member arc of campus that draws r1-h1 of that index, by what it draws.
Entry memberArcQuery(long arcIndex) {
    // 0x3F0 has six bits, one for each of the six fields set below: binding, two protocols, two
    // names and the arc index. The number bit 0x4 stays clear, so the row can be found only by
    // what it draws.
    Entry q = graphListQuery(maGraphTableId, "campus", 0x3F0);
    maGraphEntryType& m = q.getRow().maGraphEntry;
    m.maNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
    m.maAendpointProtocol.vertex = ETHERNET_CSMACD;
    m.maZendpointProtocol.vertex = ETHERNET_CSMACD;
    m.maAendpointName = str("r1");
    m.maZendpointName = str("h1");
    m.maArcIndexId = arcIndex;
    return q;
}

// The index is part of an arc's name: r1-h1/0 is drawn by campus, while r1-h1/1 is drawn by no
// graph although it has the same ends.
Entry arcQuery(const char* a, const char* z, long index, gtmNotification notif) {
    return gtmtest::arc(a, z, index, notif);
}

// The graph API's answer for the graphs that draw r1-h1 of that index.
std::vector<std::string> graphsDrawing(long arcIndex) {
    // Calls of the graph API take the binding constant without the leading underscore; the rows
    // built by hand in these tests take the one with it.
    vadoGraphList* l = vadoGetGraphsWhichArcIsMemberOf(ARC_VERTEX_VERTEX_NAME_BINDING, V(ETHERNET_CSMACD), "r1",
                                                       V(ETHERNET_CSMACD), "h1", static_cast<int>(arcIndex));
    // A null list is a failed question and becomes one "failed" row with the error number. A list
    // whose count is 0 gives an empty answer instead, so the case for an arc that no graph draws
    // cannot pass on an error.
    if (l == nullptr) return {"failed " + std::to_string(vadoErrno)};
    std::vector<std::string> out;
    // Each name is copied into its own string here, before the list that owns it is freed.
    for (int i = 0; i < l->count; i++) out.push_back(std::string("graph ") + l->graph[i].graphAttr.graphName);
    vadoFreeGraphList(l);
    return out;
}

// Each test gets its own dadi and two ways in: the graph API's session opened by vadoInit, and
// session_, which sends rows directly. Questions made as Entry rows go through tables_, which
// works on session_, so they keep working when a test closes the graph API's session.
class VadoQueries : public ::testing::Test {
protected:
    // The order matters: the protocol mapping and the database directory are in place before dadi
    // starts, dadi's socket exists before anything connects, and the session exists before the
    // TopoTables built on it.
    void SetUp() override {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        // Starting the process does not mean that it listens yet. If the socket never appears, the
        // daemon's log is printed with the failure.
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        ASSERT_EQ(0u, vadoInit(nullptr, 0, 1)) << vadoGetErrorMsg(vadoErrno);
        session_.reset(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        // A constructor has no return code, so the session's outcome is read from GtmGetError()
        // straight after it.
        ASSERT_EQ(0, GtmGetError());
        // TopoTables is given the bare pointer and session_ keeps the ownership, so tables_ must
        // never outlive it.
        tables_.reset(new TopoTables(session_.get()));
    }
    // Taken down in reverse: the tables before the session they point to, and dadi last, so that
    // both sessions end while it still runs. GoogleTest calls this after a failed SetUp as well,
    // when some of the pointers may still be empty and pid_ may still be -1.
    void TearDown() override {
        tables_.reset();
        session_.reset();
        vadoDone();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }

    // world holds campus, campus holds the router r1 and the host h1 and
    // draws the arc r1-h1/0; world holds r1 too, and lab holds r1 and h1
    // as its members 4 and 5. r1 has two SAPs, the arc two underlying arcs
    // (numbered 1 and 2), campus two attached arcs; r1's connection 1 runs
    // over h1's connections 1 and 2; lone is in no graph.
    void buildModel() {
        // Built from the outside in: the root graph, the graph inside it, the vertices, and then
        // the arc between them, so that each call finds what it refers to. The outcome of these
        // creating calls is read from vadoErrno.
        vadoCreateRootGraph(kNet, "world", STAR_LAYOUT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0u, vadoErrno);
        vadoCreateGraphInGraph(kNet, "world", kNet, "campus", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0u, vadoErrno);
        for (const char* v : {"r1", "h1"}) {
            vadoCreateVertexInGraph(kNet, "campus", ETHERNET_CSMACD, v, nullptr, v, nullptr, STATUS_NORMAL);
            ASSERT_EQ(0u, vadoErrno) << v;
        }
        // The second graph for r1. With lab below it is held by three, which gives the member
        // questions an answer of more than one row.
        vadoCreateVertexInGraph(kNet, "world", ETHERNET_CSMACD, "r1", nullptr, "r1", nullptr, STATUS_NORMAL);
        ASSERT_EQ(0u, vadoErrno);
        vadoCreateArcInGraph(kNet, "campus", ARC_VERTEX_VERTEX_NAME_BINDING, V(ETHERNET_CSMACD), "r1",
                             V(ETHERNET_CSMACD), "h1", 0, nullptr, "uplink", nullptr, STATUS_NORMAL);
        ASSERT_EQ(0u, vadoErrno);
        for (const char* address : {"10.0.0.1", "10.0.0.2"})
            ASSERT_EQ(0u, vadoCreateUsingSap(ETHERNET_CSMACD, "r1", IP, address)) << address << " " << vadoErrno;
        vadoPositionType at = {10, 20, 1, 2};
        // A new position travels in the member's additional information, the row that the
        // addMembersTableId case asks for by naming h1.
        ASSERT_EQ(0u, vadoChangeVertexPositionInGraph(kNet, "campus", ETHERNET_CSMACD, "h1", at)) << vadoErrno;
        // The label is kept in the root graph's additional row and not in its member or graph row.
        // That row later reads "graph info world World".
        ASSERT_EQ(0u, vadoChangeRootGraphLabel(kNet, "world", "World")) << vadoErrno;
        // Attached arcs, underlying connections and a vertex outside every
        // graph have no call of their own.
        Entry lone = gtmtest::vertex("lone");
        // The 0 here tells that the trap was sent, not that dadi has applied it, which is why the
        // method ends by polling.
        ASSERT_EQ(0, session_->send7603Trap(lone));
        // The graph API leaves a member's number out; an application's
        // rows may carry it.
        for (Entry m : {gtmtest::member(kNet, "lab", "r1", 4), gtmtest::member(kNet, "lab", "h1", 5)})
            ASSERT_EQ(0, session_->send7603Trap(m));
        // Each pass sends three rows, an attached arc, an underlying connection and an underlying
        // arc, all numbered i, so that every one of these lists holds a first and a second row to
        // choose between.
        for (long i : {1, 2}) {
            // 0x3FF flags ten slots, and the ten assignments that follow fill them.
            Entry aa = query(aaGraphTableId, gtmCreate, 0x3FF, _GRAPH_NAME_BINDING);
            aaGraphEntryType& r = aa.getRow().aaGraphEntry;
            r.aaGraphProtocol = str(kNet);
            r.aaGraphName = str("campus");
            r.aaIndexId = i;
            r.aaType = 1;
            r.aaNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
            r.aaAendpointProtocol.vertex = ETHERNET_CSMACD;
            r.aaZendpointProtocol.vertex = ETHERNET_CSMACD;
            r.aaAendpointName = str("r1");
            r.aaZendpointName = str("h1");
            // The arc index is kept apart from the row number: rows 1 and 2 draw arcs 11 and 12. A
            // question by number that matched the arc index instead would find nothing.
            r.aaArcIndexId = 10 + i;
            ASSERT_EQ(0, session_->send7603Trap(aa));
            // The low four bits, 0xF, cover the end point, its connection and the row's number,
            // the same four that the question for one underlying connection flags. The bits above
            // them belong to the connection underneath.
            Entry ulc = query(ulConnectionTableId, gtmCreate, 0xF | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200,
                              _SIMPLE_CONN_VERTEX_NAME_BINDING);
            ulConnectionEntryType& u = ulc.getRow().ulConnectionEntry;
            u.ulcEndpointProtocol.vertex = ETHERNET_CSMACD;
            u.ulcEndpointName = str("r1");
            // Both rows hang on connection 1 of r1; they differ in their own number and in the
            // connection of h1 they run over.
            u.ulcEndpointId = 1;
            u.ulcIndexId = i;
            u.uconnNameBinding = _SIMPLE_CONN_VERTEX_NAME_BINDING;
            u.uconnEndpointProtocol.vertex = ETHERNET_CSMACD;
            u.uconnEndpointName = str("h1");
            u.uconnSimpleConnId = i;
            ASSERT_EQ(0, session_->send7603Trap(ulc));
            // The graph API leaves an underlying arc's number out too.
            Entry ula = query(ulArcTableId, gtmCreate, 0x3F | 0x200 | 0x39C0, _ARC_VERTEX_VERTEX_NAME_BINDING);
            ulArcEntryType& l = ula.getRow().ulArcEntry;
            // The fields up to ulaArcIndexId name the arc above, r1-h1/0, which is the one campus
            // draws. The uconn fields further down name the arc it runs over.
            l.ulaAendpointProtocol.vertex = l.ulaZendpointProtocol.vertex = ETHERNET_CSMACD;
            l.ulaAendpointName = str("r1");
            l.ulaZendpointName = str("h1");
            l.ulaArcIndexId = 0;
            l.ulaIndexId = i;
            l.ulaType = 1;
            l.uconnNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
            l.uconnAendpointProtocol.vertex = l.uconnZendpointProtocol.vertex = ETHERNET_CSMACD;
            l.uconnAendpointName = str("r1");
            l.uconnZendpointName = str("h1");
            // Index 1 or 2, so the arcs underneath have the same ends as the upper arc but are
            // different arcs. No graph has a member arc for them.
            l.uconnArcIndexId = i;
            ASSERT_EQ(0, session_->send7603Trap(ula));
        }
        // Applied once the last rows of both sessions are answered.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                // The attached arcs were sent through session_ and the label of world through the
                // graph API, so the two halves watch one session each. Nothing may be asked of the
                // model before both have arrived.
                return ask(graphListQuery(aaGraphTableId, "campus", 0)).size() == 2 &&
                       ask(graphListQuery(addGraphTableId, "world", 0)).size() == 1;
            },
            20000))
            << qztest::readFile("/usr/QZ/log/dadi.log");
    }

    // dadi's answer, each row described, in its order.
    std::vector<std::string> ask(Entry q) {
        // The list is local, so the rows are turned into strings before the method returns and no
        // caller holds an Entry of it.
        EntryLst rows;
        int rc = tables_->queryEntry(q, rows, gtmQueryTable);
        // A refused question becomes a row of its own. It can then never be taken for an empty
        // answer, and the comparison prints the code.
        if (rc != 0) return {"failed " + std::to_string(rc)};
        std::vector<std::string> out;
        // Puts the list's cursor back at the start, since the loop walks it with rows++ until that
        // gives null.
        rows.reset();
        for (Entry* e; (e = rows++) != nullptr;) out.push_back(describe(*e));
        return out;
    }
    // Stays -1 until a daemon has been started, so that TearDown stops only a real process.
    pid_t pid_ = -1;
    // Declared before tables_, so that even without TearDown the members would be destroyed in the
    // right order, tables_ first.
    std::unique_ptr<TopoMgrSessionAppl> session_;
    std::unique_ptr<TopoTables> tables_;
};

// The whole table runs against one model. The cases only ask and never change anything, so their
// order does not matter and a new one can be added anywhere as long as buildModel provides its
// rows.
TEST_F(VadoQueries, EachQueryIsAnsweredAsItsTableSays) {
    buildModel();
    // A failed ASSERT inside buildModel leaves only that method. Without this test the cases would
    // run against half a model and bury the first failure under many others.
    if (HasFatalFailure()) return;
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        // Kept as a function so that the question is put to dadi in the loop at the end, not while
        // the table is being set up.
        std::function<Rows()> answer;
        Rows expected;
    };
    // Used where the case makes no claim about the order of the rows. The cases without it compare
    // in dadi's own order, for example attached arc 1 before attached arc 2.
    auto sorted = [](Rows r) {
        std::sort(r.begin(), r.end());
        return r;
    };
    // Some expected objects have no creating call in buildModel. The graph lab is known only from
    // the two member rows that name it, yet it is expected among the graphs of the root, since no
    // graph holds it.
    const Case cases[] = {
        // Vertex table.
        {"a vertex's own row", [&] { return ask(vertexQuery("r1", gtmGet)); }, {"vertex r1"}},
        {"the graphs that hold a vertex", [&] { return sorted(ask(vertexQuery("r1", gtmGetMemberOf))); },
         {"graph campus", "graph lab", "graph world"}},
        {"the member rows that name a vertex", [&] { return sorted(ask(vertexQuery("r1", gtmSpecialGetMemberOf))); },
         {"member campus/r1", "member lab/r1", "member world/r1"}},
        {"a vertex in a graph may not go", [&] { return ask(vertexQuery("h1", gtmGetDeleteable)); }, {"deleteable 0"}},
        {"a vertex in no graph may go", [&] { return ask(vertexQuery("lone", gtmGetDeleteable)); }, {"deleteable 1"}},
        {"a vertex in no graph is held by none", [&] { return ask(vertexQuery("lone", gtmGetMemberOf)); }, {}},
        // Graph table.
        {"the graphs a map shows: those no graph holds",
         [&] { return sorted(ask(query(graphTableId, gtmGetSynchGraphs, 0, _GRAPH_NAME_BINDING))); },
         {"graph lab", "graph world"}},
        {"a held graph named to be shown is not",
         [&] { return ask(graphQuery("campus", gtmGetSynchGraphs)); }, {}},
        {"a graph's own row", [&] { return ask(graphQuery("campus", gtmGet)); }, {"graph campus"}},
        {"the graphs that hold a graph", [&] { return ask(graphQuery("campus", gtmGetMemberOf)); }, {"graph world"}},
        {"the member rows that name a graph", [&] { return ask(graphQuery("campus", gtmSpecialGetMemberOf)); },
         {"member world/campus"}},
        {"a graph nothing holds is named by no member row",
         [&] { return ask(graphQuery("world", gtmSpecialGetMemberOf)); }, {}},
        {"a graph with members may not go", [&] { return ask(graphQuery("world", gtmGetDeleteable)); },
         {"deleteable 0"}},
        // Simple and underlying connections.
        {"a vertex's connections",
         [&] {
             // No row of this table was sent. Connection 1 of r1 is known from the two underlying
             // connection rows that hang on it, and it must appear once and not twice.
             Entry q = query(simpleConnTableId, gtmGet, 0x3, _SIMPLE_CONN_VERTEX_NAME_BINDING);
             q.getRow().simpleConnectionEntry.localEndpointProtocol.vertex = ETHERNET_CSMACD;
             q.getRow().simpleConnectionEntry.localEndpointName = str("r1");
             return ask(std::move(q));
         },
         {"connection r1/1"}},
        {"a connection's underlying connections",
         [&] {
             // 0x7 names the end point and the connection but leaves the number bit 0x8 clear, so
             // all underlying connections of r1/1 are asked for.
             Entry q = query(ulConnectionTableId, gtmGet, 0x7, _SIMPLE_CONN_VERTEX_NAME_BINDING);
             q.getRow().ulConnectionEntry.ulcEndpointProtocol.vertex = ETHERNET_CSMACD;
             q.getRow().ulConnectionEntry.ulcEndpointName = str("r1");
             q.getRow().ulConnectionEntry.ulcEndpointId = 1;
             return ask(std::move(q));
         },
         {"under r1/1 over h1/1", "under r1/1 over h1/2"}},
        {"one underlying connection by its number",
         [&] {
             // With 0x8 added the mask is 0xF and the number counts as well, so just row 2 is
             // left, the one over h1/2.
             Entry q = query(ulConnectionTableId, gtmGet, 0xF, _SIMPLE_CONN_VERTEX_NAME_BINDING);
             q.getRow().ulConnectionEntry.ulcEndpointProtocol.vertex = ETHERNET_CSMACD;
             q.getRow().ulConnectionEntry.ulcEndpointName = str("r1");
             q.getRow().ulConnectionEntry.ulcEndpointId = 1;
             q.getRow().ulConnectionEntry.ulcIndexId = 2;
             return ask(std::move(q));
         },
         {"under r1/1 over h1/2"}},
        // Arc table and underlying arcs.
        {"an arc's own row", [&] { return ask(arcQuery("r1", "h1", 0, gtmGet)); }, {"arc r1-h1/0"}},
        {"the graphs that draw an arc", [&] { return ask(arcQuery("r1", "h1", 0, gtmGetMemberOf)); },
         {"graph campus"}},
        {"an arc no graph draws is drawn by none", [&] { return ask(arcQuery("r1", "h1", 1, gtmGetMemberOf)); }, {}},
        {"an arc a graph draws may not go", [&] { return ask(arcQuery("r1", "h1", 0, gtmGetDeleteable)); },
         {"deleteable 0"}},
        {"an arc's underlying arcs",
         [&] {
             // The row is filled in as an arc and then given another table id. This works because
             // an underlying arc's row begins with the same fields that name an arc, so the two
             // layouts must keep agreeing there.
             Entry q = arcQuery("r1", "h1", 0, gtmGet);
             q.setTableId(ulArcTableId);
             return ask(std::move(q));
         },
         {"under arc r1-h1/1", "under arc r1-h1/2"}},
        {"one underlying arc by its number",
         [&] {
             Entry q = arcQuery("r1", "h1", 0, gtmGet);
             q.setTableId(ulArcTableId);
             // The mask is set anew because an arc row has no number of this kind: 0x1F covers the
             // five fields that name the arc, and 0x20 adds ulaIndexId.
             q.setValidAttributes(0x1F | 0x20);
             q.getRow().ulArcEntry.ulaIndexId = 2;
             return ask(std::move(q));
         },
         {"under arc r1-h1/2"}},
        // A graph's members.
        {"a graph's members", [&] { return sorted(ask(graphListQuery(membersTableId, "campus", 0))); },
         {"member campus/h1", "member campus/r1"}},
        {"one member by its number", [&] { return ask(graphListRow(membersTableId, "lab", 5)); },
         {"member lab/h1"}},
        {"a member number the graph does not have", [&] { return ask(graphListRow(membersTableId, "lab", 6)); }, {}},
        {"one member by what it is",
         [&] {
             // 0x70 flags binding, protocol and name of the member, with the number bit 0x4 left
             // clear. Members made through the graph API carry no number, so this is the way to
             // single one out in campus.
             Entry q = graphListQuery(membersTableId, "campus", 0x70);
             q.getRow().membersEntry.memberNameBinding = _VERTEX_NAME_BINDING;
             q.getRow().membersEntry.memberComponentProtocol.vertex = ETHERNET_CSMACD;
             q.getRow().membersEntry.memberComponentName = str("h1");
             return ask(std::move(q));
         },
         {"member campus/h1"}},
        {"the number names the member even beside what it is",
         [&] {
             // The two ways of naming a member are made to disagree: number 4 in lab is r1, while
             // the other three fields describe h1, which is number 5. The expected r1 shows that
             // the number decides.
             Entry q = graphListQuery(membersTableId, "lab", 0x4 | 0x70);
             q.getRow().membersEntry.memberIndexId = 4;
             q.getRow().membersEntry.memberNameBinding = _VERTEX_NAME_BINDING;
             q.getRow().membersEntry.memberComponentProtocol.vertex = ETHERNET_CSMACD;
             q.getRow().membersEntry.memberComponentName = str("h1");
             return ask(std::move(q));
         },
         {"member lab/r1"}},
        // Member arcs and attached arcs.
        {"a graph's member arcs", [&] { return ask(graphListQuery(maGraphTableId, "campus", 0)); },
         {"member arc campus r1-h1/0"}},
        {"one member arc by what it draws", [&] { return ask(memberArcQuery(0)); }, {"member arc campus r1-h1/0"}},
        {"a member arc it does not draw", [&] { return ask(memberArcQuery(1)); }, {}},
        {"a graph's attached arcs", [&] { return ask(graphListQuery(aaGraphTableId, "campus", 0)); },
         {"attached arc campus 1 r1-h1/11", "attached arc campus 2 r1-h1/12"}},
        {"one attached arc by its number", [&] { return ask(graphListRow(aaGraphTableId, "campus", 2)); },
         {"attached arc campus 2 r1-h1/12"}},
        // Additional information of graphs and members.
        {"a root graph's additional rows", [&] { return ask(graphListQuery(addGraphTableId, "world", 0)); },
         {"graph info world World"}},
        {"one additional graph row by its number", [&] { return ask(graphListRow(addGraphTableId, "world", 0)); },
         {"graph info world World"}},
        {"an additional graph row it does not have", [&] { return ask(graphListRow(addGraphTableId, "world", 7)); },
         {}},
        {"a member's additional row by what it is",
         [&] {
             // In this table the member is described by 0x700, not by the 0x70 of the members
             // table, so the mask cannot be carried over from one to the other.
             Entry q = graphListQuery(addMembersTableId, "campus", 0x700);
             addMembersEntryType& m = q.getRow().addMembersEntry;
             m.aMemberNameBinding = _VERTEX_NAME_BINDING;
             m.aMemberComponentProtocol.vertex = ETHERNET_CSMACD;
             m.aMemberComponentName = str("h1");
             return ask(std::move(q));
         },
         {"member info campus/h1"}},
        // Service access points.
        {"a vertex's SAPs",
         [&] {
             // The protocol is assigned directly here, because a SAP belongs to a vertex and to
             // nothing else; an end point's protocol has a vertex member to choose.
             Entry q = query(sapTableId, gtmGet, 0x3, _VERTEX_NAME_BINDING);
             q.getRow().sapEntry.sapVertexProtocol = ETHERNET_CSMACD;
             q.getRow().sapEntry.sapVertexName = str("r1");
             return sorted(ask(std::move(q)));
         },
         {"sap r1 10.0.0.1", "sap r1 10.0.0.2"}},
        // The graph API's own call for the graphs that draw an arc.
        {"vadoGetGraphsWhichArcIsMemberOf", [&] { return graphsDrawing(0); }, {"graph campus"}},
        {"vadoGetGraphsWhichArcIsMemberOf of an arc no graph draws", [&] { return graphsDrawing(1); }, {}},
    };
    // EXPECT and not ASSERT, so that one wrong answer does not hide the cases after it. The name
    // tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.answer()) << c.name;
}

// A change of a vertex dadi does not hold is refused: no vertex is made
// of a label alone, and the refusal is in the manager's trace.
TEST_F(VadoQueries, ALabelOfAVertexDadiDoesNotHoldIsRefused) {
    // The call itself succeeds with 0, because it only sends the change. The refusal happens later
    // inside dadi, so the test has to look for it in the trace.
    ASSERT_EQ(0u, vadoChangeVertexLabel(ETHERNET_CSMACD, "ghost", "Ghost"));
    ASSERT_TRUE(qztest::eventually(
        [] {
            // The file is read again on each try, until the manager has written its line or the
            // wait runs out.
            return qztest::readFile("/usr/QZ/log/gtm.trace").find("VertexVariableValueChange:  Index not found") !=
                   std::string::npos;
        },
        20000))
        << qztest::readFile("/usr/QZ/log/gtm.trace");
    // Asked only after the refusal was seen, so an empty answer means that no vertex was made and
    // not that the change was still on its way.
    EXPECT_EQ(std::vector<std::string>{}, ask(vertexQuery("ghost", gtmGet)));
    // A vertex it holds takes the label.
    Entry known = gtmtest::vertex("known");
    ASSERT_EQ(0, session_->send7603Trap(known));
    // The vertex must be in dadi before its label is changed, since the first half of this test
    // shows that a change that comes too early is refused.
    ASSERT_TRUE(qztest::eventually([&] { return ask(vertexQuery("known", gtmGet)).size() == 1; }, 20000));
    ASSERT_EQ(0u, vadoChangeVertexLabel(ETHERNET_CSMACD, "known", "Known"));
    // Asks afresh on each call, so that it can be polled. A failed question or any count of rows
    // but one gives "no row", which never equals the label waited for.
    auto label = [&] {
        Entry q = vertexQuery("known", gtmGet);
        EntryLst rows;
        if (tables_->queryEntry(q, rows, gtmQueryTable) != 0 || rows.length() != 1) return std::string("no row");
        rows.reset();
        // After reset(), rows() gives the list's first entry. The label is copied out before the
        // list goes out of scope.
        return text(rows()->getRow().vertexEntry.label);
    };
    EXPECT_TRUE(qztest::eventually([&] { return label() == "Known"; }, 20000)) << label();
}

// The arc's question is the one call that does not test for the session
// first: without one it fails as a question does.
TEST_F(VadoQueries, WithoutASessionTheArcQuestionFailsAsAQuestion) {
    // Ends the graph API's session alone; dadi and session_ go on. TearDown calls vadoDone() once
    // more afterwards.
    vadoDone();
    EXPECT_EQ(std::vector<std::string>{"failed 23"}, graphsDrawing(0));
    // The same question about a vertex is stopped by the session test in front of it, so a missing
    // session gives 29 here and 23 for the arc.
    EXPECT_EQ(nullptr, vadoGetGraphsWhichVertexIsMemberOf(ETHERNET_CSMACD, "r1"));
    EXPECT_EQ(29u, vadoErrno);
}

}  // namespace
