// The model's data storage at 40,000 rows (32,000 vertices, 4,000 graphs
// and 4,000 arcs): the whole model flushed (every row's get reply encoded,
// written to a new file, synced, renamed over the old one) and reloaded
// (the file read, each record applied through TrapToMethod into an empty
// model), in rows per second, beside SQLite writing the same rows in one
// transaction and reading them back, in the same run and in turns; the
// file's records read without building the model ("read") are set beside
// the same SQLite read. Both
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
#include "gtmdatastorage.h"
#include "gtmgetreply.h"
#include "gtmnametree.h"
#include "gtmtrapmethod.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const int kVertices = 32000, kGraphs = 4000, kArcs = 4000;
const int kRows = kVertices + kGraphs + kArcs;
const char kGraphProtocol[] = "1.3.6.1.4.1.2.1";
const char kDir[] = "/tmp/bench_gtm_storage";

std::string vertexName(int i) { return "vertex-" + std::to_string(i) + ".bench.example"; }
std::string graphName(int i) { return "graph-" + std::to_string(i); }

OctetString* str(const std::string& s) { return new OctetString(s.data(), static_cast<unsigned int>(s.size())); }

[[noreturn]] void die(const char* what) {
    fprintf(stderr, "bench_gtm_storage: %s\n", what);
    exit(1);
}

void apply(Entry& e) {
    if (TrapToMethod(e) != 0) die("a trap was refused");
}

void buildModel() {
    for (int i = 0; i < kVertices; ++i) {
        Entry e;
        e.setTableId(vertexTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x4 | 0x8);
        e.getRow().vertexEntry.vertexProtocol = 6;
        e.getRow().vertexEntry.vertexName = str(vertexName(i));
        e.getRow().vertexEntry.type = VERTEX_7603;
        e.getRow().vertexEntry.label = str("v");
        apply(e);
    }
    for (int k = 0; k < kGraphs; ++k) {
        Entry e;
        e.setTableId(graphTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(GRAPH_NAME_BINDING);
        e.setValidAttributes(0x3 | 0x800);
        e.getRow().graphEntry.graphProtocol = str(kGraphProtocol);
        e.getRow().graphEntry.graphName = str(graphName(k));
        e.getRow().graphEntry.label = str("g");
        apply(e);
    }
    for (int i = 0; i < kArcs; ++i) {
        Entry e;
        e.setTableId(arcTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(ARC_VERTEX_VERTEX_NAME_BINDING);
        e.setValidAttributes(0x1F | 0x40);
        arcEntryType& r = e.getRow().arcEntry;
        r.aEndpointProtocol.vertex = 6;
        r.aEndpointName = str(vertexName(i));
        r.zEndpointProtocol.vertex = 6;
        r.zEndpointName = str(vertexName((i + 1) % kVertices));
        r.arcIndexId = 1;
        r.label = str("a");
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

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "bench_gtm_storage: sqlite: %s\n", err);
        sqlite3_free(err);
        exit(1);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    return s;
}

void step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) die("sqlite step");
    sqlite3_reset(s);
}

Rates runSqlite() {
    Rates r{};
    std::string file = std::string(kDir) + "/anchor.sqlite";
    unlink(file.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("sqlite open");
    exec(db, "CREATE TABLE vertices(protocol INTEGER, name TEXT, type INTEGER, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE graphs(protocol TEXT, name TEXT, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE arcs(ap INTEGER, aname TEXT, zp INTEGER, zname TEXT, idx INTEGER, label TEXT,"
             " PRIMARY KEY(ap, aname, zp, zname, idx));");
    sqlite3_stmt* v = prepare(db, "INSERT INTO vertices VALUES(?,?,?,?)");
    sqlite3_stmt* g = prepare(db, "INSERT INTO graphs VALUES(?,?,?)");
    sqlite3_stmt* a = prepare(db, "INSERT INTO arcs VALUES(?,?,?,?,1,?)");
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    for (int i = 0; i < kVertices; ++i) {
        sqlite3_bind_int64(v, 1, 6);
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
    for (int i = 0; i < kArcs; ++i) {
        sqlite3_bind_int64(a, 1, 6);
        sqlite3_bind_text(a, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(a, 3, 6);
        sqlite3_bind_text(a, 4, vertexName((i + 1) % kVertices).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 5, "a", -1, SQLITE_STATIC);
        step(a);
    }
    exec(db, "COMMIT");
    r.flush = kRows / seconds(t0);
    for (sqlite3_stmt* s : {v, g, a}) sqlite3_finalize(s);
    t0 = Clock::now();
    long rows = 0, bytes = 0;
    for (const char* sql : {"SELECT protocol, name, type, label FROM vertices", "SELECT protocol, name, label FROM graphs",
                            "SELECT ap, aname, zp, zname, idx, label FROM arcs"}) {
        sqlite3_stmt* s = prepare(db, sql);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) bytes += sqlite3_column_bytes(s, c);
            rows++;
        }
        sqlite3_finalize(s);
    }
    r.read = r.reload = rows / seconds(t0);
    if (rows != kRows || bytes == 0) die("sqlite lost a row");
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
