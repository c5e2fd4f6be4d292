// Object database throughput on objects of five fields each (a selection
// name and four values), each figure beside SQLite itself doing the same
// work on the same layout in the same run:
//   single create   QZwDbCreateObjectWithValues, one transaction per object,
//                   against the same rows inserted one transaction per object
//   batch create    QZwDbCreateObjects of 1,000 objects a call, against the
//                   same rows inserted one transaction per 1,000 objects
//   look-up         QZwDbSelectionNameToObjectId of 1,024 names over and over
//                   (what a map or a tool asks again and again), against one
//                   prepared SQLite statement on the same file; and the same
//                   of names each asked once (nothing to remember)
//   field read      QZwDbGetFieldIntegerValue of 1,024 objects over and over,
//                   against one prepared SELECT of the value
// Each pair is measured in rounds that take turns, and printed as anchor,
// figure and ratio with median and spread (bench/figures.h). The google
// benchmark entries before the summary time other calls on the same data.
// The databases live in a private directory under /tmp, removed at the end.
#include "../figures.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qzwdb.h"

namespace {

// The goals beside their anchors, from the figures of the store as it is:
// a batch create about as fast as SQLite's own batch (0.93x), names asked
// again and again answered from memory about twelve times as fast as
// SQLite's prepared look-up; a third slower than either fails.
constexpr double kBatchAtLeast = 0.8;
constexpr double kRepeatedLookAtLeast = 9.0;

const int kObjects = 100000;   // in the database the look-ups and reads use
const int kPerNode = 10;       // objects sharing one "TopM Node ID"
const int kBatch = 1000;
const int kRounds = 7;

std::string g_dir;
QZwFieldId g_isIf, g_node, g_addr, g_status;

std::string nameOf(int i) { return "node" + std::to_string(i) + ".example.net"; }
std::string addrOf(int i) {
    return "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
}

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "bench_objdb: %s: %s\n", what, QZwErrorMsg(QZwError()));
        exit(1);
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---- SQLite alone --------------------------------------------------------------

// n objects inserted straight into SQLite with the database's layout, perTxn
// objects a transaction; objects per second.
double rawCreate(int n, int perTxn) {
    std::string file = g_dir + "/raw.db";
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((file + suffix).c_str());
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "raw open");
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                       "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT);"
                       "CREATE TABLE vals(object_id INTEGER NOT NULL, field_id INTEGER NOT NULL, seq INTEGER NOT NULL,"
                       " ival INTEGER, sval TEXT, selected INTEGER NOT NULL DEFAULT 0,"
                       " is_name INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY(object_id, field_id, seq)) WITHOUT ROWID;"
                       "CREATE INDEX vals_by_int ON vals(field_id, ival) WHERE ival IS NOT NULL;"
                       "CREATE INDEX vals_by_text ON vals(field_id, sval) WHERE sval IS NOT NULL;"
                       "CREATE UNIQUE INDEX vals_names ON vals(field_id, sval) WHERE is_name = 1;",
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "raw schema");
    sqlite3_stmt *begin, *commit, *obj, *val;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO objects DEFAULT VALUES", -1, &obj, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO vals(object_id, field_id, seq, ival, sval, is_name) VALUES(?,?,0,?,?,?)", -1,
                       &val, nullptr);
    auto put = [&](sqlite3_int64 id, int field, const int* ival, const std::string* sval, int isName) {
        sqlite3_bind_int64(val, 1, id);
        sqlite3_bind_int(val, 2, field);
        if (ival) sqlite3_bind_int(val, 3, *ival); else sqlite3_bind_null(val, 3);
        if (sval) sqlite3_bind_text(val, 4, sval->c_str(), -1, SQLITE_TRANSIENT); else sqlite3_bind_null(val, 4);
        sqlite3_bind_int(val, 5, isName);
        check(sqlite3_step(val) == SQLITE_DONE, "raw insert");
        sqlite3_reset(val);
    };
    auto step = [](sqlite3_stmt* s) {
        check(sqlite3_step(s) == SQLITE_DONE, "raw step");
        sqlite3_reset(s);
    };
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        if (i % perTxn == 0) step(begin);
        step(obj);
        sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        std::string name = nameOf(i), addr = addrOf(i);
        int one = 1, node = i / kPerNode, status = 2;
        put(id, 10, nullptr, &name, 1);
        put(id, 1000, &one, nullptr, 0);
        put(id, 1001, &node, nullptr, 0);
        put(id, 1002, nullptr, &addr, 0);
        put(id, 1003, &status, nullptr, 0);
        if (i % perTxn == perTxn - 1 || i == n - 1) step(commit);
    }
    double rate = n / seconds(start);
    for (sqlite3_stmt* s : {begin, commit, obj, val}) sqlite3_finalize(s);
    sqlite3_close(db);
    return rate;
}

// One prepared statement on our database's file, bound, stepped and reset
// per question.
struct RawQuery {
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    explicit RawQuery(const char* sql) {
        std::string file = g_dir + "/objdb/objects.db";
        check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
              "raw open");
        check(sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK, "raw prepare");
    }
    ~RawQuery() {
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    sqlite3_int64 one(const std::function<void(sqlite3_stmt*)>& bind) {
        bind(q);
        sqlite3_int64 v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_reset(q);
        return v;
    }
};

struct RawLookup : RawQuery {
    RawLookup()
        : RawQuery("SELECT object_id FROM vals WHERE field_id = ?1 AND sval = ?2 ORDER BY object_id LIMIT 1") {}
    sqlite3_int64 find(const std::string& name) {
        sqlite3_bind_int(q, 1, 10);
        sqlite3_bind_text(q, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_int64 id = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
        sqlite3_reset(q);
        return id;
    }
};

struct RawRead : RawQuery {
    RawRead() : RawQuery("SELECT ival FROM vals WHERE object_id = ?1 AND field_id = ?2 ORDER BY seq") {}
    sqlite3_int64 read(QZwObjectId obj, QZwFieldId fid) {
        sqlite3_bind_int64(q, 1, obj);
        sqlite3_bind_int64(q, 2, fid);
        sqlite3_int64 v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_reset(q);
        return v;
    }
};

// ---- the object database ----------------------------------------------------

std::string objdbDir() { return g_dir + "/objdb"; }

void freshDatabase(const std::string& dir) {
    QZwDone();
    std::string cmd = "rm -rf '" + dir + "'";
    check(system(cmd.c_str()) == 0, "clear");
    check(QZwDbMakeDbAt(dir.c_str()) == 0 && QZwDbInitAt(dir.c_str()) == 0, "open");
    check(QZwDbCreateFieldWithId(10, "Selection Name", qzwStringField, QZW_NAME_FIELD) == 10, "field");
    g_isIf = QZwDbCreateField("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
    g_node = QZwDbCreateField("TopM Node ID", qzwIntField, 0);
    g_addr = QZwDbCreateField("IP Address", qzwStringField, QZW_LOCATE_FIELD);
    g_status = QZwDbCreateField("IP Status", qzwEnumField, 0);
    check(g_isIf && g_node && g_addr && g_status, "fields");
}

// The bindings of object i: its name and four more fields.
struct ObjectPlan {
    std::string name, addr;
    QZwFieldValue n{}, v[4] = {};
    QZwFieldBinding nb{}, b[4] = {};
    QZwFieldBindList list{};
    void make(int i) {
        name = nameOf(i);
        addr = addrOf(i);
        n.field_type = qzwStringField;
        n.un.string_val = const_cast<char*>(name.c_str());
        nb = {10, &n};
        v[0].field_type = qzwBooleanField;
        v[0].un.bool_val = 1;
        v[1].field_type = qzwIntField;
        v[1].un.int_val = i / kPerNode;
        v[2].field_type = qzwStringField;
        v[2].un.string_val = const_cast<char*>(addr.c_str());
        v[3].field_type = qzwEnumField;
        v[3].un.enum_val = 2;
        b[0] = {g_isIf, &v[0]};
        b[1] = {g_node, &v[1]};
        b[2] = {g_addr, &v[2]};
        b[3] = {g_status, &v[3]};
        list = {4, b};
    }
};

// n objects into a fresh database, one call each or kBatch a call.
double ourCreate(int n, bool batched) {
    freshDatabase(objdbDir());
    std::vector<ObjectPlan> plans(static_cast<size_t>(batched ? kBatch : 1));
    std::vector<QZwDbNewObject> objects(plans.size());
    std::vector<QZwObjectId> ids(plans.size());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n;) {
        int k = 0;
        for (; k < static_cast<int>(plans.size()) && i < n; ++k, ++i) {
            plans[k].make(i);
            objects[k] = {&plans[k].nb, &plans[k].list};
        }
        if (batched)
            check(QZwDbCreateObjects(objects.data(), k, ids.data(), nullptr) == 0, "batch create");
        else
            check(QZwDbCreateObjectWithValues(&plans[0].nb, &plans[0].list) != 0, "create");
    }
    return n / seconds(start);
}

// ---- google benchmark entries ---------------------------------------------------

void CreateThenSet(benchmark::State& state) {
    const int n = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase(g_dir + "/pairs");
        state.ResumeTiming();
        ObjectPlan s;
        for (int i = 0; i < n; ++i) {
            s.make(i);
            QZwObjectId id = QZwDbCreateObjectBySelectionName(s.name.c_str());
            if (id == 0 || QZwDbSetFieldValues(id, &s.list) != 0) {
                state.SkipWithError(QZwErrorMsg(QZwError()));
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    QZwDone();
    check(QZwDbInitAt(objdbDir().c_str()) == 0, "reopen");
}

void ListByFieldValue(benchmark::State& state) {
    std::mt19937 rng(11);
    QZwFieldValue t{}, node{};
    t.field_type = qzwBooleanField;
    t.un.bool_val = 1;
    node.field_type = qzwIntField;
    QZwFieldBinding b[2] = {{g_isIf, &t}, {g_node, &node}};
    QZwFieldBindList list{2, b};
    for (auto _ : state) {
        node.un.int_val = static_cast<int>(rng() % (kObjects / kPerNode));
        QZwObjectIdList* ids = QZwDbListObjectsByFieldValues(&list);
        if (!ids || ids->count != kPerNode) state.SkipWithError("wrong result");
        QZwDbFreeObjectIdList(ids);
    }
    state.SetItemsProcessed(state.iterations());
}

void ValuesOf10000(benchmark::State& state) {
    std::vector<QZwObjectId> ids;
    for (int i = 0; i < 10000; ++i) ids.push_back(static_cast<QZwObjectId>(1 + i * 7));
    QZwObjectIdList list{static_cast<int>(ids.size()), ids.data()};
    for (auto _ : state) {
        QZwObjectFieldList* values = QZwDbGetFieldValuesByObjects(&list, g_status);
        if (!values || values->count != 10000) state.SkipWithError("wrong result");
        QZwDbFreeObjectFieldList(values);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK(CreateThenSet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListByFieldValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(ValuesOf10000)->Unit(benchmark::kMillisecond);

// ---- the goals ---------------------------------------------------------------------

// The names looked up again and again, the same for both sides.
std::vector<std::string> repeatedNames() {
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) names.push_back(nameOf(static_cast<int>(rng() % kObjects)));
    return names;
}

// Calls per second of `n` calls of one(i); -1 when one gave a wrong answer.
double rate(int n, const std::function<bool(int)>& one) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        if (!one(i)) return -1;
    return n / seconds(start);
}

bool g_failed = false;

void report(const char* title, const char* unit, const char* anchorName, const char* oursName,
            const qzbench::Figure& theirs, const qzbench::Figure& ours, const char* goal) {
    qzbench::Figure ratio = ours.over(theirs);
    printf("\n%s:\n", title);
    printf("anchor  %-26s %s\n", anchorName, theirs.text("%10.0f", unit).c_str());
    printf("ours    %-26s %s\n", oursName, ours.text("%10.0f", unit).c_str());
    printf("ratio   ours / SQLite alone: %s (goal %s)\n", ratio.text("%.2f", "x").c_str(), goal);
    qzbench::warnIfUntrusted(title, ratio);
    if (theirs.median() < 0 || ours.median() < 0) g_failed = true;
}

void summary() {
    // Creating, one object a transaction and kBatch objects a transaction.
    const int nSingle = 5000, nBatch = 50000;
    qzbench::Figure rawSingle, oursSingle, rawBatch, oursBatch;
    qzbench::inTurns(kRounds, {[&] { rawSingle.add(rawCreate(nSingle, 1)); },
                               [&] { oursSingle.add(ourCreate(nSingle, false)); },
                               [&] { rawBatch.add(rawCreate(nBatch, kBatch)); },
                               [&] { oursBatch.add(ourCreate(nBatch, true)); }});
    // The database the look-ups and reads use.
    ourCreate(kObjects, true);

    std::vector<std::string> names = repeatedNames();
    std::vector<QZwObjectId> objs;
    for (const std::string& n : names) objs.push_back(QZwDbSelectionNameToObjectId(n.c_str()));
    qzbench::Figure rawLook, oursLook, rawOnce, oursOnce, rawRead, oursRead;
    {
        RawLookup raw;
        RawRead rawR;
        const int n = 200000;
        int round = 0;
        qzbench::inTurns(
            kRounds,
            {[&] { rawLook.add(rate(n, [&](int i) { return raw.find(names[i & 1023]) != 0; })); },
             [&] {
                 oursLook.add(
                     rate(n, [&](int i) { return QZwDbSelectionNameToObjectId(names[i & 1023].c_str()) != 0; }));
             },
             // Names each asked once: a round's own tenth of the objects.
             [&] {
                 int base = (round % 10) * (kObjects / 10);
                 rawOnce.add(rate(kObjects / 10, [&](int i) { return raw.find(nameOf(base + i)) != 0; }));
             },
             [&] {
                 int base = ((round + 5) % 10) * (kObjects / 10);
                 oursOnce.add(rate(kObjects / 10,
                                   [&](int i) { return QZwDbSelectionNameToObjectId(nameOf(base + i).c_str()) != 0; }));
                 // A commit, as another process would make it, so that this
                 // round's memory is not the next one's.
                 QZwDbSetFieldIntegerValue(objs[0], g_node, round);
                 ++round;
             },
             [&] { rawRead.add(rate(n, [&](int i) { return rawR.read(objs[i & 1023], g_isIf) == 1; })); },
             [&] {
                 oursRead.add(rate(n, [&](int i) { return QZwDbGetFieldBooleanValue(objs[i & 1023], g_isIf) == 1; }));
             }});
    }
    printf("\nObjects of five fields, %d a round, one transaction each:\n", nSingle);
    report("single create", " objects/s", "SQLite, one txn each:", "QZwDbCreateObjectWithValues:", rawSingle,
           oursSingle, ">= 1.0x");
    report("batch create", " objects/s", "SQLite, 1000 a txn:", "QZwDbCreateObjects of 1000:", rawBatch, oursBatch,
           ">= 0.8x");
    report("look-up by selection name, 1024 names asked again and again", " look-ups/s", "SQLite, prepared:",
           "QZwDbSelectionNameToObjectId:", rawLook, oursLook, ">= 9x");
    report("look-up by selection name, each name asked once", " look-ups/s", "SQLite, prepared:",
           "QZwDbSelectionNameToObjectId:", rawOnce, oursOnce, "none: nothing to remember");
    report("field read, 1024 objects read again and again", " reads/s", "SQLite, prepared:",
           "QZwDbGetFieldBooleanValue:", rawRead, oursRead, "as look-ups");
    printf("\nbatch create: %s; look-ups: %s; single create: %s\n",
           oursBatch.over(rawBatch).median() >= kBatchAtLeast ? "goal met" : "GOAL NOT MET",
           oursLook.over(rawLook).median() >= kRepeatedLookAtLeast ? "goal met" : "GOAL NOT MET",
           oursSingle.over(rawSingle).median() >= 1.0 ? "goal met" : "GOAL NOT MET");
    qzbench::goalLine({"QZwDbCreateObjectWithValues / SQLite, one transaction each", " objects/s", "%.0f", false, 1.0},
                      rawSingle, oursSingle, oursSingle.over(rawSingle));
    qzbench::goalLine({"QZwDbCreateObjects of 1000 a transaction / SQLite, 1000 a transaction", " objects/s", "%.0f",
                       false, kBatchAtLeast},
                      rawBatch, oursBatch, oursBatch.over(rawBatch));
    qzbench::goalLine({"QZwDbSelectionNameToObjectId / prepared SQLite, 1024 names asked again and again",
                       " look-ups/s", "%.0f", false, kRepeatedLookAtLeast},
                      rawLook, oursLook, oursLook.over(rawLook));
    qzbench::goalLine({"QZwDbSelectionNameToObjectId / prepared SQLite, each name asked once", " look-ups/s", "%.0f",
                       false, 1.0},
                      rawOnce, oursOnce, oursOnce.over(rawOnce));
    qzbench::figureLine("QZwDbGetFieldBooleanValue / prepared SQLite, 1024 objects read again and again", " reads/s",
                        "%.0f", rawRead, oursRead, oursRead.over(rawRead));
}

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/bench_objdb.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_dir = tmpl;
    benchmark::Initialize(&argc, argv);
    // The google benchmark entries read the full database.
    ourCreate(kObjects, true);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    QZwDone();
    std::string cmd = "rm -rf '" + g_dir + "'";
    return system(cmd.c_str()) == 0 && !g_failed ? 0 : 1;
}
