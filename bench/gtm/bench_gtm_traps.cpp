// The topology manager's traps at scale: creation traps for V vertices,
// V/10 graphs holding them as members (ten each) and V/2 arcs between the
// vertices applied in process with TrapToMethod, then an attribute change
// (a new label) of every vertex;
// then a scoped get of every table that holds them, each row answered by
// its get reply. Traps per second and rows answered per second are set
// beside raw SQLite upserting the same rows (keys indexed) in one
// transaction and selecting them back, each row made into the reply a
// server sends (its texts copied out of the statement), in the same run
// and in turns.
//
// Each trap is built in the timed loop, as SQLite's side binds the names it
// builds there. A member trap carries its label and icon, so that nothing
// is read from the member.
//
// The program re-runs itself inside tools/qz-isolate, like the tests.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "gtmbenchrows.h"
#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmtrapmethod.h"

namespace {

// The names, rows and SQLite calls the storage benchmark uses too.
using namespace gtmbench;

// The totals checked after the gets follow from these counts. kArcs must not exceed kVertices:
// vertex names come from the loop index and the arc index is fixed at 1, so arc kVertices would
// name past the last vertex and wrap nowhere in its A end. With 100000, 10000 and 50000 there are
// ten members to a graph and 260000 rows.
const int kVertices = 100000, kGraphs = 10000, kArcs = 50000;

// Arc i runs from vertex i to the next one, the modulo keeping the last vertex's neighbour in
// range: arcZ(99999) is 0. With 50000 arcs the highest Z end is vertex 50000, so the wrap is not
// reached at these counts.
int arcZ(int i) { return (i + 1) % kVertices; }
// Vertex i is member i / kGraphs of graph i % kGraphs.
int fatherOf(int i) { return i % kGraphs; }
// Together with fatherOf this gives a distinct (graph, index) pair for every vertex, which the
// members' key needs. Vertex 23456 goes to graph 3456 at index 2, and the indexes run from 0 to 9.
int memberIndex(int i) { return i / kGraphs; }


// Code in this unnamed namespace finds this die before one that the using-directive above would
// bring in, so the message carries this program's name. It exits at once without removing the
// SQLite file, which is why runSqlite unlinks the file before opening it.
[[noreturn]] void die(const char* what) {
    fprintf(stderr, "bench_gtm_traps: %s\n", what);
    exit(1);
}

// traps counts 360000 operations a run (creations and label changes), rows the 260000 rows read
// back. Both sides fill it from the same totals, so the figures can be divided by one another.
struct Rates {
    double traps, rows;  // per second
};

// A refused trap ends the program rather than being skipped, since the rate is worked out from the
// planned count and not from a tally of successes.
void apply(Entry& e) {
    if (TrapToMethod(e) != 0) die("a trap was refused");
}

// Expects an empty model at entry and leaves one behind: rows left from elsewhere would be found
// by the scoped gets and break the total checked at the end.
Rates runTraps() {
    Rates r{};
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        e.setTableId(vertexTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x4 | 0x8);
        vertexEntryType& v = e.getRow().vertexEntry;
        v.vertexProtocol = kVertexProtocol;
        v.vertexName = str(vertexName(i));
        v.type = VERTEX_7603;
        v.label = str("v");
        apply(e);
    }
    for (int g = 0; g < kGraphs; ++g) {
        Entry e;
        e.setTableId(graphTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(GRAPH_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x800);
        graphEntryType& row = e.getRow().graphEntry;
        row.graphProtocol = str(kGraphProtocol);
        row.graphName = str(graphName(g));
        row.label = str("g");
        apply(e);
    }
    // Members come after the vertices and graphs, so both the graph and the vertex that a member
    // trap names have been created by then.
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        e.setTableId(membersTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(INVALID_NAME_BINDING);
        e.setValidAttributes(0x1FF);
        membersEntryType& m = e.getRow().membersEntry;
        m.memberProtocol = str(kGraphProtocol);
        m.memberName = str(graphName(fatherOf(i)));
        m.memberIndexId = memberIndex(i);
        m.memberType = 1;
        m.memberNameBinding = VERTEX_NAME_BINDING;
        m.memberComponentProtocol.vertex = kVertexProtocol;
        m.memberComponentName = str(vertexName(i));
        m.memberLabel = str("m");
        m.memberIcon = str("1.3.6.1.4.1.2.9");
        apply(e);
    }
    // Both ends are vertices created in the first loop. The index can stay at 1 because the A end
    // differs from arc to arc.
    for (int i = 0; i < kArcs; ++i) {
        Entry e;
        e.setTableId(arcTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(ARC_VERTEX_VERTEX_NAME_BINDING);
        e.setValidAttributes(0x1F | 0x40);
        arcEntryType& a = e.getRow().arcEntry;
        a.aEndpointProtocol.vertex = kVertexProtocol;
        a.zEndpointProtocol.vertex = kVertexProtocol;
        a.aEndpointName = str(vertexName(i));
        a.zEndpointName = str(vertexName(arcZ(i)));
        a.arcIndexId = 1;
        a.label = str("a");
        apply(e);
    }
    // The change names the same keys as the creation but sets no type and leaves 0x4 out of the
    // mask. It touches existing vertices, so it adds to the trap count and not to the row count.
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        e.setTableId(vertexTableId);
        e.setNotifId(gtmAVC);
        e.setNameBinding(VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x8);
        vertexEntryType& v = e.getRow().vertexEntry;
        v.vertexProtocol = kVertexProtocol;
        v.vertexName = str(vertexName(i));
        v.label = str("changed");
        apply(e);
    }
    // Three passes go over the vertices (creation, membership, label change), hence 3 x 100000 +
    // 10000 + 50000 = 360000 traps.
    r.traps = (3.0 * kVertices + kGraphs + kArcs) / seconds(t0);

    t0 = Clock::now();
    long rows = 0;
    // Pairs each table with the function that builds its replies; the scoped search is the same
    // for all four, and the index it yields is handed to the getter of the same table.
    struct Table {
        tableIds id;
        EntryLst* (*get)(Entry&, Top*);
    } tables[] = {{vertexTableId, GetVertex}, {graphTableId, GetGraph}, {membersTableId, GetMember},
                  {arcTableId, GetArc}};
    for (const Table& t : tables) {
        Entry request;
        request.setTableId(t.id);
        request.setNotifId(gtmGet);
        GetScoped search(&_rootName);
        Entry* index = nullptr;
        Top* instance = nullptr;
        // The search reports its end by a null index, so index must start out null and be tested
        // before each get.
        for (search.first(request, index, instance); index != nullptr; search.next(index, instance)) {
            EntryLst* replies = t.get(*index, instance);
            if (replies == nullptr) die("a row got no reply");
            // One get may answer several rows, as a graph's members come back in one list, so the
            // list's length is added rather than 1.
            rows += replies->length();
            // Cleaning up stays inside the timed loop, as the SQLite side also drops its reply
            // lists while the clock runs.
            CleanEntryLst(replies);
        }
    }
    r.rows = rows / seconds(t0);
    // The label changes add no rows, so 2 x 100000 + 10000 + 50000 = 260000 are due. A lost or
    // doubled row stops the run before its rate is recorded.
    if (rows != 2L * kVertices + kGraphs + kArcs) die("a row was not answered");
    // Emptying the model comes after both rates are taken, so its cost is in neither, and the next
    // round creates its rows afresh.
    _rootName.removeSubtree();
    return r;
}

// The text is fetched before its byte count, because sqlite3_column_text may convert the value and
// the count has to describe the converted form. A NULL column gives a null pointer and a count of
// 0, and so becomes an empty string.
OctetString* columnText(sqlite3_stmt* s, int c) {
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return new OctetString(t != nullptr ? t : "", static_cast<unsigned int>(sqlite3_column_bytes(s, c)));
}

// A row of the anchor's select made into the reply a server sends for it,
// its texts copied out of the statement (which keeps them only to its next
// step), as the model's get makes a reply of each of its rows.
void replyOf(Entry& e, tableIds table, sqlite3_stmt* s) {
    e.setTableId(table);
    e.setNotifId(gtmGet);
    rowType& row = e.getRow();
    // The column numbers in each case follow the order of the columns in that table's select in
    // runSqlite; the two must be changed together. The masks and name bindings are those the
    // creation traps in runTraps carry.
    switch (table) {
    case vertexTableId:
        e.setNameBinding(VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x4 | 0x8);
        row.vertexEntry.vertexProtocol = sqlite3_column_int64(s, 0);
        row.vertexEntry.vertexName = columnText(s, 1);
        row.vertexEntry.type = static_cast<vertex7603Type>(sqlite3_column_int(s, 2));
        row.vertexEntry.label = columnText(s, 3);
        break;
    case graphTableId:
        e.setNameBinding(GRAPH_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x800);
        row.graphEntry.graphProtocol = columnText(s, 0);
        row.graphEntry.graphName = columnText(s, 1);
        row.graphEntry.label = columnText(s, 2);
        break;
    case membersTableId:
        e.setNameBinding(INVALID_NAME_BINDING);
        e.setValidAttributes(0x1FF);
        row.membersEntry.memberProtocol = columnText(s, 0);
        row.membersEntry.memberName = columnText(s, 1);
        row.membersEntry.memberIndexId = sqlite3_column_int(s, 2);
        row.membersEntry.memberType = sqlite3_column_int(s, 3);
        // The kind column holds a plain number: 1, which the member insert writes as a literal,
        // stands for a vertex, and another value is taken as a graph.
        row.membersEntry.memberNameBinding = sqlite3_column_int(s, 4) == 1 ? VERTEX_NAME_BINDING : GRAPH_NAME_BINDING;
        row.membersEntry.memberComponentProtocol.vertex = sqlite3_column_int64(s, 5);
        row.membersEntry.memberComponentName = columnText(s, 6);
        row.membersEntry.memberLabel = columnText(s, 7);
        row.membersEntry.memberIcon = columnText(s, 8);
        break;
    // Arcs are the default case, so a table added to the selects without a case of its own would
    // be read as arc columns.
    default:
        e.setNameBinding(ARC_VERTEX_VERTEX_NAME_BINDING);
        e.setValidAttributes(0x1F | 0x40);
        row.arcEntry.aEndpointProtocol.vertex = sqlite3_column_int64(s, 0);
        row.arcEntry.aEndpointName = columnText(s, 1);
        row.arcEntry.zEndpointProtocol.vertex = sqlite3_column_int64(s, 2);
        row.arcEntry.zEndpointName = columnText(s, 3);
        row.arcEntry.arcIndexId = sqlite3_column_int64(s, 4);
        row.arcEntry.label = columnText(s, 5);
        break;
    }
}

// Mirrors runTraps operation for operation, with the same names, counts and order. The tables and
// the insert statements are made before the clock starts.
Rates runSqlite() {
    Rates r{};
    const char* file = "/tmp/bench_gtm_traps.sqlite";
    unlink(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) die("sqlite open");
    // With synchronous off, SQLite does not wait for the disk at commit, so the timing is of its
    // own work rather than of the drive.
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
             "CREATE TABLE vertices(protocol INTEGER, name TEXT, type INTEGER, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE graphs(protocol TEXT, name TEXT, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE members(gp TEXT, gname TEXT, idx INTEGER, type INTEGER, kind INTEGER, cp INTEGER,"
             " cname TEXT, label TEXT, icon TEXT, PRIMARY KEY(gp, gname, idx));"
             "CREATE TABLE arcs(ap INTEGER, aname TEXT, zp INTEGER, zname TEXT, idx INTEGER, label TEXT,"
             " PRIMARY KEY(ap, aname, zp, zname, idx));");
    sqlite3_stmt* v = prepare(db, "INSERT INTO vertices VALUES(?,?,?,?) ON CONFLICT(protocol, name) DO UPDATE SET"
                                  " type = excluded.type, label = excluded.label");
    // Each key already exists when this runs, so the conflict branch is taken: the label changes
    // and the type stays, as with the model's change trap.
    sqlite3_stmt* vl = prepare(db, "INSERT INTO vertices(protocol, name, label) VALUES(?,?,?) ON CONFLICT(protocol,"
                                   " name) DO UPDATE SET label = excluded.label");
    sqlite3_stmt* g = prepare(db, "INSERT INTO graphs VALUES(?,?,?) ON CONFLICT(protocol, name) DO UPDATE SET"
                                  " label = excluded.label");
    // The two literal 1s fill type and kind and take no parameter, so parameter 4 is cp and not
    // type.
    sqlite3_stmt* m = prepare(db, "INSERT INTO members VALUES(?,?,?,1,1,?,?,?,?) ON CONFLICT(gp, gname, idx) DO"
                                  " UPDATE SET cp = excluded.cp, cname = excluded.cname, label = excluded.label,"
                                  " icon = excluded.icon");
    // The literal 1 is idx, matching arcIndexId in runTraps; the label is therefore parameter 5.
    sqlite3_stmt* a = prepare(db, "INSERT INTO arcs VALUES(?,?,?,?,1,?) ON CONFLICT(ap, aname, zp, zname, idx) DO"
                                  " UPDATE SET label = excluded.label");
    Clock::time_point t0 = Clock::now();
    // One transaction spans all 360000 upserts. Without it each statement would commit by itself,
    // and the commits would dominate the time.
    exec(db, "BEGIN");
    for (int i = 0; i < kVertices; ++i) {
        sqlite3_bind_int64(v, 1, kVertexProtocol);
        // The name is a temporary that is gone at the end of this statement, before the step, so
        // SQLite must take its own copy. The literals outlive the statement and are bound as
        // static.
        sqlite3_bind_text(v, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(v, 3, VERTEX_7603);
        sqlite3_bind_text(v, 4, "v", -1, SQLITE_STATIC);
        step(v);
    }
    for (int k = 0; k < kGraphs; ++k) {
        sqlite3_bind_text(g, 1, kGraphProtocol, -1, SQLITE_STATIC);
        sqlite3_bind_text(g, 2, graphName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 3, "g", -1, SQLITE_STATIC);
        step(g);
    }
    for (int i = 0; i < kVertices; ++i) {
        sqlite3_bind_text(m, 1, kGraphProtocol, -1, SQLITE_STATIC);
        sqlite3_bind_text(m, 2, graphName(fatherOf(i)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m, 3, memberIndex(i));
        sqlite3_bind_int64(m, 4, kVertexProtocol);
        sqlite3_bind_text(m, 5, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 6, "m", -1, SQLITE_STATIC);
        sqlite3_bind_text(m, 7, "1.3.6.1.4.1.2.9", -1, SQLITE_STATIC);
        step(m);
    }
    for (int i = 0; i < kArcs; ++i) {
        sqlite3_bind_int64(a, 1, kVertexProtocol);
        sqlite3_bind_text(a, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(a, 3, kVertexProtocol);
        sqlite3_bind_text(a, 4, vertexName(arcZ(i)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 5, "a", -1, SQLITE_STATIC);
        step(a);
    }
    for (int i = 0; i < kVertices; ++i) {
        sqlite3_bind_int64(vl, 1, kVertexProtocol);
        sqlite3_bind_text(vl, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(vl, 3, "changed", -1, SQLITE_STATIC);
        step(vl);
    }
    // The commit falls within the timed part, as the writes are not complete until it has run.
    exec(db, "COMMIT");
    r.traps = (3.0 * kVertices + kGraphs + kArcs) / seconds(t0);
    // Statements must be finalized before the connection is closed, as sqlite3_close refuses while
    // one is still open.
    for (sqlite3_stmt* s : {v, vl, g, m, a}) sqlite3_finalize(s);

    t0 = Clock::now();
    long rows = 0;
    struct Select {
        tableIds table;
        const char* sql;
    } selects[] = {
        {vertexTableId, "SELECT protocol, name, type, label FROM vertices ORDER BY protocol, name"},
        {graphTableId, "SELECT protocol, name, label FROM graphs ORDER BY protocol, name"},
        {membersTableId,
         "SELECT gp, gname, idx, type, kind, cp, cname, label, icon FROM members ORDER BY gp, gname, idx"},
        {arcTableId, "SELECT ap, aname, zp, zname, idx, label FROM arcs ORDER BY ap, aname, zp, zname, idx"}};
    for (const Select& q : selects) {
        sqlite3_stmt* s = prepare(db, q.sql);
        // One list of replies a row, as the model's get gives; a graph's
        // members in one list, as its member get gives them.
        std::unique_ptr<EntryLst> replies;
        std::string graph;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The select orders members by graph and then index, so a graph's rows are adjacent
            // and a change of name marks the next graph. The name alone is enough, as all graphs
            // share one protocol. The 100000 member rows thus make 10000 lists of ten.
            if (q.table == membersTableId) {
                const char* g = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 1));
                if (replies == nullptr || graph.size() != n || graph.compare(0, n, g, n) != 0) {
                    replies.reset(new EntryLst);
                    // The name is kept as a copy, since the pointer from the statement does not
                    // outlive the next step.
                    graph.assign(g, n);
                }
            } else {
                // Replacing the list frees the previous row's reply, so one reply list is held at
                // a time.
                replies.reset(new EntryLst);
            }
            Entry* e = replies->appendNew();
            if (e == nullptr) die("no memory for a reply");
            replyOf(*e, q.table, s);
            rows++;
        }
        sqlite3_finalize(s);
    }
    r.rows = rows / seconds(t0);
    if (rows != 2L * kVertices + kGraphs + kArcs) die("sqlite lost a row");
    sqlite3_close(db);
    unlink(file);
    return r;
}

void report(const char* what, const qzbench::Figure& model, const qzbench::Figure& anchor) {
    // The ratio is the model's rate over SQLite's, so higher is better for the model. A median of
    // exactly 2.0 meets the goal; missing it adds a note to the line and leaves the exit status
    // alone.
    qzbench::Figure ratio = model.over(anchor);
    printf("%-6s model %s, sqlite %s, ratio %s%s\n", what, model.text("%.0f", "/s").c_str(),
           anchor.text("%.0f", "/s").c_str(), ratio.text("%.2f", "x").c_str(),
           ratio.median() >= 2.0 ? "" : "  (goal not met: below 2x)");
    qzbench::warnIfUntrusted(what, model);
    qzbench::warnIfUntrusted(what, anchor);
    // The goal of 2.0 is given here and in the test above, and the two must agree. The title's
    // text belongs to a temporary string that lives only until this call ends.
    qzbench::goalLine({(std::string("graph model traps / SQLite, ") + what).c_str(), "/s", "%.0f", false, 2.0}, anchor,
                      model, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    // The variable tells the isolated run from the first one. When it is unset, the program hands
    // over to the isolated copy and returns its result without measuring anything here.
    if (getenv("QZ_ISOLATED") == nullptr) return reexecIsolated(argc, argv);
    const int rounds = 5;
    // One unrecorded round each warms the allocator and the page cache.
    runTraps();
    runSqlite();
    qzbench::Figure mt, mr, st, sr;
    // Each side adds one sample per round to its own figures, so the medians and ratios rest on
    // five recorded rounds a side.
    qzbench::inTurns(rounds, {
        [&] {
            Rates r = runTraps();
            mt.add(r.traps);
            mr.add(r.rows);
        },
        [&] {
            Rates r = runSqlite();
            st.add(r.traps);
            sr.add(r.rows);
        },
    });
    // kVertices is printed three times because each vertex is created once, is a member of one
    // graph and has its label changed once.
    printf("bench_gtm_traps: creation traps of %d vertices, %d graphs, %d members, %d arcs, then %d attribute"
           " changes; a scoped get of each table\n",
           kVertices, kGraphs, kVertices, kArcs, kVertices);
    report("traps", mt, st);
    report("gets", mr, sr);
    return 0;
}
