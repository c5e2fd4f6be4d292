// The topology manager's traps at scale: creation traps for V vertices,
// V/10 graphs and V/2 arcs between the vertices applied in process with
// TrapToMethod, then an attribute change (a new label) of every vertex;
// then a scoped get of every table that holds them, each row answered by
// its get reply. Traps per second and rows answered per second are set
// beside raw SQLite upserting the same rows (keys indexed) in one
// transaction and selecting them back, in the same run and in turns.
//
// Each trap is built in the timed loop, as SQLite's side binds the names it
// builds there. The graphs are not filled with members: the members table's
// trap method comes with the model's member lists.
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

using namespace gtmbench;

namespace {

const int kVertices = 100000, kGraphs = 10000, kArcs = 50000;

int arcZ(int i) { return (i + 1) % kVertices; }

struct Rates {
    double traps, rows;  // per second
};

void apply(Entry& e) {
    if (TrapToMethod(e) != 0) die("a trap was refused");
}

Rates runTraps() {
    Rates r{};
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        vertexTrap(e, i);
        apply(e);
    }
    for (int g = 0; g < kGraphs; ++g) {
        Entry e;
        graphTrap(e, g);
        apply(e);
    }
    for (int i = 0; i < kArcs; ++i) {
        Entry e;
        arcTrap(e, i, arcZ(i));
        apply(e);
    }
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
    r.traps = (2.0 * kVertices + kGraphs + kArcs) / seconds(t0);

    t0 = Clock::now();
    long rows = 0;
    struct Table {
        tableIds id;
        EntryLst* (*get)(Entry&, Top*);
    } tables[] = {{vertexTableId, GetVertex}, {graphTableId, GetGraph}, {arcTableId, GetArc}};
    for (const Table& t : tables) {
        Entry request;
        request.setTableId(t.id);
        request.setNotifId(gtmGet);
        GetScoped search(&_rootName);
        Entry* index = nullptr;
        Top* instance = nullptr;
        for (search.first(request, index, instance); index != nullptr; search.next(index, instance)) {
            EntryLst* replies = t.get(*index, instance);
            if (replies == nullptr) die("a row got no reply");
            rows += replies->length();
            CleanEntryLst(replies);
        }
    }
    r.rows = rows / seconds(t0);
    if (rows != kVertices + kGraphs + kArcs) die("a row was not answered");
    _rootName.removeSubtree();
    return r;
}

Rates runSqlite() {
    Rates r{};
    const char* file = "/tmp/bench_gtm_traps.sqlite";
    unlink(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) die("sqlite open");
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;");
    sqliteTables(db);
    sqlite3_stmt* vl = prepare(db, "INSERT INTO vertices(protocol, name, label) VALUES(?,?,?) ON CONFLICT(protocol,"
                                   " name) DO UPDATE SET label = excluded.label");
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    sqliteRows(db, kVertices, kGraphs, kArcs, arcZ);
    for (int i = 0; i < kVertices; ++i) {
        sqlite3_bind_int64(vl, 1, kVertexProtocol);
        sqlite3_bind_text(vl, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(vl, 3, "changed", -1, SQLITE_STATIC);
        step(vl);
    }
    exec(db, "COMMIT");
    r.traps = (2.0 * kVertices + kGraphs + kArcs) / seconds(t0);
    sqlite3_finalize(vl);

    t0 = Clock::now();
    long bytes = 0;
    long rows = sqliteReadRows(db, bytes);
    r.rows = rows / seconds(t0);
    if (rows != kVertices + kGraphs + kArcs || bytes == 0) die("sqlite lost a row");
    sqlite3_close(db);
    unlink(file);
    return r;
}

void report(const char* what, const qzbench::Figure& model, const qzbench::Figure& anchor) {
    qzbench::Figure ratio = model.over(anchor);
    printf("%-6s model %s, sqlite %s, ratio %s%s\n", what, model.text("%.0f", "/s").c_str(),
           anchor.text("%.0f", "/s").c_str(), ratio.text("%.2f", "x").c_str(),
           ratio.median() >= 2.0 ? "" : "  (goal not met: below 2x)");
    qzbench::warnIfUntrusted(what, model);
    qzbench::warnIfUntrusted(what, anchor);
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("QZ_ISOLATED") == nullptr) return reexecIsolated(argc, argv);
    const int rounds = 5;
    // One unrecorded round each warms the allocator and the page cache.
    runTraps();
    runSqlite();
    qzbench::Figure mt, mr, st, sr;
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
    printf("bench_gtm_traps: creation traps of %d vertices, %d graphs, %d arcs, then %d attribute changes; a scoped"
           " get of each table\n",
           kVertices, kGraphs, kArcs, kVertices);
    report("traps", mt, st);
    report("gets", mr, sr);
    return 0;
}
