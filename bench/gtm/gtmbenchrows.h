// What the model's benchmarks share: the rows they make (vertex i, graph
// k, the arc from vertex i to vertex z), as creation traps for the model
// and as SQLite rows for the anchor, and SQLite's calls with their checks.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtmdn.h"
#include "zrotentry.h"

namespace gtmbench {

using Clock = std::chrono::steady_clock;
inline double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const long kVertexProtocol = 6;
// Text, where the vertex protocol is a number: hence graphs.protocol is a TEXT column and
// vertices.protocol an INTEGER one.
const char kGraphProtocol[] = "1.3.6.1.4.1.2.1";

// The number is not zero-padded, so key order is text order: "vertex-10.bench.example" sorts
// before "vertex-2.bench.example".
inline std::string vertexName(int i) { return "vertex-" + std::to_string(i) + ".bench.example"; }
inline std::string graphName(int i) { return "graph-" + std::to_string(i); }
// Makes a new heap object on each call; the traps store the pointer itself in the entry's row.
inline OctetString* str(const std::string& s) { return new OctetString(s.data(), static_cast<unsigned int>(s.size())); }

[[noreturn]] inline void die(const char* what) {
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    exit(1);
}

// The entry as a creation trap of the table's row under the name binding,
// with the attributes it carries.
template <typename Table, typename Binding>
inline void creationTrap(Entry& e, Table table, Binding binding, unsigned long attributes) {
    e.setTableId(table);
    e.setNotifId(gtmCreate);
    e.setNameBinding(binding);
    e.setValidAttributes(attributes);
}

inline void vertexTrap(Entry& e, int i) {
    // The mask has four bits set (0xF) for the four fields filled below; the graph and arc traps
    // likewise set three bits for three fields and six for six. A field added to a trap needs its
    // bit here too.
    creationTrap(e, vertexTableId, VERTEX_NAME_BINDING, 0x3 | 0x4 | 0x8);
    // Must stay a reference: the assignments below have to land in the entry's own row, not in a
    // copy.
    vertexEntryType& v = e.getRow().vertexEntry;
    v.vertexProtocol = kVertexProtocol;
    v.vertexName = str(vertexName(i));
    v.type = VERTEX_7603;
    v.label = str("v");
}

inline void graphTrap(Entry& e, int k) {
    creationTrap(e, graphTableId, GRAPH_NAME_BINDING, 0x3 | 0x800);
    graphEntryType& row = e.getRow().graphEntry;
    row.graphProtocol = str(kGraphProtocol);
    row.graphName = str(graphName(k));
    row.label = str("g");
}

inline void arcTrap(Entry& e, int i, int z) {
    creationTrap(e, arcTableId, ARC_VERTEX_VERTEX_NAME_BINDING, 0x1F | 0x40);
    arcEntryType& a = e.getRow().arcEntry;
    a.aEndpointProtocol.vertex = kVertexProtocol;
    a.zEndpointProtocol.vertex = kVertexProtocol;
    a.aEndpointName = str(vertexName(i));
    a.zEndpointName = str(vertexName(z));
    // The same index as the literal 1 in the arcs INSERT of sqliteRows; the two must agree for
    // both sides to hold the same arcs.
    a.arcIndexId = 1;
    a.label = str("a");
}

inline void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "%s: sqlite: %s\n", program_invocation_short_name, err);
        sqlite3_free(err);
        exit(1);
    }
}

// Compiles one statement, which the caller must finalize.
inline sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    return s;
}

inline void step(sqlite3_stmt* s) {
    // Fits only statements that return no rows, since SQLITE_ROW would end the program too. The
    // reset lets the statement be bound and run again; it keeps the old bindings.
    if (sqlite3_step(s) != SQLITE_DONE) die("sqlite step");
    sqlite3_reset(s);
}

// The three tables, keys indexed.
inline void sqliteTables(sqlite3* db) {
    // One exec call runs all three statements. There is no IF NOT EXISTS, so a second call on the
    // same database ends the program. The ON CONFLICT clauses in sqliteRows must name exactly
    // these primary key columns.
    exec(db, "CREATE TABLE vertices(protocol INTEGER, name TEXT, type INTEGER, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE graphs(protocol TEXT, name TEXT, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE arcs(ap INTEGER, aname TEXT, zp INTEGER, zname TEXT, idx INTEGER, label TEXT,"
             " PRIMARY KEY(ap, aname, zp, zname, idx));");
}

// Upserts the rows the traps make, inside the caller's transaction.
inline void sqliteRows(sqlite3* db, int vertices, int graphs, int arcs, int (*arcZ)(int)) {
    // A repeated run with the same counts updates rows in place, so the row count stays the same.
    // Without the caller's transaction each step would commit on its own.
    sqlite3_stmt* v = prepare(db, "INSERT INTO vertices VALUES(?,?,?,?) ON CONFLICT(protocol, name) DO UPDATE SET"
                                  " type = excluded.type, label = excluded.label");
    sqlite3_stmt* g = prepare(db, "INSERT INTO graphs VALUES(?,?,?) ON CONFLICT(protocol, name) DO UPDATE SET"
                                  " label = excluded.label");
    // The index is a literal, so the label is parameter 5 although it is the sixth column.
    sqlite3_stmt* a = prepare(db, "INSERT INTO arcs VALUES(?,?,?,?,1,?) ON CONFLICT(ap, aname, zp, zname, idx) DO"
                                  " UPDATE SET label = excluded.label");
    for (int i = 0; i < vertices; ++i) {
        sqlite3_bind_int64(v, 1, kVertexProtocol);
        // SQLITE_TRANSIENT makes SQLite copy the text, because the temporary string is gone once
        // this statement ends. The literals outlive the step and can be SQLITE_STATIC.
        sqlite3_bind_text(v, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(v, 3, VERTEX_7603);
        sqlite3_bind_text(v, 4, "v", -1, SQLITE_STATIC);
        step(v);
    }
    for (int k = 0; k < graphs; ++k) {
        sqlite3_bind_text(g, 1, kGraphProtocol, -1, SQLITE_STATIC);
        sqlite3_bind_text(g, 2, graphName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 3, "g", -1, SQLITE_STATIC);
        step(g);
    }
    for (int i = 0; i < arcs; ++i) {
        sqlite3_bind_int64(a, 1, kVertexProtocol);
        sqlite3_bind_text(a, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(a, 3, kVertexProtocol);
        // Arc i starts at vertex i, and arcZ picks the vertex it ends at.
        sqlite3_bind_text(a, 4, vertexName(arcZ(i)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 5, "a", -1, SQLITE_STATIC);
        step(a);
    }
    for (sqlite3_stmt* s : {v, g, a}) sqlite3_finalize(s);
}

// Every row read back in key order; the count, with the bytes read.
inline long sqliteReadRows(sqlite3* db, long& bytes) {
    long rows = 0;
    // Reset here, so the total covers this call only.
    bytes = 0;
    // Each ORDER BY lists the primary key's columns in their order, so SQLite can walk the key's
    // index instead of sorting.
    for (const char* sql : {"SELECT protocol, name, type, label FROM vertices ORDER BY protocol, name",
                            "SELECT protocol, name, label FROM graphs ORDER BY protocol, name",
                            "SELECT ap, aname, zp, zname, idx, label FROM arcs ORDER BY ap, aname, zp, zname, idx"}) {
        sqlite3_stmt* s = prepare(db, sql);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // For an integer column this is the length of its text form. The arc from vertex 0 to
            // vertex 1 counts 1 + 22 + 1 + 22 + 1 + 1 = 48 bytes.
            for (int c = 0; c < sqlite3_column_count(s); ++c) bytes += sqlite3_column_bytes(s, c);
            rows++;
        }
        sqlite3_finalize(s);
    }
    return rows;
}

}  // namespace gtmbench
