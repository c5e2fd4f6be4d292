// The model's data storage at 40,000 rows (32,000 vertices, 4,000 graphs
// and 4,000 arcs): the whole model flushed (every row's get reply encoded,
// written to a new file, synced, renamed over the old one) and reloaded
// (the file read, each record applied through TrapToMethod into an empty
// model), in rows per second, beside SQLite writing the same rows in one
// transaction and reading them back into an empty model (each row applied
// as the creation trap it stands for: a model served from SQLite is built
// from its rows as ours is from its records), in the same run and in turns;
// the file's records read without building the model ("read") are set
// beside the same SQLite read without the model. Both
// sides sync to the disk as they would in service (SQLite's default
// synchronous setting).
//
// The program re-runs itself inside tools/qz-isolate, like the tests.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "gtmbenchrows.h"
#include "gtmdatastorage.h"
#include "gtmgetreply.h"
#include "gtmnametree.h"
#include "gtmtrapmethod.h"

using namespace gtmbench;

namespace {

const int kVertices = 32000, kGraphs = 4000, kArcs = 4000;
const int kRows = kVertices + kGraphs + kArcs;
const char kDir[] = "/tmp/bench_gtm_storage";

int arcZ(int i) { return (i + 1) % kVertices; }

void apply(Entry& e) {
    if (TrapToMethod(e) != 0) die("a trap was refused");
}

void buildModel() {
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        vertexTrap(e, i);
        apply(e);
    }
    for (int k = 0; k < kGraphs; ++k) {
        Entry e;
        graphTrap(e, k);
        apply(e);
    }
    for (int i = 0; i < kArcs; ++i) {
        Entry e;
        arcTrap(e, i, arcZ(i));
        apply(e);
    }
}

struct Rates {
    double flush, read, reload;  // rows per second
};

Rates runModel() {
    Rates r{};
    _rootName.removeSubtree();
    buildModel();
    DataStorage ds(kDir, nullptr);
    if (ds.open() != 0) die("cannot open the storage");
    Clock::time_point t0 = Clock::now();
    if (flushDb(ds) != 0) die("the flush failed");
    r.flush = kRows / seconds(t0);
    // The file's records alone, then the model built from them.
    t0 = Clock::now();
    EntryLst records;
    if (ds.dataRetrieve(false, records) != 0 || records.length() != kRows) die("the read lost a row");
    r.read = kRows / seconds(t0);
    records.freeUp();
    _rootName.removeSubtree();
    t0 = Clock::now();
    if (retrieveDb(ds) != 0) die("the reload failed");
    r.reload = kRows / seconds(t0);
    EntryLst* rows = new EntryLst;
    if (modelRows(*rows) != 0 || rows->length() != kRows) die("the reload lost a row");
    CleanEntryLst(rows);
    return r;
}

OctetString* columnText(sqlite3_stmt* s, int c) {
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return new OctetString(t != nullptr ? t : "", static_cast<unsigned int>(sqlite3_column_bytes(s, c)));
}

// SQLite's reload of the model: every row read back in key order, as
// sqliteReadRows reads them, and applied as the creation trap it stands
// for into an empty model, as the data storage's reload applies its
// records; the count of rows applied.
long sqliteReloadModel(sqlite3* db) {
    long rows = 0;
    sqlite3_stmt* s = prepare(db, "SELECT protocol, name, type, label FROM vertices ORDER BY protocol, name");
    while (sqlite3_step(s) == SQLITE_ROW) {
        Entry e;
        creationTrap(e, vertexTableId, VERTEX_NAME_BINDING, 0x3 | 0x4 | 0x8);
        vertexEntryType& v = e.getRow().vertexEntry;
        v.vertexProtocol = sqlite3_column_int64(s, 0);
        v.vertexName = columnText(s, 1);
        v.type = static_cast<vertex7603Type>(sqlite3_column_int(s, 2));
        v.label = columnText(s, 3);
        apply(e);
        rows++;
    }
    sqlite3_finalize(s);
    s = prepare(db, "SELECT protocol, name, label FROM graphs ORDER BY protocol, name");
    while (sqlite3_step(s) == SQLITE_ROW) {
        Entry e;
        creationTrap(e, graphTableId, GRAPH_NAME_BINDING, 0x3 | 0x800);
        graphEntryType& g = e.getRow().graphEntry;
        g.graphProtocol = columnText(s, 0);
        g.graphName = columnText(s, 1);
        g.label = columnText(s, 2);
        apply(e);
        rows++;
    }
    sqlite3_finalize(s);
    s = prepare(db, "SELECT ap, aname, zp, zname, idx, label FROM arcs ORDER BY ap, aname, zp, zname, idx");
    while (sqlite3_step(s) == SQLITE_ROW) {
        Entry e;
        creationTrap(e, arcTableId, ARC_VERTEX_VERTEX_NAME_BINDING, 0x1F | 0x40);
        arcEntryType& a = e.getRow().arcEntry;
        a.aEndpointProtocol.vertex = sqlite3_column_int64(s, 0);
        a.aEndpointName = columnText(s, 1);
        a.zEndpointProtocol.vertex = sqlite3_column_int64(s, 2);
        a.zEndpointName = columnText(s, 3);
        a.arcIndexId = sqlite3_column_int64(s, 4);
        a.label = columnText(s, 5);
        apply(e);
        rows++;
    }
    sqlite3_finalize(s);
    return rows;
}

Rates runSqlite() {
    Rates r{};
    std::string file = std::string(kDir) + "/anchor.sqlite";
    unlink(file.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("sqlite open");
    sqliteTables(db);
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    sqliteRows(db, kVertices, kGraphs, kArcs, arcZ);
    exec(db, "COMMIT");
    r.flush = kRows / seconds(t0);
    t0 = Clock::now();
    long bytes = 0;
    long rows = sqliteReadRows(db, bytes);
    r.read = rows / seconds(t0);
    if (rows != kRows || bytes == 0) die("sqlite lost a row");
    _rootName.removeSubtree();
    t0 = Clock::now();
    rows = sqliteReloadModel(db);
    r.reload = rows / seconds(t0);
    EntryLst* back = new EntryLst;
    if (rows != kRows || modelRows(*back) != 0 || back->length() != kRows) die("sqlite's reload lost a row");
    CleanEntryLst(back);
    _rootName.removeSubtree();
    sqlite3_close(db);
    unlink(file.c_str());
    return r;
}

void report(const char* what, const qzbench::Figure& model, const qzbench::Figure& anchor) {
    qzbench::Figure ratio = model.over(anchor);
    printf("%-7s model %s, sqlite %s, ratio %s%s\n", what, model.text("%.0f", " rows/s").c_str(),
           anchor.text("%.0f", " rows/s").c_str(), ratio.text("%.2f", "x").c_str(),
           ratio.median() >= 1.0 ? "" : "  (goal not met: below 1x)");
    qzbench::warnIfUntrusted(what, model);
    qzbench::warnIfUntrusted(what, anchor);
    qzbench::goalLine({(std::string("graph model data storage / SQLite, ") + what).c_str(), " rows/s", "%.0f", false,
                       1.0},
                      anchor, model, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("QZ_ISOLATED") == nullptr) return reexecIsolated(argc, argv);
    const int rounds = 5;
    runModel();
    runSqlite();
    qzbench::Figure mf, mr, md, sf, sr, sd;
    qzbench::inTurns(rounds, {
        [&] {
            Rates r = runModel();
            mf.add(r.flush);
            md.add(r.read);
            mr.add(r.reload);
        },
        [&] {
            Rates r = runSqlite();
            sf.add(r.flush);
            sd.add(r.read);
            sr.add(r.reload);
        },
    });
    printf("bench_gtm_storage: %d rows (%d vertices, %d graphs, %d arcs) flushed to the data-storage file and"
           " reloaded into an empty model\n",
           kRows, kVertices, kGraphs, kArcs);
    report("flush", mf, sf);
    report("read", md, sd);
    report("reload", mr, sr);
    _rootName.removeSubtree();
    return 0;
}
